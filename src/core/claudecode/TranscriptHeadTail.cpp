#include "core/claudecode/TranscriptHeadTail.h"

#include "core/base/DisplayText.h"
#include "core/base/IsoTimestamp.h"
#include "core/claudecode/MarkerScan.h"
#include "core/claudecode/TranscriptLines.h"

#include <QJsonObject>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace purrlot::TranscriptHeadTail {

namespace {

bool isHeadType(QByteArrayView type)
{
    return type == "user" || type == "assistant" || type == "system" || type == "attachment" ||
           type == "bridge-session";
}

// How far into a head line its type is looked for before the line is checked whole.
constexpr qsizetype quickTypeLook = 512;

// The line types the head and the tail tell apart.
enum class LineType {
    lastPrompt,
    bridgeSession,
    customTitle,
    aiTitle,
    user,
    assistant,
    system,
    other
};

struct LineTypeName {
    const char* name;
    LineType type;
};

constexpr LineTypeName lineTypeNames[] = {{"last-prompt", LineType::lastPrompt},
                                          {"bridge-session", LineType::bridgeSession},
                                          {"custom-title", LineType::customTitle},
                                          {"ai-title", LineType::aiTitle},
                                          {"user", LineType::user},
                                          {"assistant", LineType::assistant},
                                          {"system", LineType::system}};

// A type as written: the names are ASCII, so its bytes spell one exactly when its decoded text
// does.
LineType lineTypeOf(QByteArrayView type)
{
    for (const LineTypeName& known : lineTypeNames) {
        if (type == QByteArrayView(known.name))
            return known.type;
    }
    return LineType::other;
}

LineType lineTypeOf(QStringView type)
{
    for (const LineTypeName& known : lineTypeNames) {
        if (type == QLatin1StringView(known.name))
            return known.type;
    }
    return LineType::other;
}

// A read line's type, compared as written when it is written plainly; nothing when the line
// has no string type.
std::optional<LineType> lineTypeOf(const TranscriptLine& line)
{
    const QLatin1StringView key("type");
    if (const std::optional<QByteArrayView> raw = line.plainString(key))
        return lineTypeOf(*raw);
    if (const std::optional<QString> decoded = line.string(key))
        return lineTypeOf(QStringView(*decoded));
    return std::nullopt;
}

// "user", "assistant" and "system", as TranscriptLines::isConversationType.
bool isConversationType(std::optional<LineType> type)
{
    return type == LineType::user || type == LineType::assistant || type == LineType::system;
}

bool isTailType(LineType type)
{
    return type == LineType::lastPrompt || type == LineType::bridgeSession ||
           type == LineType::customTitle || type == LineType::aiTitle;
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
    // Written plainly, as nearly every one is, a timestamp is read from its bytes.
    const QLatin1StringView key("timestamp");
    if (const std::optional<QByteArrayView> raw = line.plainString(key))
        return IsoTimestamp::parse(*raw);
    const std::optional<QString> stamp = line.string(key);
    return stamp ? IsoTimestamp::parse(*stamp) : std::nullopt;
}

// Calls `found` with each place of `text` where one of those names' ends or such an escape
// begins, in ascending order, until it answers true; whether it did. None of them holds a line
// feed, so a look over many lines at once finds what a look over each would.
template <typename Found> bool tailTypePlaces(QByteArrayView text, Found found)
{
    const char* bytes = text.data();
    const qsizetype size = text.size();
    const auto check = [bytes, size, &found](qsizetype at) {
        bool place = false;
        if (bytes[at] == '\\') {
            place = at + 1 < size && bytes[at + 1] == 'u';
        } else {
            const QByteArrayView rest(bytes + at, size - at);
            place = rest.startsWith("-title\"") || rest.startsWith("-prompt\"") ||
                    rest.startsWith("-session\"");
        }
        return place && found(at);
    };
    return MarkerScan::firstPlace(MarkerScan::tailTypes, text, 0, check).has_value();
}

// Whether a line may be one of the tail's own types: its type, read raw or decoded, can only
// be "last-prompt", "bridge-session", "custom-title" or "ai-title" when the line holds that
// name's end with its closing quote, or a \u escape that could spell it. Lines without either
// are passed over without a look at their type once the conversation's end is known. The
// look goes by the first two bytes of what it seeks ("-t", "-p", "-s", "\u") and checks the
// rest only where they are found.
bool mayBeTailType(QByteArrayView line)
{
    return tailTypePlaces(line, [](qsizetype) { return true; });
}

// The tail of a window, built from its last line backwards: each field takes the last line
// that gives it, so a line is read only while it can still change something.
class TailScan {
public:
    // Takes the lines of `region` (split at line feeds) from the last to the first.
    void lines(QByteArrayView region)
    {
        qsizetype end = region.size();
        for (;;) {
            // From here on only lines that may be of the tail's own types count: the places
            // where those could be written are found in one look over all the lines left, and
            // only the lines that hold one are taken.
            if (m_activeKnown && tail.hasConversation) {
                linesWithTailTypes(region.first(end));
                return;
            }
            const qsizetype lineFeed = lastLineFeed(region, end);
            take(region.sliced(lineFeed + 1, end - lineFeed - 1));
            if (lineFeed < 0 || settled())
                return;
            end = lineFeed;
        }
    }

