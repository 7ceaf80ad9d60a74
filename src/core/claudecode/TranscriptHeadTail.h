#pragma once

#include "core/base/Date.h"
#include "core/claudecode/TranscriptBytes.h"
#include "core/claudecode/TranscriptTitles.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace purrlot {

// One listed transcript: what the listing saw of it.
struct TranscriptFile {
    QString url; // the file's path
    QString sessionID;
    QString slug; // the name of the project folder that holds it
    std::uint64_t size = 0;
    Date modified = Date::distantPast();

    bool operator==(const TranscriptFile&) const = default;
};

// What the start of a transcript says: where and when the session started and its first
// prompt.
struct TranscriptHead {
    QStringList folders;
    std::optional<QString> branch;
    std::optional<QString> entrypoint;
    OptionalDate startedAt;
    OptionalDate lastActive;
    std::optional<QString> firstPrompt;
    std::optional<QString> bridgeID;
    bool hasConversation = false;
    bool isScheduled = false;
    bool firstPromptCut = false; // looked for in a line the window cut off
    // Not looked for: the reader was told the tail gives the last activity.
    bool lastActiveLeftOut = false;

    bool operator==(const TranscriptHead&) const = default;
};

// What the end of a transcript says: its last prompt, last activity, titles and latest folder.
struct TranscriptTail {
    std::optional<QString> lastPrompt;
    std::optional<QString> bridgeID;
    OptionalDate lastActive;
    std::optional<QString> customTitle;
    std::optional<QString> aiTitle;
    QStringList folders; // at most one: the folder of the line that gave lastActive
    std::optional<QString> branch;
    std::optional<QString> entrypoint;
    bool hasConversation = false;

    bool operator==(const TranscriptTail&) const = default;
};

// Reads a window at each end of a transcript (never the whole file) and condenses it. The
// parsers are pure; the two reads report each window's byte count to their caller.
namespace TranscriptHeadTail {

inline constexpr std::array<std::uint64_t, 2> headWindows = {16384, 65536};
inline constexpr std::array<std::uint64_t, 2> tailWindows = {16384, 65536};

// Called once per window read with the number of bytes it returned.
using WindowCounter = std::function<void(std::uint64_t bytes)>;

// The head and the window size it was read with; nothing when the file cannot be read.
// Offsets and the end-of-file test use the size recorded in `file`.
std::optional<std::pair<TranscriptHead, int>> readHeadUntimed(const TranscriptFile& file,
                                                              const WindowCounter& counted);
// The tail; an empty one when the file cannot be read.
TranscriptTail readTailUntimed(const TranscriptFile& file, const WindowCounter& counted);
// The same from a transcript already open; nothing or an empty tail when it is not.
// `wantsLastActive` false leaves the head's last activity out, which spares the read of the
// last lines of its window.
std::optional<std::pair<TranscriptHead, int>> readHeadUntimed(const TranscriptFile& file,
                                                              TranscriptBytes& bytes,
                                                              const WindowCounter& counted,
                                                              bool wantsLastActive = true);
// `titlePlaces`, when given, gathers what the tail's look over the kept end found for the
// title reader. `wantsNames` false, for a caller whose head already named a folder, a branch
// and an entry point, leaves the tail's folders, branch and entry point out undecoded.
TranscriptTail readTailUntimed(const TranscriptFile& file, TranscriptBytes& bytes,
                               const WindowCounter& counted,
                               TranscriptTitles::Places* titlePlaces = nullptr,
                               bool wantsNames = true);

// `reachesEnd`: the window holds the whole file, so its last line is not cut.
// `readsCutPrompt` false, for a caller that reads a wider window whenever the head has no
// first prompt or one marked as cut: a prompt in the cut line is not read, only marked as cut
// (as tolerantScan's `readsPrompt`), and a cut line is not looked at at all while the head has
// no first prompt, since the wider window's head replaces this one either way.
TranscriptHead parseHead(QByteArrayView window, bool reachesEnd, bool wantsLastActive = true,
                         bool readsCutPrompt = true);
// `fromStart`: the window begins at offset 0, so its first line is not cut.
TranscriptTail parseTail(QByteArrayView window, bool fromStart);
// Reads what it can, as text, from the cut last line of a head window. `readsPrompt` false
// leaves a first prompt still missing unread: the head only says it was looked for in a cut
// line (firstPromptCut), and isScheduled is left as it was.
void tolerantScan(QByteArrayView piece, TranscriptHead& head, bool readsPrompt = true);

} // namespace TranscriptHeadTail

} // namespace purrlot
