#pragma once

#include "core/base/Date.h"
#include "core/claudeapp/CoworkCatalogue.h"
#include "core/claudeapp/CoworkEvent.h"
#include "core/claudeapp/CoworkMemory.h"
#include "core/claudeapp/LevelDBView.h"
#include "core/session/SessionProvider.h"
#include "core/session/SourceWindow.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace purrlot {

// The Claude app's Cowork tasks. Every read merges the app's task catalogue and the task
// notifications in its Local Storage into the Cowork memory, saves the memory when it changed
// and reports the remembered tasks of the source window. Reads the app's files, never writes
// them. read() and history() hold one lock for their whole run, which also guards the memory.
class CoworkProvider final : public SessionProvider {
public:
    struct Options {
        QString blobDirectory; // the catalogue's folder, watched too
        // The catalogue through its cache, and its cached entries alone; the process-wide
        // catalogue when absent.
        std::function<std::vector<CoworkCatalogue::Entry>(const QString& root)> readCatalogue;
        std::function<std::vector<CoworkCatalogue::Entry>()> peekCatalogue;
        std::function<Date()> now;            // the wall clock when absent
        std::function<SourceWindow()> window; // a day when absent
        std::function<bool(const QString& sessionID)> openInClaude;
        std::function<QString(const Session&)> reveal;
    };

    static inline const QString providerID = QStringLiteral("claude-cowork");
    // Tasks not changed for this long are forgotten.
    static constexpr double memorySpan = 604800;

    CoworkProvider(QString storageDirectory, std::shared_ptr<CoworkMemory> memory, Options options);

    QString id() const override { return providerID; }
    QString name() const override { return QStringLiteral("Claude Cowork"); }
    ProviderSnapshot read() override;
    QStringList watchPaths() const override;
    FileStream::Reach watchReach(const QString& path) const override;
    void focus(const Session& session) override;
    std::vector<HistoricSession> history() override;

    // The search history of the remembered tasks and the catalogue's, the fresher of each.
    static std::vector<HistoricSession>
    history(const std::vector<CoworkCatalogue::Entry>& remembered,
            const std::vector<CoworkCatalogue::Entry>& catalogue, const QString& providerID,
            Date now);

    // How many Local Storage files were parsed so far (a file is parsed once per version).
    int filesRead() const;

private:
    std::vector<CoworkEvent> scanForEvents();
    std::vector<Session> sessions(const std::vector<CoworkCatalogue::Entry>& entries, Date now);
    Date now() const;

    const QString m_storageDirectory;
    const std::shared_ptr<CoworkMemory> m_memory;
    const Options m_options;

    mutable std::mutex m_lock;
    QHash<QString, Date> m_busySince;
    QString m_scannedState;
    std::vector<CoworkEvent> m_scannedEvents;
    LevelDBView::Reader m_storage;
};

} // namespace purrlot