    TranscriptTail tail;

    // From here on, the looks over many lines note their places of "-title\"" there.
    void noteTitlePlaces(TranscriptTitles::Places* places) { m_titlePlaces = places; }
    // Whether the line that gives the last activity has its folder, branch and entry point
    // noted.
    void noteNames(bool notes) { m_notesNames = notes; }

private:
    // The last line feed before `end`, or -1.
    static qsizetype lastLineFeed(QByteArrayView region, qsizetype end)
    {
        const void* found = end > 0 ? ::memrchr(region.data(), '\n', std::size_t(end)) : nullptr;
        return found ? qsizetype(static_cast<const char*>(found) - region.data()) : -1;
    }

    void linesWithTailTypes(QByteArrayView region)
    {
        m_places.clear();
        tailTypePlaces(region, [this](qsizetype at) {
            m_places.push_back(at);
            return false;
        });
        if (m_titlePlaces) {
            m_titlePlaces->lookedOver(region);
            for (const qsizetype at : m_places) {
                if (region.sliced(at).startsWith("-title\""))
                    m_titlePlaces->place(region.data() + at);
            }
        }
        qsizetype taken = region.size() + 1; // where the last line taken starts
        for (auto it = m_places.rbegin(); it != m_places.rend(); ++it) {
            if (*it >= taken)
                continue;
            const qsizetype start = lastLineFeed(region, *it) + 1;
            qsizetype end = region.indexOf('\n', *it);
            if (end < 0)
                end = region.size();
            take(region.sliced(start, end - start));
            if (settled())
                return;
            taken = start;
        }
    }

    bool settled() const
    {
        return m_activeKnown && tail.hasConversation && m_promptKnown && m_bridgeKnown &&
               m_customKnown && m_aiKnown;
    }

