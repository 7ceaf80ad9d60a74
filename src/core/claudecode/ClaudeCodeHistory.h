#pragma once

#include "core/base/FolderEntries.h"
#include "core/base/ForeignFile.h"
#include "core/base/IdTable.h"
#include "core/base/MaybePath.h"
#include "core/base/MaybeText.h"
#include "core/claudecode/TranscriptHeadTail.h"
#include "core/claudecode/TranscriptTitles.h"
#include "core/session/HistoricSession.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace purrlot {

// The catalogue of past Claude Code transcripts (~/.claude/projects/<slug>/<uuid>.jsonl) that
// search covers. Each transcript becomes one search record from a window at each end and its
// title lines; a summary per transcript is kept so that a later scan reads only what changed.
// Every operation may be called from any thread; the summaries' lock is never held across a file
// read, and listings take turns.
class ClaudeCodeHistory {
public:
    using File = TranscriptFile;
    using Head = TranscriptHead;
    using Tail = TranscriptTail;

    // How much the catalogue has read; the counters only grow.
    struct Stats {
        qint64 headReads = 0;
        qint64 tailReads = 0;
        qint64 bytesRead = 0; // from the transcripts, each byte once per summary
        double headTime = 0;  // milliseconds
        double tailTime = 0;
        double titleTime = 0;

        bool operator==(const Stats&) const = default;
    };

    using Lookup = std::function<std::optional<QString>(const QString& sessionID)>;
    using FolderTest = std::function<bool(const QString& path)>;

    // A catalogue with a title reader of its own (1 MiB first look, bounded growth).
    explicit ClaudeCodeHistory(const QString& home);
    ClaudeCodeHistory(const QString& home, std::shared_ptr<TranscriptTitles> titles);
    ClaudeCodeHistory(const ClaudeCodeHistory&) = delete;
    ClaudeCodeHistory& operator=(const ClaudeCodeHistory&) = delete;

    const QString& home() const { return m_home; }
    const QString& projects() const { return m_projects; }
    TranscriptTitles& titles() const { return *m_titles; }

    Stats stats() const;

    // Every transcript, newest modification first; nothing when the projects folder cannot
    // be listed.
    std::optional<std::vector<File>> listing() const;
    std::vector<File> files() const;

    static bool isFolder(const QString& path);

    // The search record of one listed transcript; nothing when it cannot be read from the
    // start, holds no conversation, or is one of T3 Code's own runs.
    std::optional<HistoricSession> session(const File& file, const Lookup& hostID,
                                           const Lookup& appID, const Lookup& threadID,
                                           const FolderTest& folderExists);
    // The same record, shared with the catalogue, which holds it until the transcript changes
    // or is forgotten: the same record again while nothing it was made of changed.
    std::shared_ptr<const HistoricSession> sharedSession(const File& file, const Lookup& hostID,
                                                         const Lookup& appID,
                                                         const Lookup& threadID,
                                                         const FolderTest& folderExists);

    // Drops every summary and every title state.
    void forget();
    // Keeps only the summaries and title states of these files.
    void forget(const std::vector<File>& except);
    // Lets go of the path of a file of the last listing, once it was read: a long history's
    // paths are most of what a listing holds, for the length of a read that needs each once.
    // Such a file is still told apart by `forget`, and by nothing else.
    static void letGoOfPath(File& file) { file.url = QString(); }

    // Newest first; files with equal dates keep their order.
    static void sortNewestFirst(std::vector<File>& files);

private:
    // What the session record takes of the end last read; the rest of it is settled below,
    // and a grown transcript has its end read again. A moment is held with whether it is
    // there beside the other flags, not as an optional padded on its own.
    struct End {
        Date lastActiveAt;
        bool hasLastActive = false;
        bool hasConversation = false;
    };
    // What the session record and a later read take of the start. Whether it named the
    // folders, the entry point and the branch is kept, not what it named: those are settled
    // below, and they stand when a grown transcript has its end read again.
    struct Start {
        Date startedAtDate;
        Date lastActiveAt;
        bool hasStartedAt = false;
        bool hasLastActive = false;
        bool hasConversation = false;
        bool isScheduled = false;
        bool lastActiveLeftOut = false;
        bool namesFolders = false;
        bool namesEntrypoint = false;
        bool namesBranch = false;
    };
    // What a read learns of a transcript beyond its texts.
    struct Facts {
        std::uint64_t size = 0;
        Date modified;
        Start head;
        End tail;
        int headWindow = 0;
        bool usedTitleReader = false;
        // Settled once per summary: whether it is one of T3 Code's own runs.
        bool ownRun = false;

