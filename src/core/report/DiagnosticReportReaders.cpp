// What the three readers of the Claude app's databases return now, and where each record
// went: conversations, Cowork tasks and the Claude Code sessions the app hosts.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/ClaudeCodeSessions.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/CoworkCatalogue.h"
#include "core/report/DiagnosticReport.h"
#include "core/report/Scrub.h"

#include <QSet>
#include <algorithm>

namespace purrlot::DiagnosticReport {

namespace {

// Records listed (and tallied) per section; the heading counts them all.
constexpr std::size_t listed = 60;

// These ids are keys, not wording: the Cowork and Claude Code ones are compared with the
// providerID of the board's tiles, and the tally groups its verdicts by them.
const QString chatProvider = QStringLiteral("claude-chat");
const QString designProvider = QStringLiteral("claude-design");
const QString coworkProvider = QStringLiteral("claude-cowork");
const QString remoteProvider = QStringLiteral("claude-code-remote");
const QString codeProvider = QStringLiteral("claude-code");

// Tells whether a name or title was there without printing it, as that text is the user's.
QString present(const std::optional<QString>& field)
{
    return field ? QStringLiteral("text") : QStringLiteral("missing");
}

// For fields with a status or kind, where the word itself helps. It still passes through Scrub.
QString wordOr(const std::optional<QString>& field)
{
    return field ? Scrub::word(*field) : QStringLiteral("missing");
}

// The distant past stands for "no date" just as an empty value does, so a record carrying it is
// reported as having no time, not as being old.
bool isDated(const OptionalDate& date)
{
    return date && *date > Date::distantPast();
}

// The reason shared by the readers once a record's own flags are looked at.
QString byAge(const OptionalDate& date, Date cutoff)
{
    // Asked first, because an undated record would otherwise be compared with the cutoff.
    if (!isDated(date))
        return QStringLiteral("no time");
    // A record inside the window should have had a tile, and nothing known here explains why it
    // has none. One dated exactly at the cutoff is not later than it and counts as older.
    if (*date > cutoff)
        return QStringLiteral("not offered, reason unknown");
    return QStringLiteral("older than window");
}

// A stable copy, newest first; undated records last.
template <typename Record, typename DateOf>
std::vector<Record> newestFirst(const std::vector<Record>& records, DateOf dateOf)
{
    std::vector<Record> sorted = records;
    // Undated records compare as the distant past and so sink to the end. Records with equal dates
    // keep the reader's order.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Record& a, const Record& b) {
        return dateOf(a).value_or(Date::distantPast()) > dateOf(b).value_or(Date::distantPast());
    });
    // Cut after sorting, so the oldest and undated records are the ones dropped. With 75 records
    // the heading says 75, while 60 are listed and tallied.
    if (sorted.size() > listed)
        sorted.resize(listed);
    return sorted;
}

// Each record is sorted and judged by the same moment, since(), so the order of the lines agrees
// with the "older than window" verdicts.
void conversations(const QString& root, const Outcomes& outcomes, Writer& writer)
{
    using ClaudeConversations::Conversation;
    const std::vector<Conversation> read = ClaudeConversations::read(root);
    writer.section(QStringLiteral("Conversations read: ") + QString::number(read.size()));
    for (const Conversation& c :
         newestFirst(read, [](const Conversation& c) { return c.since(); })) {
        const QString provider = c.isDesign() ? designProvider : chatProvider;
        // Two functions go with the id: one finds a tile that stands for this conversation under
        // another provider, the other gives the reason when there is no tile.
        const QString verdict = outcomes.verdict(
            provider, c.id,
            [&]() -> std::optional<QString> {
                // A conversation belonging to a Cowork task is represented by that task's tile,
                // but just when such a tile is on the board. A workspace id alone is not enough.
                if (c.workspaceSessionID && outcomes.tile(coworkProvider, *c.workspaceSessionID))
                    return writer.tagger.tag(*c.workspaceSessionID);
                return std::nullopt;
            },
            [&] {
                // Comes before the age, so an archived conversation that is also old is reported
                // as archived.
                if (c.isArchived)
                    return QStringLiteral("archived");
                return byAge(c.since(), outcomes.cutoff);
            });
        // The same text is tallied and printed at the end of the line, so the summary can be
        // checked against the lines.
        writer.count(verdict, provider);
        QStringList pieces{writer.tagger.tag(c.id),
                           c.isDesign() ? QStringLiteral("design") : QStringLiteral("chat"),
                           QStringLiteral("name:") + present(c.name),
                           QStringLiteral("updated:") + writer.age(c.updatedAt),
                           QStringLiteral("settled:") + writer.age(c.settledAt),
                           QStringLiteral("read:") + writer.age(c.readAt),
                           QStringLiteral("activity:") + writer.age(c.activityAt)};
        // From here on a piece is added only if the record has it, so a piece cannot be found by
        // its position. The verdict is always last.
        if (c.isArchived)
            pieces << QStringLiteral("archived");
        if (c.workspaceSessionID)
            pieces << QStringLiteral("work:") + writer.tagger.tag(*c.workspaceSessionID);
        if (c.sessionID)
            pieces << QStringLiteral("session:") + writer.tagger.tag(*c.sessionID);
        if (c.liveStatus)
            pieces << QStringLiteral("live:") + Scrub::word(*c.liveStatus);
        if (c.needsInput)
            pieces << QStringLiteral("needs-input");
        pieces << QStringLiteral("→ ") + verdict;
        writer.lines << pieces.join(QStringLiteral("  "));
    }
}

