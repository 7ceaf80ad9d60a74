#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/session/Session.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace purrlot {

class BackgroundQueue;

// The Claude desktop app's list of Cowork tasks, picked out of the V8 records in its IndexedDB
// files. Readers go through a process-wide cache that answers at once while the files it reads
// in the storage folders stay the same and re-parses in the background when they change, so a
// read on the main thread parses only when nothing is cached yet. Nothing here writes.
class CoworkCatalogue {
public:
    // One Cowork task, from the app's catalogue or from what the program remembers of it.
    struct Entry {
        QString id; // "cse_..." in the catalogue
        std::optional<QString> title;
        std::optional<QString> liveStatus;
        bool isArchived = false;
        OptionalDate lastActivity;
        bool isRunning = false;
        std::optional<QString> boundDeviceID;

        bool operator==(const Entry&) const = default;
    };

    // The file in which the catalogue was last found, tried first next time.
    class Remembered {
    public:
        std::optional<QString> url() const;
        void set(const QString& url);

    private:
        mutable std::mutex m_lock;
        std::optional<QString> m_url;
    };

    // The last good parse with the signature of the files it came from.
    class Cache {
    public:
        struct Options {
            BackgroundQueue* queue = nullptr;              // the utility queue when absent
            std::function<void()> announce;                // provider news when absent
            Remembered* lastGood = nullptr;                // the shared one when absent
            ClaudeAppCache::Decompressed* files = nullptr; // the shared file cache when absent
        };
        Cache() = default;
        explicit Cache(Options options) : m_options(std::move(options)) {}

        std::vector<Entry> entries(const QString& root);
        std::vector<Entry> peek() const;
        // How many parses ran; for tests and the diagnostic report.
        int parses() const;

        // Path, size and modification time of each blob file a parse would read, and the
        // version of the LevelDB folder's database; nothing when neither folder has a file.
        static std::optional<QString> signature(const QString& root);

    private:
        std::vector<Entry> parseNow(const QString& root);

        Options m_options;
        mutable std::mutex m_lock;
        std::vector<Entry> m_entries;
        std::optional<QString> m_source;
        bool m_isParsing = false;
        int m_parses = 0;
    };

    // The blob folder of the Claude web origin in the app's IndexedDB folder.
    static QString blobDirectory(const AppPaths& paths);
    // A file holds the catalogue when its unpacked bytes contain one of these.
    static constexpr std::array<QByteArrayView, 2> markers = {
        QByteArrayView("cowork-local-sessions"), QByteArrayView("cowork-remote-sessions")};

    // `root` (the blob folder), then its sibling LevelDB folder.
    static std::array<QString, 2> searchDirectories(const QString& root);
    static QStringList candidates(const QString& folder);
    // The unpacked bytes of the first candidate that holds a marker, the remembered one first.
    static std::optional<QByteArray> contents(const QString& root);
    static std::optional<QByteArray> contents(const QString& root, Remembered& lastGood,
                                              ClaudeAppCache::Decompressed& files);
    // The same, with the file itself: its values one by one where it keeps several.
    static std::optional<ClaudeAppCache::Unpacked>
    unpackedContents(const QString& root, Remembered& lastGood,
                     ClaudeAppCache::Decompressed& files);
    static std::vector<Entry> parse(QByteArrayView data);
    // Each value by itself, so that no record takes a field from the value before or after;
    // one entry per task over all of them.
    static std::vector<Entry> parse(const std::vector<QByteArrayView>& values);
    static SessionStatus status(const std::optional<QString>& liveStatus, bool running);

    // Every reader's entry point: the entries through the shared cache.
    static std::vector<Entry> read(const QString& root);
    // The cached entries as they stand; reads no file.
    static std::vector<Entry> peek();

    static Cache& cache();
    static Remembered& lastGood();
};

} // namespace purrlot
