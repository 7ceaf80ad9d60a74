#include "core/claudecode/TranscriptHeadTail.h"

#include "core/base/DisplayText.h"
#include "core/base/IsoTimestamp.h"
#include "core/claudecode/TranscriptLines.h"

#include <QJsonObject>
#include <vector>

namespace purrlot::TranscriptHeadTail {

namespace {

bool isHeadType(QStringView type)
{
    return type == u"user" || type == u"assistant" || type == u"system" || type == u"attachment" ||
           type == u"bridge-session";
}

bool isTailType(QStringView type)
{
    return type == u"last-prompt" || type == u"bridge-session" || type == u"custom-title" ||
           type == u"ai-title";
}

bool isTrue(const TranscriptLine& line, const char* key)
{
    return line.isTrue(QLatin1StringView(key));
}

std::optional<QString> stringMember(const TranscriptLine& line, const char* key)
{
    return line.string(QLatin1StringView(key));
}

OptionalDate timestampOf(const TranscriptLine& line)
{
    const std::optional<QString> stamp = line.string(QLatin1StringView("timestamp"));
    return stamp ? IsoTimestamp::parse(*stamp) : std::nullopt;
}

// The pieces between line feeds, empty ones kept.
std::vector<QByteArrayView> pieces(QByteArrayView bytes)
{
    std::vector<QByteArrayView> result;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lineFeed = bytes.indexOf('\n', start);
        if (lineFeed < 0) {
            result.push_back(bytes.sliced(start));
            return result;
        }
        result.push_back(bytes.sliced(start, lineFeed - start));
        start = lineFeed + 1;
    }
}

constexpr qsizetype scanPrefix = 4096;
constexpr qsizetype promptPrefix = 65536;

} // namespace

std::optional<std::pair<TranscriptHead, int>> readHeadUntimed(const TranscriptFile& file,
                                                              const WindowCounter& counted)
{
    TranscriptBytes handle(file.url, 0);
    return readHeadUntimed(file, handle, counted);
}

TranscriptTail readTailUntimed(const TranscriptFile& file, const WindowCounter& counted)
{
    TranscriptBytes handle(file.url, 0);
    return readTailUntimed(file, handle, counted);
}

std::optional<std::pair<TranscriptHead, int>>
readHeadUntimed(const TranscriptFile& file, TranscriptBytes& handle, const WindowCounter& counted)
{
    if (!handle.isOpen())
        return std::nullopt;
    std::optional<std::pair<TranscriptHead, int>> result;
    for (std::size_t i = 0; i < headWindows.size(); ++i) {
        const std::uint64_t window = headWindows[i];
        const std::optional<QByteArrayView> bytes = handle.readAt(0, window);
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        if (counted)
            counted(std::uint64_t(bytes->size()));
        const bool reachesEnd = std::uint64_t(bytes->size()) >= file.size;
        result = std::pair{parseHead(*bytes, reachesEnd), int(window)};
        const TranscriptHead& head = result->first;
        if (head.firstPrompt && !head.firstPromptCut)
            break;
        if (window >= file.size)
            break;
    }
    return result;
}

TranscriptTail readTailUntimed(const TranscriptFile& file, TranscriptBytes& handle,
                               const WindowCounter& counted)
{
    TranscriptTail tail;
    if (!handle.isOpen())
        return tail;
    for (const std::uint64_t window : tailWindows) {
        const std::uint64_t start = window < file.size ? file.size - window : 0;
        const std::optional<QByteArrayView> bytes = handle.readAt(start, window);
        if (!bytes || bytes->isEmpty())
            break;
        if (counted)
            counted(std::uint64_t(bytes->size()));
        tail = parseTail(*bytes, start == 0);
        if (start == 0 || (tail.lastActive && tail.lastPrompt))
            break;
    }
    return tail;
}

TranscriptHead parseHead(QByteArrayView window, bool reachesEnd)
{
    TranscriptHead head;
    TranscriptLine line;
    const std::vector<QByteArrayView> all = pieces(window);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QByteArrayView piece = all[i];
        if (i + 1 == all.size() && !reachesEnd) {
            if (!piece.isEmpty())
                tolerantScan(piece, head);
            continue;
        }
        if (piece.isEmpty())
            continue;
        if (const std::optional<QString> quick = TranscriptLines::quickType(piece);
            quick && !isHeadType(*quick))
            continue;
        if (!line.read(piece) || isTrue(line, "isSidechain") || isTrue(line, "isMeta"))
            continue;
        const std::optional<QString> type = stringMember(line, "type");
        TranscriptLines::note(line, head.folders, head.branch, head.entrypoint);
        if (const OptionalDate at = timestampOf(line)) {
            if (!head.startedAt)
                head.startedAt = at;
            if (type && TranscriptLines::isConversationType(*type))
                head.lastActive = at;
        }
        if (!type)
            continue;
        if (*type == u"user" || *type == u"assistant")
            head.hasConversation = true;
        if (*type == u"user" && !head.firstPrompt && line.contains(QLatin1StringView("message"))) {
            head.firstPrompt = TranscriptLines::prompt(line.value(QLatin1StringView("message")));
            head.isScheduled = TranscriptLines::isScheduledTrigger(line);
        }
        if (*type == u"bridge-session") {
            if (std::optional<QString> bridge = stringMember(line, "bridgeSessionId"))
                head.bridgeID = std::move(bridge);
        }
    }
    return head;
}

