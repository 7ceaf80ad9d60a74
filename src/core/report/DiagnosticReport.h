#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"
#include "core/claudeapp/V8Value.h"
#include "core/model/PurrlotModel.h"
#include "core/report/Facts.h"
#include "core/report/Outcomes.h"
#include "core/report/Writer.h"

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace purrlot {

class ProcessTable;
class Settings;

// An anonymised plain-text account of how the Claude tools' files lie on disk and what every
// reader made of them, for the user to send to the program's makers. Every piece of the
// user's data goes through Scrub or the tagger; a file that cannot be read gives a fixed word
// in its line and never fails the report. Nothing here keeps state between two reports.
namespace DiagnosticReport {

// The paragraph that opens every report.
QString preamble();

// The facts of the running program: the model's board, gathered and hidden sessions, the
// sources that are on, the watching counters, and this build's version and platform.
// Main thread.
Facts facts(const PurrlotModel& model, const Settings& settings, Date now);
Facts facts(const PurrlotModel& model, const Settings& settings, Date now,
            const QString& purrlotVersion, const QString& system);
// "1.2 (34)", or "1.2" from a build that was given no number; "?" without a version.
QString versionText(const std::optional<QString>& version, const std::optional<QString>& build);
// "watching: file stream  reads 14 (3 from changes)  events 27  rescans 0  over 12 min"
QString watchingLine(const PurrlotModel::WatchStats& stats, Date now);

// The whole report. Reads files below `paths` and asks `processes` when registry records'
// processes started; runs off the main thread; never fails.
QString make(const Facts& facts, const AppPaths& paths, Date now, const ProcessTable& processes);

// The oldest moment the board's window reaches: the window the facts name, else the one set.
Date cutoff(const Facts& facts, Date now);
// The summary of where the records went: its heading, then one line per source, sources in
// text order, verdicts by descending count.
QStringList tallyLines(const Writer& writer);

// The board: tiles counted by source and triage state.
void board(const std::vector<TrackedSession>& tiles, Writer& writer);

// The record markers the Claude app's readers look for, in this order.
const std::array<QString, 4>& known();
// "Claude app folder": the app folder's top level, then its IndexedDB folders, with entry
// counts and ages.
void layout(const QString& folder, Writer& writer);
// "Cache files …": the files the Claude app's readers consider, the newest 8 of the blob
// folder and the live tables and logs of the LevelDB folder, each with its kind, sizes, age,
// markers and parse, and the shape of a parsed one.
void caches(const QString& root, Writer& writer);
// Which store a cache file belongs to and what its name says: "leveldb .log", "blob file".
QString origin(const QString& file, const QString& folder);
// What a file's first bytes say about its format: "indexeddb-v17-snappy", "leveldb-table",
// "json", "ff10"... Reads at most 10 bytes from the start and 8 from the end of a table.
QString format(const QString& file);

// The three readers of the Claude app's databases (conversations, Cowork, the Code sessions
// the app hosts): each a heading with the number of records read and the newest 60 records,
// one line each ending in its verdict; then the Claude Code registry.
void readers(const AppPaths& paths, const Outcomes& outcomes, const ProcessTable& processes,
             Writer& writer);
// "Claude Code registry: <n> files": one line per record of ~/.claude/sessions, with its
// verdict tallied under "claude-code".
void claudeCode(const QString& home, const Outcomes& outcomes, const ProcessTable& processes,
                Writer& writer);

// What the IndexedDB log files hold, decoded value by value.
struct LogChats {
    struct Chat {
        QString id;
        Date newest;        // the latest transcript moment of the conversation in the log
        bool seenElsewhere; // the conversation reader lists it too
        bool operator==(const Chat&) const = default;
    };
    int values = 0;
    int transcripts = 0;            // values read as a transcript document
    std::map<QString, int> markers; // known marker → values holding it
    std::vector<Chat> chats;        // one per conversation
};
LogChats logChats(const QString& root);
// "IndexedDB log (every value written, …): <n> values", the marker counts, and one line
// per conversation with a transcript there, newest first.
void log(const QString& root, Writer& writer);

// The shape of a parsed cache file, without its content.
using Objects = std::vector<const V8Value::Object*>;
struct Counted {
    QString text;
    int count = 0;
    bool operator==(const Counted&) const = default;
};
// Query records ("queryKey" an array beginning with a string) counted by name, most first.
std::vector<Counted> queryNames(const Objects& objects);
// Per query name, in order, the paths of the data its records store, in order.
std::vector<std::pair<QString, QStringList>> querySchemas(const Objects& objects);
// Adds the paths of `value` below `prefix`: "data.items[].id: text", four levels at most, the
// first three elements of an array, at most 400 paths in the set.
void collectPaths(const V8Value& value, const QString& prefix, int depth, std::set<QString>& paths);
// Whether a query's schema is shown: it is about sessions, conversations, chats or tasks.
bool isAboutSessions(const QString& name);
// Objects counted by their sorted key set (the first 10 keys), most first.
std::vector<Counted> shapeHistogram(const Objects& objects);
// The three blocks written after a parsed file's line: queries, schemas, commonest shapes.
void schemaBlocks(const Objects& objects, Writer& writer);

} // namespace DiagnosticReport

} // namespace purrlot
