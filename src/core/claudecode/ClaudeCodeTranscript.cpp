/*
 * Finds the transcript that belongs to a session and asks the caller's caches about it. The
 * working folder is turned into a slug that names a project folder under the home folder, and the
 * session id names the file inside it. A record without a working folder, or with an id that
 * cannot be a file name, yields no path, and then the caches are not asked. Building a slug and
 * checking one are separate code that must follow the same character rules, or a folder would stop
 * matching its own slug.
 */
#include "core/claudecode/ClaudeCodeTranscript.h"

#include "core/claudecode/ClaudeCodeRecord.h"
#include "core/claudecode/TranscriptActivity.h"
#include "core/claudecode/TranscriptLines.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>

namespace purrlot::ClaudeCodeTranscript {

namespace {

// Folders are nearly always plain ASCII, where every character is a grapheme of its own but
// for a carriage return followed by a line feed; the boundary finder's set-up costs more
// than the rest of a catalogue's summary of a transcript.
std::optional<QString> asciiSlug(QStringView cwd)
{
    // Each step writes one character and consumes one or two, so the input's length is always
    // enough room; the unused tail is cut off at the end.
    QString slug(cwd.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(slug.data());
    qsizetype length = 0;
    for (qsizetype i = 0; i < cwd.size(); ++i) {
        const char16_t c = cwd[i].unicode();
        if (c >= 0x80)
            return std::nullopt;
        const bool alphanumeric =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        // "/srv/my.app" becomes "-srv-my-app", and so does "/srv/my-app", so a slug cannot be
        // turned back into its folder.
        out[length++] = alphanumeric ? c : u'-';
        // A carriage return and line feed together give one dash, as they form a single grapheme.
        if (c == u'\r' && i + 1 < cwd.size() && cwd[i + 1] == u'\n')
            ++i;
    }
    slug.truncate(length);
    return slug;
}

} // namespace

QString projectSlug(QStringView cwd)
{
    if (std::optional<QString> ascii = asciiSlug(cwd))
        return std::move(*ascii);
    QString slug;
    slug.reserve(cwd.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, cwd.data(), cwd.size());
    qsizetype start = 0;
    while (start < cwd.size()) {
        finder.setPosition(start);
        qsizetype next = finder.toNextBoundary();
        // Without a boundary ahead the rest is taken as one grapheme, which also guarantees that
        // the loop advances.
        if (next <= start)
            next = cwd.size();
        const QStringView grapheme = cwd.sliced(start, next - start);
        // A letter keeps all its code units, while any other grapheme becomes one dash however
        // many units it has.
        if (TranscriptLines::isLetterOrNumber(grapheme))
            slug += grapheme;
        else
            slug += u'-';
        start = next;
    }
    return slug;
}

bool isProjectSlug(QStringView cwd, QStringView slug)
{
    if (!std::all_of(cwd.begin(), cwd.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return projectSlug(cwd) == slug;
    // The same steps as asciiSlug, each character checked against the slug as it comes.
    qsizetype length = 0;
    for (qsizetype i = 0; i < cwd.size(); ++i) {
        const char16_t c = cwd[i].unicode();
        const bool alphanumeric =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        // The length test comes first so that a slug shorter than the folder is never indexed past
        // its end.
        if (length >= slug.size() || slug[length].unicode() != (alphanumeric ? c : u'-'))
            return false;
        ++length;
        if (c == u'\r' && i + 1 < cwd.size() && cwd[i + 1] == u'\n')
            ++i;
    }
    // Rejects a slug with characters left over: "/a" matches the first two of "-ab", but 2 is not
    // 3.
    return length == slug.size();
}

QString projectsFolder(const QString& home)
{
    return home + QStringLiteral("/.claude/projects");
}

bool isSafeFileStem(QStringView sessionID)
{
    // The id has to stay a single path component, so a slash is refused; dots are refused only
    // when they are the whole id.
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