// Takes the blob folder, not the database root that the other two readers use.
void cowork(const QString& blobDirectory, const Outcomes& outcomes, Writer& writer)
{
    using Entry = CoworkCatalogue::Entry;
    const std::vector<Entry> read = CoworkCatalogue::read(blobDirectory);
    writer.section(QStringLiteral("Cowork sessions read: ") + QString::number(read.size()));
    for (const Entry& e : newestFirst(read, [](const Entry& e) { return e.lastActivity; })) {
        // The order of the reasons matters: a task that is both archived and live as "running"
        // gives "not offered, reason unknown", not "archived". A missing live status counts as
        // "idle".
        const QString verdict = outcomes.verdict(coworkProvider, e.id, [&] {
            // Only the live status counts here, not the running flag.
            if (e.liveStatus.value_or(QStringLiteral("idle")) == u"running")
                return QStringLiteral("not offered, reason unknown");
            if (e.isArchived)
                return QStringLiteral("archived");
            return byAge(e.lastActivity, outcomes.cutoff);
        });
        writer.count(verdict, coworkProvider);
        QStringList pieces{writer.tagger.tag(e.id), QStringLiteral("title:") + present(e.title),
                           QStringLiteral("status:") + wordOr(e.liveStatus),
                           QStringLiteral("activity:") + writer.age(e.lastActivity)};
        // The flag is printed although the verdict ignores it, so a line can say "running" beside
        // a different status.
        if (e.isRunning)
            pieces << QStringLiteral("running");
        if (e.isArchived)
            pieces << QStringLiteral("archived");
        // Says that a device is bound, without its id.
        if (e.boundDeviceID)
            pieces << QStringLiteral("device");
        pieces << QStringLiteral("→ ") + verdict;
        writer.lines << pieces.join(QStringLiteral("  "));
    }

    // Tiles of tasks the app no longer lists: the program remembers and shows them.
    QSet<QString> ids;
    // Built from all the entries read, not from the 60 listed above. Otherwise the tile of the
    // 61st entry would be called remembered although the app still lists it.
    for (const Entry& e : read)
        ids.insert(e.id);
    QStringList remembered;
    for (const TrackedSession& tile : outcomes.tiles) {
        if (tile.session.providerID == coworkProvider && !ids.contains(tile.session.id))
            remembered << tile.session.id;
    }
    // Sorted by id so that the lines do not depend on the order of the board.
    remembered.sort(Qt::CaseSensitive);
    for (const QString& id : remembered) {
        // These have no record to judge, so the verdict is given directly. They are tallied like
        // the rest and are not held to the limit of 60.
        writer.count(QStringLiteral("tile"), coworkProvider);
        writer.lines << writer.tagger.tag(id) +
                            QStringLiteral("  not in the app's list now; remembered by Purrlot  "
                                           "→ tile");
    }
}

// Here a record can be covered by a local Claude Code tile that names it as its host session, and
// the only reasons left are those of age.
void hostedCode(const QString& root, const Outcomes& outcomes, Writer& writer)
{
    using ClaudeCodeSessions::RemoteSession;
    const std::vector<RemoteSession> read = ClaudeCodeSessions::read(root);
    writer.section(QStringLiteral("Code-in-the-app sessions read: ") +
                   QString::number(read.size()));
    for (const RemoteSession& s :
         newestFirst(read, [](const RemoteSession& s) { return s.since(); })) {
        const QString verdict = outcomes.verdict(
            remoteProvider, s.id,
            [&]() -> std::optional<QString> {
                // Of several hosting tiles, the first by id, so the report is the same each time.
                std::optional<QString> host;
                // Goes through all the tiles without stopping at the first match: with hosts "b2"
                // and then "a7", the result is "a7".
                for (const TrackedSession& tile : outcomes.tiles) {
                    if (tile.session.providerID == codeProvider &&
                        tile.session.hostSessionID == s.id && (!host || tile.session.id < *host))
                        host = tile.session.id;
                }
                return host ? std::optional<QString>(writer.tagger.tag(*host)) : std::nullopt;
            },
            [&] { return byAge(s.since(), outcomes.cutoff); });
        writer.count(verdict, remoteProvider);
        // Every line has the same eight pieces in the same order. Missing fields are written as
        // "missing", not left out.
        writer.lines << QStringList{writer.tagger.tag(s.id),
                                    QStringLiteral("title:") + present(s.title),
                                    QStringLiteral("updated:") + writer.age(s.updatedAt),
                                    QStringLiteral("bucket:") + wordOr(s.bucket),
                                    QStringLiteral("worker:") + wordOr(s.workerStatus),
                                    QStringLiteral("env:") + wordOr(s.environmentKind),
                                    s.unread ? QStringLiteral("unread") : QStringLiteral("read"),
                                    QStringLiteral("→ ") + verdict}
                            .join(QStringLiteral("  "));
    }
}

} // namespace

// Conversations and hosted sessions are read from the same database root and Cowork from its blob
// folder. The registry comes last and is the one section that needs the process table. The calls
// set the order of the sections in the report.
void readers(const AppPaths& paths, const Outcomes& outcomes, const ProcessTable& processes,
             Writer& writer)
{
    const QString root = ClaudeAppCache::indexedDBRoot(paths);
    conversations(root, outcomes, writer);
    cowork(CoworkCatalogue::blobDirectory(paths), outcomes, writer);
    hostedCode(root, outcomes, writer);
    claudeCode(paths.home, outcomes, processes, writer);
}

} // namespace purrlot::DiagnosticReport