void tolerantScan(QByteArrayView piece, TranscriptHead& head)
{
    const QString text = QString::fromUtf8(piece.first(std::min(piece.size(), scanPrefix)));
    if (TranscriptLines::quickType(piece) != QStringLiteral("user"))
        return;
    if (text.contains(u"\"isSidechain\":true") || text.contains(u"\"isMeta\":true"))
        return;
    head.hasConversation = true;
    if (std::optional<QString> cwd = TranscriptLines::value(u"cwd", text);
        cwd && !head.folders.contains(*cwd))
        head.folders.append(*cwd);
    if (!head.branch) {
        if (const std::optional<QString> branch = TranscriptLines::value(u"gitBranch", text)) {
            if (QString shown = DisplayText::clean(*branch); !shown.isEmpty())
                head.branch = std::move(shown);
        }
    }
    if (!head.entrypoint)
        head.entrypoint = TranscriptLines::value(u"entrypoint", text);
    if (!head.startedAt) {
        if (const std::optional<QString> stamp = TranscriptLines::value(u"timestamp", text))
            head.startedAt = TranscriptLines::timestamp(QJsonValue(*stamp));
    }
    if (head.firstPrompt)
        return;
    head.firstPromptCut = true;
    if (piece.contains(TranscriptLines::scheduledMarker))
        head.isScheduled = true;
    const QString prefix = QString::fromUtf8(piece.first(std::min(piece.size(), promptPrefix)));
    static const QStringList patterns{QStringLiteral("\"text\":\""),
                                      QStringLiteral("\"content\":\"")};
    qsizetype from = 0;
    while (const std::optional<TranscriptLines::StringValue> found =
               TranscriptLines::firstStringValue(patterns, prefix, from)) {
        if (std::optional<QString> cleaned =
                TranscriptLines::cleanPrompt(TranscriptLines::unescape(found->value))) {
            head.firstPrompt = std::move(cleaned);
            return;
        }
        if (found->end <= from)
            return;
        from = found->end;
    }
}

TranscriptTail parseTail(QByteArrayView window, bool fromStart)
{
    TranscriptTail tail;
    TranscriptLine line;
    std::vector<QByteArrayView> all = pieces(window);
    if (!fromStart && !all.empty())
        all.erase(all.begin());
    std::vector<QByteArrayView> conversation;
    for (const QByteArrayView piece : all) {
        if (piece.isEmpty())
            continue;
        bool read = false;
        std::optional<QString> type = TranscriptLines::quickType(piece);
        if (!type) {
            read = line.read(piece);
            if (read)
                type = stringMember(line, "type");
            if (!type)
                continue;
        }
        if (isTailType(*type)) {
            if (!read && !line.read(piece))
                continue;
            if (isTrue(line, "isSidechain"))
                continue;
            if (*type == u"last-prompt") {
                if (const std::optional<QString> text = stringMember(line, "lastPrompt")) {
                    if (std::optional<QString> cleaned = TranscriptLines::cleanPrompt(*text))
                        tail.lastPrompt = std::move(cleaned);
                }
            } else if (*type == u"bridge-session") {
                if (std::optional<QString> bridge = stringMember(line, "bridgeSessionId"))
                    tail.bridgeID = std::move(bridge);
            } else {
                const bool custom = *type == u"custom-title";
                std::optional<QString> title =
                    stringMember(line, custom ? "customTitle" : "aiTitle");
                if (title)
                    title = DisplayText::clean(*title);
                if (title && !title->trimmed().isEmpty())
                    (custom ? tail.customTitle : tail.aiTitle) = std::move(title);
            }
        } else if (TranscriptLines::isConversationType(*type)) {
            if (*type != u"system")
                tail.hasConversation = true;
            conversation.push_back(piece);
        }
    }
    for (auto it = conversation.rbegin(); it != conversation.rend(); ++it) {
        if (!line.read(*it))
            continue;
        const OptionalDate at = timestampOf(line);
        if (!at)
            continue;
        tail.lastActive = at;
        if (!isTrue(line, "isMeta") && !isTrue(line, "isSidechain"))
            TranscriptLines::note(line, tail.folders, tail.branch, tail.entrypoint);
        break;
    }
    return tail;
}

} // namespace purrlot::TranscriptHeadTail