        static constexpr std::uint64_t unscanned = std::numeric_limits<std::uint64_t>::max();
    };
    // A transcript as a read works on it: its facts and its texts.
    struct Known : Facts {
        // The title reader's state of the transcript, `unscanned` before the reader first
        // looked at it. It stays when the transcript is read afresh, as the reader's own would.
        TranscriptTitles::State titles{.scannedTo = unscanned};
        MaybeText firstPrompt; // of the start
        MaybeText lastPrompt;  // of the end
        // The bridge ids of the start and of the end.
        MaybeText headBridgeID;
        MaybeText tailBridgeID;
        // The titles found, custom and AI-made; none when neither was.
        MaybeText customTitle;
        MaybeText aiTitle;
        // Settled once per summary: the folders the transcript names, the one chosen, the
        // entry point and the branch.
        QStringList folders;
        MaybeText chosenFolder;
        MaybeText entrypoint;
        MaybeText branch;

        void setTitle(const std::optional<TranscriptTitles::Found>& found)
        {
            customTitle = found ? found->custom : std::nullopt;
            aiTitle = found ? found->ai : std::nullopt;
        }
    };
    // What is kept of a transcript between reads, one per transcript of a long history: its
    // facts and the summary last made of it, which holds its texts and which the index shares,
    // so that the texts are held once rather than by a record of the catalogue's and the summary
    // both. Of the two titles only the one shown is kept: the other is never shown while it is.
    // The moments the summary holds (the modification date, the start, the last activity) are
    // not held again, and the size shares one word with the flags, as thousands of these are
    // kept at once.
    struct Kept {
        // What few transcripts have, held apart: bridge ids, titles found by the title reader
        // other than those the summary shows, which most have, a head's last activity that
        // the end's hides, how far the title reader looked when that was not the end, and a
        // size or a head window the word does not hold.
        struct Rare {
            MaybeText headBridgeID;
            MaybeText tailBridgeID;
            bool hasTitles = false; // the reader's titles are these, not the ones shown
            MaybeText ai;
            MaybeText custom;
            MaybeDate headLastActiveAt;
            std::uint64_t titlesScannedTo = 0;
            std::uint64_t size = 0;
            int headWindow = 0;
        };
        // How far the title reader looked.
        enum class Scanned : std::uint8_t { unscanned, toSize, rare };
        // The head window: none, one of the windows read, or another held in `rare`.
        enum class Window : std::uint8_t { none, narrow, wide, rare };
        // A size this large or larger is held in `rare`.
        static constexpr std::uint64_t largeSize = (std::uint64_t(1) << 48) - 1;

        std::unique_ptr<const Rare> rare;
        std::uint64_t sizeBits : 48 = 0;
        bool hasStartedAt : 1 = false;
        bool headHasLastActive : 1 = false;
        bool headHasConversation : 1 = false;
        bool lastActiveLeftOut : 1 = false;
        bool namesFolders : 1 = false;
        bool namesEntrypoint : 1 = false;
        bool namesBranch : 1 = false;
        bool tailHasLastActive : 1 = false;
        bool tailHasConversation : 1 = false;
        bool usedTitleReader : 1 = false;
        bool ownRun : 1 = false;
        bool titleIsCustom : 1 = false;
        Scanned scanned : 2 = Scanned::unscanned;
        Window window : 2 = Window::none;
        // Made of a transcript that search shows or not; only one that it shows is handed out.
        HistoricSession summary;

        // What is kept of a transcript as the read that made the summary had it.
        Kept(const Known& known, HistoricSession summary);
        // The facts and texts as the read that made it had them, but for the title not shown.
        Known known() const;
        TranscriptTitles::State titles() const;
        std::uint64_t size() const { return sizeBits == largeSize ? rare->size : sizeBits; }
        int headWindow() const;
        static Window windowOf(int headWindow);
        Date modified() const { return *summary.transcriptModified; }
        bool shown() const { return (headHasConversation || tailHasConversation) && !ownRun; }
    };

    // What is kept of each transcript, found by its path: by its session id in an IdTable,
    // then by the path among the few that share the id. Over a long history a hash of nodes,
    // each a block of its own holding a second copy of its path, with a bucket or two besides,
    // cost twice the room.
    class KeptTable {
    public:
        using Shared = std::shared_ptr<const Kept>;