    void take(QByteArrayView piece)
    {
        if (piece.isEmpty())
            return;
        if (m_activeKnown && tail.hasConversation && !mayBeTailType(piece))
            return;
        using Type = LineType;
        bool read = false;
        Type type = Type::other;
        // The type as written is compared as bytes, with nothing decoded.
        if (const std::optional<QByteArrayView> quick =
                TranscriptLines::quickTypeWithin(piece, piece.size()).type) {
            type = lineTypeOf(*quick);
        } else {
            read = m_line.read(piece);
            const std::optional<Type> readType = read ? lineTypeOf(m_line) : std::nullopt;
            if (!readType)
                return;
            type = *readType;
        }
        if (isTailType(type)) {
            if (!read && !m_line.read(piece))
                return;
            if (isTrue(m_line, "isSidechain"))
                return;
            if (type == Type::lastPrompt) {
                if (m_promptKnown)
                    return;
                if (const std::optional<QString> text = stringMember(m_line, "lastPrompt")) {
                    if (std::optional<QString> cleaned = TranscriptLines::cleanPrompt(*text)) {
                        tail.lastPrompt = std::move(cleaned);
                        m_promptKnown = true;
                    }
                }
            } else if (type == Type::bridgeSession) {
                if (m_bridgeKnown)
                    return;
                if (std::optional<QString> bridge = stringMember(m_line, "bridgeSessionId")) {
                    tail.bridgeID = std::move(bridge);
                    m_bridgeKnown = true;
                }
            } else {
                const bool custom = type == Type::customTitle;
                if (custom ? m_customKnown : m_aiKnown)
                    return;
                std::optional<QString> title =
                    stringMember(m_line, custom ? "customTitle" : "aiTitle");
                if (title)
                    title = DisplayText::clean(*title);
                if (title && !title->trimmed().isEmpty()) {
                    (custom ? tail.customTitle : tail.aiTitle) = std::move(title);
                    (custom ? m_customKnown : m_aiKnown) = true;
                }
            }
        } else if (type == Type::user || type == Type::assistant || type == Type::system) {
            if (type != Type::system)
                tail.hasConversation = true;
            if (m_activeKnown || (!read && !m_line.read(piece)))
                return;
            const OptionalDate at = timestampOf(m_line);
            if (!at)
                return;
            tail.lastActive = at;
            m_activeKnown = true;
            if (m_notesNames && !isTrue(m_line, "isMeta") && !isTrue(m_line, "isSidechain"))
                TranscriptLines::note(m_line, tail.folders, tail.branch, tail.entrypoint);
        }
    }

    TranscriptLine m_line;
    std::vector<qsizetype> m_places;
    TranscriptTitles::Places* m_titlePlaces = nullptr;
    bool m_activeKnown = false;
    bool m_promptKnown = false;
    bool m_bridgeKnown = false;
    bool m_customKnown = false;
    bool m_aiKnown = false;
    bool m_notesNames = true;
};

// What a head line past the settled start could still change, judged from its raw bytes: a
// folder not yet noted, a branch or entry point still missing, or a bridge session. Such a
// member is seen only where it is written plainly, so a line that holds a \\u escape (which
// could spell a name or a type), or that names one of them in any other way than with a value
// an earlier line already gave, is read whole instead.
class PlainMembers {
public:
    // Takes the plain values of a line that was noted.
    void absorb(const TranscriptLine& line)
    {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::optional<QByteArrayView> raw =
                line.plainString(QLatin1StringView(keys[k].name));
            if (raw && std::find(m_seen[k].begin(), m_seen[k].end(), *raw) == m_seen[k].end())
                m_seen[k].push_back(*raw);
        }
    }

    // True when the line, whatever it holds, can change nothing of the head but its last
    // activity.
    bool changeNothingIn(QByteArrayView line, const TranscriptHead& head) const
    {
        return firstChangeIn(line, head) < 0;
    }

