// The Claude Code registry: one line per running command-line session's file, with the few
// fields that decide what the board makes of it, its key set, its transcript's state and
// where the record went or why it was not offered.
#include "core/base/StoreFile.h"
#include "core/claudecode/ClaudeCodeTranscript.h"
#include "core/claudecode/TranscriptTitles.h"
#include "core/report/DiagnosticReport.h"
#include "core/report/Scrub.h"
#include "core/system/ProcessTable.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace purrlot::DiagnosticReport {

namespace {

// Far more than a registry record holds; a larger file is not read.
constexpr qint64 maxRecordSize = 1024 * 1024;
// A recorded start this far from the process's own start belongs to another process.
constexpr double sameProcessTolerance = 300;

std::optional<QString> textOf(const QJsonObject& record, const QString& key)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<double> numberOf(const QJsonObject& record, const QString& key)
{
    const QJsonValue value = record.value(key);
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

bool isT3CodeTitleRun(QStringView text)
{
    return text.startsWith(u"t3code-claude-title-");
}

// Why the board was not offered the record, the first rule that holds.
QString notOffered(const QJsonObject& record, const QString& home, bool untouchedTab,
                   const ProcessTable& processes)
{
    const QString kind =
        textOf(record, QStringLiteral("kind")).value_or(QStringLiteral("interactive"));
    if (kind != u"interactive" && kind != u"bg")
        return QStringLiteral("not work (") + Scrub::word(kind) + u')';
    const QString t3Run = QStringLiteral("not work (T3 Code's own run)");
    if (const auto name = textOf(record, QStringLiteral("name")); name && isT3CodeTitleRun(*name))
        return t3Run;
    const std::optional<QString> cwd = textOf(record, QStringLiteral("cwd"));
    if (cwd && isT3CodeTitleRun(QFileInfo(*cwd).fileName()))
        return t3Run;
    const QString t3Folder = home + QStringLiteral("/.t3");
    if (cwd && textOf(record, QStringLiteral("entrypoint")) == u"t3-code" &&
        (*cwd == t3Folder || cwd->startsWith(t3Folder + u'/')))
        return t3Run;
    const std::optional<double> pid = numberOf(record, QStringLiteral("pid"));
    const std::optional<double> startedAt = numberOf(record, QStringLiteral("startedAt"));
    if (pid && startedAt) {
        const double whole = std::trunc(*pid);
        const std::optional<Date> started = whole >= INT32_MIN && whole <= INT32_MAX
                                                ? processes.startTime(std::int32_t(whole))
                                                : std::nullopt;
        const Date recorded = Date::fromUnixMillis(*startedAt);
        if (!started || !(std::abs(*started - recorded) < sameProcessTolerance))
            return QStringLiteral("process ended");
    }
    if (untouchedTab)
        return QStringLiteral("unused tab, never typed in");
    return QStringLiteral("not offered, reason unknown");
}

QString recordLine(const QString& file, const QString& home, const Outcomes& outcomes,
                   const ProcessTable& processes, Writer& writer)
{
    const std::optional<QByteArray> bytes = StoreFile::read(file, maxRecordSize);
    if (!bytes)
        return QStringLiteral("unreadable");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("unreadable");
    const QJsonObject record = document.object();

    QStringList parts;
    const std::optional<QString> sessionID = textOf(record, QStringLiteral("sessionId"));
    if (sessionID)
        parts << writer.tagger.tag(*sessionID);
    for (const char* field : {"entrypoint", "kind", "status", "nameSource"}) {
        const QString key = QString::fromLatin1(field);
        const std::optional<QString> value = textOf(record, key);
        parts << key + u':' + (value ? Scrub::word(*value) : QStringLiteral("missing"));
    }
    QStringList keys;
    for (const QString& key : record.keys())
        keys << Scrub::key(key);
    keys.sort(Qt::CaseSensitive);
    parts << QStringLiteral("keys:") + keys.join(u',');

    bool untouchedTab = false;
    const std::optional<QString> cwd = textOf(record, QStringLiteral("cwd"));
    if (cwd && sessionID) {
        const QString project = ClaudeCodeTranscript::projectsFolder(home) + u'/' +
                                ClaudeCodeTranscript::projectSlug(*cwd);
        const QString transcript = project + u'/' + *sessionID + QStringLiteral(".jsonl");
        // An id that could leave the project's folder names no transcript.
        if (ClaudeCodeTranscript::isSafeFileStem(*sessionID) && QFileInfo::exists(transcript)) {
            const auto titles = TranscriptTitles::shared().titles(transcript);
            const auto yesNo = [](bool yes) {
                return yes ? QStringLiteral("yes") : QStringLiteral("no");
            };
            parts << QStringLiteral("transcript:") + writer.age(transcript)
                  << QStringLiteral("ai-title:") + yesNo(titles && titles->ai)
                  << QStringLiteral("custom-title:") + yesNo(titles && titles->custom);
        } else {
            parts << QStringLiteral("transcript:missing");
            const bool projectExists = QFileInfo(project).isDir();
            if (!projectExists)
                parts << QStringLiteral("project-folder:missing");
            untouchedTab =
                projectExists && textOf(record, QStringLiteral("entrypoint")) == u"claude-vscode";
        }
    }
    if (sessionID) {
        const QString verdict = outcomes.verdict(QStringLiteral("claude-code"), *sessionID, [&] {
            return notOffered(record, home, untouchedTab, processes);
        });
        writer.count(verdict, QStringLiteral("claude-code"));
        parts << QStringLiteral("→ ") + verdict;
    }
    return parts.join(QStringLiteral("  "));
}

} // namespace

void claudeCode(const QString& home, const Outcomes& outcomes, const ProcessTable& processes,
                Writer& writer)
{
    const QString folder = home + QStringLiteral("/.claude/sessions");
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    names.removeIf([](const QString& name) { return !name.endsWith(QStringLiteral(".json")); });
    writer.section(QStringLiteral("Claude Code registry: ") +
                   counted(qint64(names.size()), u"file", u"files"));
    names.sort(Qt::CaseSensitive);
    for (const QString& name : names)
        writer.lines << recordLine(folder + u'/' + name, home, outcomes, processes, writer);
}

} // namespace purrlot::DiagnosticReport
