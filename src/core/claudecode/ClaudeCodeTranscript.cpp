#include "core/claudecode/ClaudeCodeTranscript.h"

#include "core/claudecode/ClaudeCodeRecord.h"
#include "core/claudecode/TranscriptActivity.h"
#include "core/claudecode/TranscriptLines.h"

#include <QTextBoundaryFinder>

namespace purrlot::ClaudeCodeTranscript {

QString projectSlug(QStringView cwd)
{
    QString slug;
    slug.reserve(cwd.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, cwd.data(), cwd.size());
    qsizetype start = 0;
    while (start < cwd.size()) {
        finder.setPosition(start);
        qsizetype next = finder.toNextBoundary();
        if (next <= start)
            next = cwd.size();
        const QStringView grapheme = cwd.sliced(start, next - start);
        if (TranscriptLines::isLetterOrNumber(grapheme))
            slug += grapheme;
        else
            slug += u'-';
        start = next;
    }
    return slug;
}

QString projectsFolder(const QString& home)
{
    return home + QStringLiteral("/.claude/projects");
}

bool isSafeFileStem(QStringView sessionID)
{
    return !sessionID.isEmpty() && sessionID != u"." && sessionID != u".." &&
           !sessionID.contains(u'/') && !sessionID.contains(QChar(u'\0'));
}

QString projectFolder(const QString& home, QStringView cwd)
{
    return projectsFolder(home) + u'/' + projectSlug(cwd);
}

std::optional<QString> transcriptPath(const QString& home, QStringView cwd,
                                      const QString& sessionID)
{
    if (!isSafeFileStem(sessionID))
        return std::nullopt;
    return projectFolder(home, cwd) + u'/' + sessionID + QStringLiteral(".jsonl");
}

std::optional<QString> transcriptPath(const QString& home, const ClaudeCodeRecord& record)
{
    if (!record.cwd)
        return std::nullopt;
    return transcriptPath(home, *record.cwd, record.sessionId);
}

OptionalDate lastActivity(const QString& home, const ClaudeCodeRecord& record,
                          TranscriptActivity& cache)
{
    const std::optional<QString> path = transcriptPath(home, record);
    return path ? cache.lastActivity(*path) : std::nullopt;
}

std::optional<TranscriptTitles::Found>
transcriptTitle(const QString& home, const ClaudeCodeRecord& record, TranscriptTitles& titles)
{
    const std::optional<QString> path = transcriptPath(home, record);
    return path ? titles.titles(*path) : std::nullopt;
}

} // namespace purrlot::ClaudeCodeTranscript