    // The first place in `lines` that could change the head, or -1. No place looked at spans
    // a line feed and none is judged by what lies past one, so each place is judged as in its
    // own line.
    qsizetype firstChangeIn(QByteArrayView lines, const TranscriptHead& head) const
    {
        const char* bytes = lines.data();
        const qsizetype size = lines.size();
        // A backslash, a quote or a dash may start something to look at: a \\u escape, one of
        // the names, or "bridge-session"; the line is passed over once, and only those places
        // are looked at closely.
        // The look stops here several times a line, so each place is judged with inline
        // compares of its bytes.
        const auto fine = [&](qsizetype at) {
            const QByteArrayView rest(bytes + at, size - at);
            switch (bytes[at]) {
            case '\\':
                return !begins(rest, "\\u");
            case '-':
                return at < 6 ||
                       !begins(QByteArrayView(bytes + at - 6, size - at + 6), "bridge-session");
            default: {
                // The names' second bytes differ, so that byte tells which one may begin here.
                const std::size_t k = rest.size() < 2 ? keys.size() : keyFor(rest[1]);
                if (k == keys.size() || !begins(rest, keys[k].quoted))
                    return true;
                if ((k == branchKey && head.branch) || (k == entrypointKey && head.entrypoint))
                    return true;
                return seenValueAt(rest.sliced(keys[k].quoted.size()), m_seen[k]);
            }
            }
        };
        // Once the branch and the entry point are known, their names change nothing: nearly
        // every line holds both, so the look passes them over instead of stopping at each.
        const MarkerScan::Look look =
            head.branch && head.entrypoint ? MarkerScan::headFolders : MarkerScan::headNames;
        return MarkerScan::firstPlace(look, lines, 0, [&](qsizetype at) { return !fine(at); })
            .value_or(-1);
    }

private:
    struct Key {
        const char* name;
        QByteArrayView quoted;
    };
    static constexpr std::size_t branchKey = 1;
    static constexpr std::size_t entrypointKey = 2;
    static constexpr std::array<Key, 3> keys = {Key{"cwd", "\"cwd\""},
                                                Key{"gitBranch", "\"gitBranch\""},
                                                Key{"entrypoint", "\"entrypoint\""}};

    // Whether `rest` begins with `prefix`, compared in place.
    static bool begins(QByteArrayView rest, QByteArrayView prefix)
    {
        return rest.size() >= prefix.size() &&
               std::memcmp(rest.data(), prefix.data(), std::size_t(prefix.size())) == 0;
    }

    // The key whose quoted name has `second` as its second byte, or keys.size().
    static std::size_t keyFor(char second)
    {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k].quoted[1] == second)
                return k;
        }
        return keys.size();
    }

    // After a name: `:"`, a value an earlier line gave, and its closing quote. A name inside a
    // string body is held to the same rule; failing it costs only a read of the whole line.
    static bool seenValueAt(QByteArrayView rest, const QVarLengthArray<QByteArrayView, 4>& seen)
    {
        if (!begins(rest, ":\""))
            return false;
        rest = rest.sliced(2);
        return std::any_of(seen.begin(), seen.end(), [rest](QByteArrayView v) {
            return rest.size() > v.size() && rest[v.size()] == '"' && begins(rest, v);
        });
    }

    // A line names one folder, branch and entry point, and a window holds few lines: a few
    // places each, kept in the object itself.
    std::array<QVarLengthArray<QByteArrayView, 4>, 3> m_seen;
};

