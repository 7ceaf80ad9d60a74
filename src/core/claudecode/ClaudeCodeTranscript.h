#pragma once

#include "core/base/Date.h"
#include "core/claudecode/TranscriptTitles.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace purrlot {

struct ClaudeCodeRecord;
class TranscriptActivity;

// Where Claude Code keeps a session's transcript, and what a registry record's transcript
// says about it: ~/.claude/projects/<project slug of its cwd>/<session id>.jsonl.
namespace ClaudeCodeTranscript {

// The working directory with every user-perceived character that is neither a letter nor a
// number replaced by "-": /Users/a/my_app.beta gives -Users-a-my-app-beta.
QString projectSlug(QStringView cwd);
// Whether `slug` is the working directory's project slug; a plain ASCII folder is compared as it
// goes, with no slug built.
bool isProjectSlug(QStringView cwd, QStringView slug);

QString projectsFolder(const QString& home);

// A session id may name a file only when it cannot leave its folder.
bool isSafeFileStem(QStringView sessionID);

// The folder of the transcripts of sessions run in this working directory.
QString projectFolder(const QString& home, QStringView cwd);

// The transcript of a session run in this working directory; nothing with an unsafe id.
std::optional<QString> transcriptPath(const QString& home, QStringView cwd,
                                      const QString& sessionID);
// The transcript of a record; nothing without a cwd or with an unsafe session id.
std::optional<QString> transcriptPath(const QString& home, const ClaudeCodeRecord& record);

// The last conversation time of the record's transcript, through the given cache.
OptionalDate lastActivity(const QString& home, const ClaudeCodeRecord& record,
                          TranscriptActivity& cache);

// The titles of the record's transcript, through the given title reader.
std::optional<TranscriptTitles::Found>
transcriptTitle(const QString& home, const ClaudeCodeRecord& record, TranscriptTitles& titles);

} // namespace ClaudeCodeTranscript

} // namespace purrlot
