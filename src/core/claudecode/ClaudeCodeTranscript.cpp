#include "ClaudeCodeTranscript.h"

#include "claudecode/ClaudeCodeRecord.h"
#include "claudecode/TranscriptActivity.h"
#include "claudecode/TranscriptLines.h"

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

std::optional<QString> transcriptPath(const QString& home, const ClaudeCodeRecord& record)
{
    if (!record.cwd || !isSafeFileStem(record.sessionId))
        return std::nullopt;
    return projectsFolder(home) + u'/' + projectSlug(*record.cwd) + u'/' + record.sessionId +
           QStringLiteral(".jsonl");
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
