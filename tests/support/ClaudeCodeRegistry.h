/*
 * Builds the two kinds of file in the places where the program looks for them. A test makes a
 * record with registryRecord, changes members as it needs and hands it to writeRegistryFile, while
 * transcripts are written as raw bytes so that a test can also supply broken lines. Both writers
 * return what the home's write gives back.
 */
#pragma once

// Writes Claude Code's files into a test home: registry records and transcripts.
#include "core/base/Date.h"
#include "core/claudecode/ClaudeCodeTranscript.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <initializer_list>
#include <utility>

namespace purrlot::test {

// One registry record; `extra` adds or replaces members ("cwd", "entrypoint", "status", ...).
inline QJsonObject registryRecord(std::int32_t pid, const QString& sessionID, Date startedAt,
                                  std::initializer_list<std::pair<QString, QJsonValue>> extra = {})
{
    // The start time is stored in milliseconds: 1700000000.5 seconds becomes 1700000000500.
    QJsonObject object{{QStringLiteral("pid"), pid},
                       {QStringLiteral("sessionId"), sessionID},
                       {QStringLiteral("startedAt"), startedAt.toUnix() * 1000.0}};
    // Runs last, so an extra member with the same name replaces a default, even the pid.
    for (const auto& [key, value] : extra)
        object.insert(key, value);
    return object;
}

// ~/.claude/sessions/<file>.json
inline QString writeRegistryFile(const TempHome& home, std::int64_t file, const QJsonObject& record)
{
    return home.write(QStringLiteral(".claude/sessions/%1.json").arg(file),
                      QJsonDocument(record).toJson(QJsonDocument::Compact));
}

inline QString transcriptPath(const TempHome& home, const QString& cwd, const QString& sessionID)
{
    return home.path() + QStringLiteral("/.claude/projects/") +
           ClaudeCodeTranscript::projectSlug(cwd) + u'/' + sessionID + QStringLiteral(".jsonl");
}

// ~/.claude/projects/<slug of cwd>/<session id>.jsonl
inline QString writeTranscript(const TempHome& home, const QString& cwd, const QString& sessionID,
                               const QByteArray& bytes)
{
    // Cuts off the home's path and the slash after it, since write takes a path below the home:
    // /tmp/h/.claude/x becomes .claude/x.
    const QString path = transcriptPath(home, cwd, sessionID);
    return home.write(path.sliced(home.path().size() + 1), bytes);
}

} // namespace purrlot::test
