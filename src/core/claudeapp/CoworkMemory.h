#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"
#include "core/claudeapp/CoworkCatalogue.h"
#include "core/claudeapp/CoworkEvent.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace purrlot {

// What the program remembers of every Cowork task it has seen, from the Claude app's
// catalogue and its task notifications, kept in cowork.json for a week after each task's last
// change, so that a task stays on the board and in search across launches and after it left
// the catalogue. No lock of its own: the Cowork provider calls it under its lock.
class CoworkMemory {
public:
    struct Known {
        QString rawStatus;
        Date firstSeen;
        Date lastChange;
        std::optional<QString> title;
        std::optional<QString> device;
        std::optional<bool> archived; // nothing until the catalogue has said
        bool operator==(const Known&) const = default;
    };
    using Map = QHash<QString, Known>;

    CoworkMemory(Map known, QString file) : m_known(std::move(known)), m_file(std::move(file)) {}

    // cowork.json in the program's own folder.
    static QString defaultFile(const AppPaths& paths);
    // The file's tasks. A missing or unreadable file gives an empty memory; a task that does not
    // decode is left out alone, so one bad entry cannot cost the others at the next save.
    static CoworkMemory load(const QString& file);

    void observe(const CoworkCatalogue::Entry& entry);
    void record(const CoworkEvent& event);
    // Forgets the tasks whose last change is `seconds` or more before `now`.
    void forgetAnythingOlderThan(double seconds, Date now);
    // Writes the file when anything changed since the last save; a failed write is tried
    // again only after the next change.
    void saveIfChanged();
    std::vector<CoworkCatalogue::Entry> entries() const;

    const Map& known() const { return m_known; }
    bool isDirty() const { return m_dirty; }
    const QString& file() const { return m_file; }

private:
    Map m_known;
    bool m_dirty = false;
    QString m_file;
};

} // namespace purrlot