// The lines a window holds whole: all but its first piece, unless it starts the file.
QByteArrayView wholeLines(QByteArrayView window, bool fromStart)
{
    if (fromStart)
        return window;
    const qsizetype lineFeed = window.indexOf('\n');
    return lineFeed < 0 ? QByteArrayView() : window.sliced(lineFeed + 1);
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

std::optional<std::pair<TranscriptHead, int>> readHeadUntimed(const TranscriptFile& file,
                                                              TranscriptBytes& handle,
                                                              const WindowCounter& counted,
                                                              bool wantsLastActive)
{
    if (!handle.isOpen())
        return std::nullopt;
    std::optional<std::pair<TranscriptHead, int>> result;
    for (std::size_t i = 0; i < headWindows.size(); ++i) {
        const std::uint64_t window = headWindows[i];
        // The wider window reads from the file only what lies past the narrow one.
        const std::optional<QByteArrayView> bytes = handle.readAt(0, window);
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        if (counted)
            counted(std::uint64_t(bytes->size()));
        const bool reachesEnd = std::uint64_t(bytes->size()) >= file.size;
        // A first prompt this window cuts sends the read on to the wider window, whose head
        // replaces this one's: the prompt is only marked as cut here, not decoded.
        const bool widerFollows = i + 1 < headWindows.size() && window < file.size;
        result =
            std::pair{parseHead(*bytes, reachesEnd, wantsLastActive, !widerFollows), int(window)};
        const TranscriptHead& head = result->first;
        if (head.firstPrompt && !head.firstPromptCut)
            break;
        if (window >= file.size)
            break;
    }
    return result;
}

TranscriptTail readTailUntimed(const TranscriptFile& file, TranscriptBytes& handle,
                               const WindowCounter& counted, TranscriptTitles::Places* titlePlaces,
                               bool wantsNames)
{
    static_assert(tailWindows.size() == 2);
    if (!handle.isOpen())
        return {};
    // The second window ends where the first does and holds its lines: what the first
    // window's lines gave stands, and only the lines before them are added.
    const std::uint64_t narrowStart = tailWindows[0] < file.size ? file.size - tailWindows[0] : 0;
    const std::optional<QByteArrayView> narrow = handle.readAt(narrowStart, tailWindows[0]);
    if (!narrow || narrow->isEmpty())
        return {};
    if (counted)
        counted(std::uint64_t(narrow->size()));
    // Only what lies in the kept end is noted: the title reader looks at those same bytes.
    const auto noted = [&handle, titlePlaces](QByteArrayView window) {
        return titlePlaces && handle.isKept(window) ? titlePlaces : nullptr;
    };
    TailScan scan;
    scan.noteNames(wantsNames);
    scan.noteTitlePlaces(noted(*narrow));
    const QByteArrayView narrowLines = wholeLines(*narrow, narrowStart == 0);
    const qsizetype narrowSize = narrow->size();
    const qsizetype narrowLinesSize = narrowLines.size();
    scan.lines(narrowLines);
    if (narrowStart == 0 || (scan.tail.lastActive && scan.tail.lastPrompt))
        return scan.tail;

    const std::uint64_t wideStart = tailWindows[1] < file.size ? file.size - tailWindows[1] : 0;
    const std::optional<QByteArrayView> wide = handle.readAt(wideStart, tailWindows[1]);
    if (!wide || wide->isEmpty())
        return scan.tail;
    if (counted)
        counted(std::uint64_t(wide->size()));
    const QByteArrayView wideLines = wholeLines(*wide, wideStart == 0);
    // Where the first window's lines begin in this one; when the two do not line up (the
    // file changed between the reads), the wide window is read on its own.
    const qsizetype narrowAt = wide->size() - narrowSize + (narrowSize - narrowLinesSize);
    const qsizetype before = narrowAt - (wide->size() - wideLines.size());
    const bool linedUp =
        wide->size() >= narrowSize &&
        (narrowLinesSize == 0 || (narrowAt > 0 && wide->at(narrowAt - 1) == '\n' && before >= 0));
    if (!linedUp) {
        TailScan fresh;
        fresh.noteNames(wantsNames);
        fresh.noteTitlePlaces(noted(*wide));
        fresh.lines(wideLines);
        return fresh.tail;
    }
    scan.noteTitlePlaces(noted(*wide));
    if (narrowLinesSize == 0)
        scan.lines(wideLines);
    else if (before > 0)
        scan.lines(wideLines.first(before - 1));
    return scan.tail;
}

namespace {

// The last line feed in `text` before `end`, or -1.
qsizetype lastLineFeedBefore(QByteArrayView text, qsizetype end)
{
    const void* found = end > 0 ? ::memrchr(text.data(), '\n', std::size_t(end)) : nullptr;
    return found ? qsizetype(static_cast<const char*>(found) - text.data()) : -1;
}

// For a line read whole: false when a type written past its first bytes is not a head type.
bool hasHeadType(const TranscriptLine& line, QByteArrayView piece, bool typeSettled)
{
    if (typeSettled)
        return true;
    const std::optional<QByteArrayView> late =
        line.scanned() ? line.compactType()
                       : TranscriptLines::quickTypeWithin(piece, piece.size()).type;
    return !late || isHeadType(*late);
}

} // namespace

TranscriptHead parseHead(QByteArrayView window, bool reachesEnd, bool wantsLastActive,
                         bool readsCutPrompt)
{
    TranscriptHead head;
    // The first prompt is read from the message's members, which the pass over the line notes
    // as it checks them.
    TranscriptLine line("message");
    PlainMembers plain;
    // Lines past the settled start that can give nothing but the last activity, in order;
    // only the last one that does is read, after all the others.
    struct Later {
        QByteArrayView piece;
        bool typeSettled; // its type was found near its start
    };
    std::vector<Later> later;
    // Once the start is settled, a later line can change little of the head.
    const auto settledStart = [&head] {
        return head.startedAt && head.hasConversation && head.firstPrompt;
    };
    // Without the last activity, later lines are only noted as there.
    bool laterLeftOut = false;
    // The window's last line feed: the piece after it, often a long cut line, is known to be the
    // last without a look through it for another.
    const qsizetype finalLineFeed = lastLineFeedBefore(window, window.size());
    // Once the start is settled and the last activity is not wanted, the whole lines left are
    // looked over at once rather than one by one: those before the first place that could
    // change the head are only noted as there, and the line holding that place is taken alone.
    const qsizetype lastLineFeed = wantsLastActive ? -1 : finalLineFeed;
    qsizetype lookedOverTo = -1;
    // The pieces between line feeds, empty ones included; the one after the last line feed
    // is the window's last.
    for (qsizetype start = 0; start <= window.size();) {
        if (start > lookedOverTo && start < lastLineFeed && settledStart()) {
            const QByteArrayView lines = window.sliced(start, lastLineFeed - start);
            const qsizetype change = plain.firstChangeIn(lines, head);
            const qsizetype passed =
                change < 0 ? lines.size() + 1 : lastLineFeedBefore(lines, change) + 1;
            // Empty pieces are passed over, as they would be one by one.
            const QByteArrayView passedLines = lines.first(std::min(passed, lines.size()));
            if (std::any_of(passedLines.begin(), passedLines.end(),
                            [](char c) { return c != '\n'; }))
                laterLeftOut = true;
            start += passed;
            lookedOverTo = start;
            if (change < 0)
                continue;
        }
        const qsizetype lineFeed = start > finalLineFeed ? -1 : window.indexOf('\n', start);
        const bool last = lineFeed < 0;
        const QByteArrayView piece =
            window.sliced(start, (last ? window.size() : lineFeed) - start);
        start = last ? window.size() + 1 : lineFeed + 1;
        if (last && !reachesEnd) {
            // Without a first prompt so far, the caller that does not read a cut one reads the
            // wider window whatever this line holds.
            if (!piece.isEmpty() && (readsCutPrompt || head.firstPrompt))
                tolerantScan(piece, head, readsCutPrompt);
            continue;
        }
        if (piece.isEmpty())
            continue;
        const bool settled = settledStart();
        // When the last activity is not wanted, a later line only says that there is one, and
        // that is said whatever its type: its type is not looked for.
        if (!wantsLastActive && settled && plain.changeNothingIn(piece, head)) {
            laterLeftOut = true;
            continue;
        }
        // Most types are written near the start of a line; for those written after a long
        // message, the whole-line check the line needs anyway finds the type as well.
        const TranscriptLines::QuickType quick =
            TranscriptLines::quickTypeWithin(piece, quickTypeLook);
        if (quick.settled && quick.type && !isHeadType(*quick.type))
            continue;
        if (wantsLastActive && settled && plain.changeNothingIn(piece, head)) {
            later.push_back({piece, quick.settled});
            continue;
        }
        if (!line.read(piece) || !hasHeadType(line, piece, quick.settled))
            continue;
        if (isTrue(line, "isSidechain") || isTrue(line, "isMeta"))
            continue;
        const std::optional<LineType> type = lineTypeOf(line);
        TranscriptLines::note(line, head.folders, head.branch, head.entrypoint);
        plain.absorb(line);
        if (const OptionalDate at = timestampOf(line)) {
            if (!head.startedAt)
                head.startedAt = at;
            if (isConversationType(type)) {
                head.lastActive = at;
                later.clear();
                laterLeftOut = false;
            }
        }
        if (type == LineType::user || type == LineType::assistant)
            head.hasConversation = true;
        if (type == LineType::user && !head.firstPrompt &&
            line.contains(QLatin1StringView("message"))) {
            head.firstPrompt = TranscriptLines::prompt(line);
            head.isScheduled = TranscriptLines::isScheduledTrigger(line);
        }
        if (type == LineType::bridgeSession) {
            if (std::optional<QString> bridge = stringMember(line, "bridgeSessionId"))
                head.bridgeID = std::move(bridge);
        }
    }
    // Without later lines, what the lines read gave is the whole answer.
    if (!wantsLastActive && laterLeftOut) {
        head.lastActive.reset();
        head.lastActiveLeftOut = true;
        return head;
    }
    for (auto it = later.rbegin(); it != later.rend(); ++it) {
        if (!line.read(it->piece) || !hasHeadType(line, it->piece, it->typeSettled) ||
            isTrue(line, "isSidechain") || isTrue(line, "isMeta"))
            continue;
        if (!isConversationType(lineTypeOf(line)))
            continue;
        if (const OptionalDate at = timestampOf(line)) {
            head.lastActive = at;
            break;
        }
    }
    return head;
}

void tolerantScan(QByteArrayView piece, TranscriptHead& head, bool readsPrompt)
{
    // Read as bytes: the names looked for are ASCII, and only the values found are decoded.
    const QByteArrayView text = piece.first(std::min(piece.size(), scanPrefix));
    // Once the head has all the rest, only a new folder could come from this line: without
    // one, the line need not be looked at any further.
    if (head.hasConversation && head.branch && head.entrypoint && head.startedAt &&
        head.firstPrompt) {
        const std::optional<QString> cwd = TranscriptLines::value("cwd", text);
        if (!cwd || head.folders.contains(*cwd))
            return;
    }
    if (TranscriptLines::quickTypeWithin(piece, piece.size()).type != QByteArrayView("user"))
        return;
    if (TranscriptLines::find(text, "\"isSidechain\":true") >= 0 ||
        TranscriptLines::find(text, "\"isMeta\":true") >= 0)
        return;
    head.hasConversation = true;
    if (std::optional<QString> cwd = TranscriptLines::value("cwd", text);
        cwd && !head.folders.contains(*cwd))
        head.folders.append(*cwd);
    if (!head.branch) {
        if (const std::optional<QString> branch = TranscriptLines::value("gitBranch", text)) {
            if (QString shown = DisplayText::clean(*branch); !shown.isEmpty())
                head.branch = std::move(shown);
        }
    }
    if (!head.entrypoint)
        head.entrypoint = TranscriptLines::value("entrypoint", text);
    if (!head.startedAt) {
        if (const std::optional<QString> stamp = TranscriptLines::value("timestamp", text))
            head.startedAt = TranscriptLines::timestamp(QJsonValue(*stamp));
    }
    if (head.firstPrompt)
        return;
    head.firstPromptCut = true;
    if (!readsPrompt)
        return;
    if (TranscriptLines::find(piece, TranscriptLines::scheduledMarker) >= 0)
        head.isScheduled = true;
    const QByteArrayView prefix = piece.first(std::min(piece.size(), promptPrefix));
    qsizetype from = 0;
    while (const std::optional<qsizetype> start =
               TranscriptLines::firstValueStart({"\"text\":\"", "\"content\":\""}, prefix, from)) {
        if (std::optional<QString> cleaned =
                TranscriptLines::promptOfValue(prefix.sliced(*start))) {
            head.firstPrompt = std::move(cleaned);
            return;
        }
        const qsizetype end = TranscriptLines::afterValue(prefix, *start);
        if (end <= from)
            return;
        from = end;
    }
}

TranscriptTail parseTail(QByteArrayView window, bool fromStart)
{
    TailScan scan;
    scan.lines(wholeLines(window, fromStart));
    return scan.tail;
}

} // namespace purrlot::TranscriptHeadTail