        // The record kept of the transcript at `path`, whose session id is `id`; null when
        // none is.
        Shared find(const MaybePath& path, QStringView id) const
        {
            const Table::Place at = placeOf(path, id);
            return at == Table::none ? nullptr : m_table[at];
        }
        // Holds the record for its transcript, in place of the one held of it before.
        void put(Shared kept)
        {
            const Table::Place at = placeOf(kept->summary.transcript, kept->summary.session.id);
            if (at == Table::none)
                m_table.add(std::move(kept));
            else
                m_table[at] = std::move(kept);
        }
        void reserve(std::size_t count) { m_table.reserve(count); }
        void clear() { m_table.clear(); }
        // Takes out the records `keep` does not pick; the rest keep their order but not
        // their places.
        template <typename Keep> void keepOnly(Keep&& keep)
        {
            m_table.eraseIf([&](const Shared& kept) { return !keep(*kept); });
        }

    private:
        static const QString& idOf(const Shared& kept) { return kept->summary.session.id; }
        using Table = IdTable<Shared, &KeptTable::idOf>;
        Table::Place placeOf(const MaybePath& path, QStringView id) const
        {
            return m_table.find(
                id, [&](const Shared& kept) { return kept->summary.transcript == path; });
        }

        Table m_table;
    };

    // The transcript, opened through the projects folder held since the last listing when
    // it lies there. `wholeEnd`: the caller will look at the whole kept end, which is then
    // read as the file is opened.
    TranscriptBytes open(const File& file, const ForeignFile::Folder* projects,
                         bool wholeEnd) const;
    class Laps;
    // Both add what they read and how long it took to `tally`; the title read is timed as the
    // lap of `laps` after the steps before it.
    // `head` and `tail`: the start and the end as read.
    // `titles`: the title reader's state of the transcript as last read.
    std::optional<Known> read(const File& file, const ForeignFile::Folder* projects, Stats& tally,
                              Head& head, Tail& tail, const TranscriptTitles::State& titles);
    Known withTitles(Known known, const Tail& tail, TranscriptBytes& bytes, Stats& tally,
                     Laps& laps, const TranscriptTitles::Places* titlePlaces = nullptr);
    static std::optional<QString> folder(const QStringList& among, const QString& slug);
    // The transcript's path, held as its folder's files share it where it lies as the listing
    // found them.
    MaybePath pathOf(const File& file) const;
    // What the lookups answer of a transcript, as its session record holds it.
    struct Answers {
        MaybeText hostSessionID;
        MaybeText claudeAppID;
        MaybeText t3ThreadID;
        bool folderExists = false;

        bool operator==(const Answers&) const = default;
    };
    // `bridge`: the bridge id the transcript names, which stands before the host id looked up.
    // `folderExists` is asked only of a transcript that search shows.
    static Answers answersOf(const File& file, const std::optional<QString>& bridge, bool isT3,
                             const std::optional<QString>& chosenFolder, bool shown,
                             const Lookup& hostID, const Lookup& appID, const Lookup& threadID,
                             const FolderTest& folderExists);
    static std::optional<QString> bridgeOf(const MaybeText& tail, const MaybeText& head);
    // The session record of a transcript as known; `folderExists` is asked only of one that
    // search shows.
    HistoricSession summaryOf(const File& file, const MaybePath& path, const Known& known,
                              const Lookup& hostID, const Lookup& appID, const Lookup& threadID,
                              const FolderTest& folderExists) const;
    static TranscriptHeadTail::WindowCounter counter(Stats& tally, qint64 Stats::*reads);
    // Called with the lock held.
    void addToCounters(const Stats& tally);
    // One shared copy of each text, and of each list of them; called with the lock held.
    QString interned(const QString& text);
    QStringList interned(const QStringList& texts);

    const QString m_home;
    const QString m_projects;
    const std::shared_ptr<TranscriptTitles> m_titles;
    mutable std::mutex m_lock;
    // Shared and never changed once stored, so an unchanged transcript costs no copy.
    // A listing makes room in it for the summaries of the files it found.
    mutable KeptTable m_known;
    QSet<QString> m_interned;
    QSet<QStringList> m_internedLists;
    Stats m_counters;
    // The projects folder as the last listing found it, held open so that each transcript is
    // opened relative to it rather than by its whole path.
    mutable std::shared_ptr<const ForeignFile::Folder> m_projectsFolder;
    // The listing's own: the project folders' files as last read, and how many there were.
    mutable std::mutex m_listingLock;
    struct ListedFolder {
        // The folder's stamp; its files' names are those of `keys`.
        FolderEntries::Remembered entries;
        // The keys whose tails are its files' ids, in listing order: each key fills its block,
        // so it is held in the room of a pointer, and its files' names are made of them.
        std::vector<MaybeText> keys;
        // What its files' paths share: the records kept of them hold it rather than each a path.
        MaybePath::SharedFrame frame;
    };
    mutable QHash<QString, ListedFolder> m_remembered;
    mutable std::size_t m_lastCount = 0;
};

} // namespace purrlot
