// The Claude app's IndexedDB log files, decoded value by value, values written over or deleted
// since included: how many values they hold, which record markers those carry, and which
// conversations have a transcript only there.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/V8Reader.h"
#include "core/report/DiagnosticReport.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace purrlot::DiagnosticReport {

// Unlike databaseFiles(), this does not drop replaced values: each one written in the logs is
// looked at, which is how an older transcript can still turn up.
LogChats logChats(const QString& root)
{
    LogChats found;
    const QString folder = ClaudeAppCache::searchDirectories(root)[1];
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    names.removeIf([](const QString& name) { return !name.endsWith(QStringLiteral(".log")); });

    const QByteArray transcriptMarker = ClaudeConversations::transcriptMarker.toUtf8();
    // Kept in the order of known(), so that index i names the same marker in both lists.
    std::vector<QByteArray> markers;
    for (const QString& marker : known())
        markers.push_back(marker.toUtf8());
    QHash<QString, Date> newest;
    // Remembers the ids in the order they are first met, since a QHash has no dependable order.
    QStringList order;
    for (const QString& name : names) {
        // Only regular files of a bounded size are read.
        const std::vector<QByteArray> values = ClaudeAppCache::logValues(folder + u'/' + name);
        found.values += int(values.size());
        for (const QByteArray& value : values) {
            // A value holding two markers counts once under each. A marker that is not found gets
            // no entry, and so no line in the report.
            for (std::size_t i = 0; i < markers.size(); ++i) {
                if (value.contains(markers[i]))
                    ++found.markers[known()[i]];
            }
            // A plain byte search spares decoding values that cannot hold a transcript.
            if (!value.contains(transcriptMarker))
                continue;
            const std::optional<qsizetype> start = V8Reader::payloadStart(value);
            if (!start)
                continue;
            V8Reader reader(value, *start);
            const auto document = reader.readValue(0);
            if (!document.ok())
                continue;
            const auto transcript = ClaudeConversations::transcript(document.value().allObjects());
            if (!transcript)
                continue;
            // Counts versions, not conversations: one conversation written three times adds 3 here
            // but a single chat.
            ++found.transcripts;
            const auto [id, read] = *transcript;
            // Must be asked before the assignment below, which inserts the id.
            if (!newest.contains(id))
                order << id;
            // Takes the later of the two moments, so an older version read afterwards cannot move
            // the date back.
            newest[id] = std::max(newest.value(id, Date::distantPast()), read.newest);
        }
    }
    // The conversation reader's own list, against which each id from the logs is checked.
    QSet<QString> listed;
    for (const ClaudeConversations::Conversation& conversation : ClaudeConversations::read(root))
        listed.insert(conversation.id);
    for (const QString& id : order)
        found.chats.push_back({id, newest.value(id), listed.contains(id)});
    return found;
}

void log(const QString& root, Writer& writer)
{
    const LogChats found = logChats(root);
    writer.section(QStringLiteral("IndexedDB log (every value written, of which Purrlot reads "
                                  "each key's newest): ") +
                   counted(found.values, u"value", u"values"));
    // The map is sorted by marker text, so the lines do not follow the order of known().
    for (const auto& [marker, count] : found.markers)
        writer.lines << marker + QStringLiteral(": ") + QString::number(count);
    std::vector<LogChats::Chat> chats = found.chats;
    // Stable, so conversations with equal dates keep the order in which the logs gave them.
    std::stable_sort(
        chats.begin(), chats.end(),
        [](const LogChats::Chat& a, const LogChats::Chat& b) { return a.newest > b.newest; });
    for (const LogChats::Chat& chat : chats)
        writer.lines << writer.tagger.tag(chat.id) + QStringLiteral("  last message:") +
                            writer.age(chat.newest) + QStringLiteral("  ") +
                            (chat.seenElsewhere ? QStringLiteral("also seen elsewhere")
                                                : QStringLiteral("ONLY IN THE LOG"));
}

} // namespace purrlot::DiagnosticReport
