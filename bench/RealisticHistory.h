/*
 * Turns a seed, an index and a moment into the text of a made-up transcript, and writes a set of
 * them to disk with matching modification times. A small random generator feeds the text helpers,
 * transcript() joins their output into JSON lines held in memory, and write() makes the folders
 * and stores one transcript at a time. Nothing is shared between transcripts except the shape and
 * the folder list. Within one, the order of random draws decides the content, so an added, dropped
 * or moved draw changes what comes after it.
 */
#pragma once

// A Claude Code history shaped like a long real one, written into a home folder: transcripts of
// 5-200 KB (log-normal, median about 15 KB), a first prompt of 40-3,000 characters (log-normal,
// median about 250, some with words beyond ASCII), an AI title on 80% of them, a custom title
// on 10%, a last-prompt line in each, 300 working folders of which 200 exist, spread over the
// 30 days before `now`. The same seed writes the same bytes (the dates move with `now`).
//
// Plain C++ and POSIX only, so that a bench and the generator program share it.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace purrlot::bench::realistic {

// splitmix64: small, fast and the same everywhere, unlike the standard library's distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    // The state moves on by an odd constant, so it passes through all 2^64 values before repeating
    // and a seed of 0 works as well as another. The shifts and multiplications then mix that plain
    // count into the result.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // The check for 0 avoids a division by zero and takes no draw. The slight unevenness of the
    // remainder does not matter for the small ranges used here.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
    bool chance(double p) { return uniform() < p; }
    // Box-Muller: two uniform draws make one normal value. Taking u1 from 1 keeps it above 0,
    // where the logarithm would be infinite.
    double normal()
    {
        const double u1 = 1.0 - uniform(); // (0, 1]
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    // Log-normal around `median` with the spread `sigma` (of the logarithm), kept in [lo, hi].
    double logNormal(double median, double sigma, double lo, double hi)
    {
        // A normal value of 0 gives the median itself. With median 15000 and sigma 1, a value of 1
        // gives about 40,774, while -2 gives about 2,030, which a lower bound of 5000 lifts to
        // 5000.
        const double v = median * std::exp(sigma * normal());
        return v < lo ? lo : v > hi ? hi : v;
    }

private:
    std::uint64_t m_state;
};

inline constexpr int folderCount = 300;
// Folders 200 to 299 are still named as working folders in transcripts, but write() does not
// create them.
inline constexpr int existingFolders = 200; // the first 200 of them

inline std::string folderPath(const std::string& home, int folder)
{
    static const char* const kinds[] = {"api",    "web",  "tools", "infra",   "docs",
                                        "mobile", "data", "auth",  "billing", "search"};
    // The number keeps paths distinct although the ten kinds repeat: folder 12 ends in
    // "tools-service-12". The index must not be negative.
    return home + "/src/" + kinds[folder % 10] + "-service-" + std::to_string(folder);
}

// The project folder name Claude Code gives a working folder: every character that is neither
// a letter nor a digit becomes "-".
inline std::string slugOf(const std::string& folder)
{
    std::string out = folder;
    for (char& c : out) {
        // Tested by hand on ASCII ranges, so the locale has no say. "/src/api-service-0" becomes
        // "-src-api-service-0".
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            c = '-';
    }
    return out;
}

inline std::string uuid(Random& random)
{
    static const char hex[] = "0123456789abcdef";
    std::string out(36, '-');
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        out[std::size_t(i)] = hex[random.below(16)];
    }
    // Position 14 opens the third group and holds the UUID's version digit. It is set after the
    // loop, so the loop still takes its full 32 draws.
    out[14] = '4';
    return out;
}

inline std::string stamp(double unixSeconds)
{
    const time_t whole = time_t(unixSeconds);
    // The fraction is cut off, not rounded, so it stays at most 999 and cannot spill into a fourth
    // digit.
    const int millis = int((unixSeconds - double(whole)) * 1000);
    tm parts{};
    gmtime_r(&whole, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  millis);
    return text;
}

// Text as a JSON string's body.
inline void appendEscaped(std::string& out, std::string_view text)
{
    // Only these four characters are escaped, so the text must hold no other control characters.
    // The bytes of UTF-8 letters pass through unchanged, as JSON allows.
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
}

// Words of prose, about one in six prompts with some beyond ASCII (most in Latin-1, a few not).
inline std::string prose(Random& random, std::size_t characters, bool foreign)
{
    static const char* const words[] = {
        "the",      "parser", "fails", "when",      "a",        "test",    "runs",      "twice",
        "please",   "look",   "at",    "this",      "function", "and",     "fix",       "it",
        "so",       "that",   "build", "passes",    "cache",    "is",      "stale",     "after",
        "refresh",  "we",     "need",  "to",        "migrate",  "schema",  "endpoint",  "returns",
        "500",      "for",    "empty", "input",     "add",      "logging", "around",    "retry",
        "loop",     "why",    "does",  "component", "render",   "slowly",  "on",        "mobile",
        "refactor", "module", "into",  "smaller",   "files",    "keep",    "behaviour", "same",
        "write",    "unit",   "tests", "edge",      "cases",    "config",  "file",      "deploy",
        "script"};
    static const char* const beyond[] = {"café",  "naïve",    "Müller", "façade",
                                         "Grüße", "résumé",   "señor",  "smørrebrød",
                                         "—",     "“quoted”", "→",      "日本語"};
    constexpr std::size_t wordCount = sizeof words / sizeof *words;
    constexpr std::size_t beyondCount = sizeof beyond / sizeof *beyond;
    std::string out;
    // The last word can carry the text past the wanted length, by 13 bytes at most: a two-byte
    // separator and a twelve-byte word added when one byte was lacking. The 16 spare bytes cover
    // that without a reallocation.
    out.reserve(characters + 16);
    std::size_t sentence = 0;
    // Length is counted in bytes, so "café" counts as five. A length of 0 gives an empty text.
    while (out.size() < characters) {
        if (!out.empty())
            out += sentence > 0 && sentence % 14 == 0 ? (random.chance(0.3) ? "\n\n" : ". ") : " ";
        if (foreign && random.chance(0.04))
            out += beyond[random.below(beyondCount)];
        else
            out += words[random.below(wordCount)];
        ++sentence;
    }
    return out;
}

// The caller has to set `now`: left at 0, the history would be dated before 1970.
struct Shape {
    std::uint64_t seed = 1;
    double now = 0; // seconds since 1970; the history lies in the 30 days before it
};

// One transcript: its folder, its bytes and its last moment.
struct Transcript {
    int folder = 0;
    std::string id;
    std::string bytes;
    // The time of the last line that carries a timestamp; write() makes it the file's modification
    // time.
    double lastAt = 0;
};

inline Transcript transcript(const std::string& home, int index, const Shape& shape)
{
    // The generator depends on the seed and the index alone, so a transcript comes out the same
    // whatever the count, and without making those before it. The home path also enters the bytes,
    // through the working folder.
    Random random(shape.seed * 0x100000001b3ull + std::uint64_t(index) * 0x9e3779b97f4a7c15ull);
    Transcript t;
    t.folder = int(random.below(folderCount));
    t.id = uuid(random);
    const std::string cwd = folderPath(home, t.folder);
    // A size to aim for, not a limit: the loop below checks it before adding a round, so the file
    // can end somewhat beyond it.
    const std::size_t size = std::size_t(random.logNormal(15000, 1.0, 5000, 200000));
    const std::size_t promptLength = std::size_t(random.logNormal(250, 1.0, 40, 3000));
    const bool foreign = random.chance(1.0 / 6);
    const bool aiTitle = random.chance(0.8);
    const bool customTitle = random.chance(0.1);
    // The start of the session. The two hours before `now` leave room for the 1 to 41 seconds that
    // each timestamped line adds.
    double at = shape.now - 7200 - random.uniform() * 30 * 86400;
    const std::string branch =
        random.chance(0.5) ? "main" : "feature/task-" + std::to_string(random.below(900) + 100);
    const std::string version = "2.0." + std::to_string(random.below(40));

    // Bare null for the first line; tailOf() then stores the quoted id of the line it closed,
    // which chains the lines together.
    std::string parent = "null";
    // Leaves the object open after a comma, for the caller to add its message and tailOf() to
    // close. It reads `parent` when called, so one line must be closed before the next is begun.
    const auto head = [&](std::string_view type) {
        std::string line = "{\"parentUuid\":" + parent +
                           ",\"isSidechain\":false,\"userType\":\"external\",\"cwd\":\"";
        appendEscaped(line, cwd);
        line += "\",\"sessionId\":\"" + t.id + "\",\"version\":\"" + version +
                "\",\"gitBranch\":\"" + branch + "\",\"entrypoint\":\"cli\",\"type\":\"";
        line += type;
        line += "\",";
        return line;
    };
    const auto tailOf = [&](std::string& line) {
        const std::string own = uuid(random);
        at += 1 + random.uniform() * 40;
        line += ",\"uuid\":\"" + own + "\",\"timestamp\":\"" + stamp(at) + "\"}\n";
        parent = "\"" + own + "\"";
    };
    const auto userLine = [&](const std::string& text) {
        std::string line = head("user");
        line += "\"message\":{\"role\":\"user\",\"content\":\"";
        appendEscaped(line, text);
        line += "\"}";
        tailOf(line);
        return line;
    };
    const auto assistantText = [&](const std::string& text) {
        std::string line = head("assistant");
        line += "\"message\":{\"id\":\"msg_" + uuid(random) +
                "\",\"type\":\"message\",\"role\":\"assistant\",\"model\":\"claude-sonnet-4-5\","
                "\"content\":[{\"type\":\"text\",\"text\":\"";
        appendEscaped(line, text);
        line += "\"}],\"stop_reason\":null,\"usage\":{\"input_tokens\":" +
                std::to_string(random.below(5000)) +
                ",\"output_tokens\":" + std::to_string(random.below(2000)) +
                "}},\"requestId\":\"req_" + uuid(random) + "\"";
        tailOf(line);
        return line;
    };
    // Two lines tied by the same tool id. The call is closed before the result is begun, so that
    // the result names it as parent. The result is a "user" line too, but its content is a list
    // where a typed prompt has a string.
    const auto toolRound = [&](std::size_t resultLength) {
        const std::string toolID = "toolu_" + uuid(random);
        std::string use = head("assistant");
        use += "\"message\":{\"id\":\"msg_" + uuid(random) +
               "\",\"type\":\"message\",\"role\":\"assistant\",\"model\":\"claude-sonnet-4-5\","
               "\"content\":[{\"type\":\"tool_use\",\"id\":\"" +
               toolID + "\",\"name\":\"Read\",\"input\":{\"file_path\":\"";
        appendEscaped(use, cwd);
        use += "/src/module_" + std::to_string(random.below(80)) + ".ts\"}}]}";
        tailOf(use);
        std::string result = head("user");
        result += "\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"" + toolID +
                  "\",\"type\":\"tool_result\",\"content\":\"";
        appendEscaped(result, prose(random, resultLength, false));
        result += "\"}]}";
        tailOf(result);
        return use + result;
    };
    // These lines carry no uuid, parent or timestamp, so they neither join the chain nor move the
    // clock.
    const auto bookkeeping = [&](std::string_view type, std::string_view key,
                                 const std::string& value) {
        std::string line = "{\"type\":\"";
        line += type;
        line += "\",\"";
        line += key;
        line += "\":\"";
        appendEscaped(line, value);
        line += "\",\"sessionId\":\"" + t.id + "\"}\n";
        return line;
    };

    std::string& out = t.bytes;
    out.reserve(size + 4096);
    out += "{\"type\":\"file-history-snapshot\",\"messageId\":\"" + uuid(random) +
           "\",\"snapshot\":{\"trackedFileBackups\":{}},\"isSnapshotUpdate\":false}\n";
    out += userLine(prose(random, promptLength, foreign));
    out += assistantText(prose(random, 80 + random.below(400), false));
    if (aiTitle)
        out += bookkeeping("ai-title", "aiTitle", prose(random, 20 + random.below(30), false));
    // The custom title comes some way in; the last prompt and its line close the file.
    const std::string lastPrompt =
        prose(random, std::size_t(random.logNormal(120, 1.0, 10, 2000)), foreign);
    // Room kept for the closing lines, which is why the last prompt is made before the loop. With
    // a size of 5000 and a last prompt of 120 bytes, the loop stops once 4,680 bytes are reached.
    const std::size_t closing = lastPrompt.size() + 200;
    // The place may lie beyond where the loop ends: at 3,000 bytes so far, a draw of 14,000 gives
    // 17,000, out of reach for a size of 15,000. The check after the loop then places the title.
    const std::size_t customAt = customTitle ? out.size() + random.below(size) : 0;
    // Without a custom title it counts as placed from the start, so neither check adds one.
    bool customPlaced = !customTitle;
    const auto placeCustom = [&] {
        out +=
            bookkeeping("custom-title", "customTitle", prose(random, 10 + random.below(30), false));
        customPlaced = true;
    };
    while (out.size() + closing < size) {
        if (!customPlaced && out.size() >= customAt)
            placeCustom();
        // Of ten rolls, 0 to 5 give a tool round, 6 to 8 an assistant's text and 9 a further
        // prompt.
        const std::size_t roll = random.below(10);
        if (roll < 6)
            out += toolRound(200 + random.below(2500));
        else if (roll < 9)
            out += assistantText(prose(random, 100 + random.below(900), false));
        else
            out += userLine(prose(random, 20 + random.below(300), foreign));
    }
    if (!customPlaced)
        placeCustom();
    // The closing prompt and the last-prompt line hold the same text, so the two agree for a
    // reader that takes either.
    out += userLine(lastPrompt);
    out += bookkeeping("last-prompt", "lastPrompt", lastPrompt);
    t.lastAt = at;
    return t;
}

// Replaces a file already there. The folder must exist, or opening fails and this throws.
inline void writeWhole(const std::string& path, const std::string& bytes, double modified)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since retrying without progress could loop forever.
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += std::size_t(n);
    }
    // Whole seconds only. The times are set after the last write, which would otherwise move them
    // to the present.
    const timespec times[2] = {{time_t(modified), 0}, {time_t(modified), 0}};
    ::futimens(fd, times);
    ::close(fd);
}

inline void makeFolders(const std::string& path)
{
    // Makes each parent in turn: "/tmp/h/src" gives "/tmp", "/tmp/h", "/tmp/h/src". Starting at 1
    // skips the leading slash. The result of mkdir is not looked at, as folders that already exist
    // make it fail.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/')
            ::mkdir(path.substr(0, at).c_str(), 0700);
    }
}

// Writes `count` transcripts under `home`/.claude/projects and makes the folders that exist;
// returns the bytes written.
inline std::uint64_t write(const std::string& home, int count, const Shape& shape)
{
    for (int folder = 0; folder < existingFolders; ++folder)
        makeFolders(folderPath(home, folder));
    const std::string projects = home + "/.claude/projects/";
    // Remembers which project folders were made, so that thousands of transcripts in 300 folders
    // do not repeat the mkdir calls.
    std::vector<bool> made(folderCount, false);
    std::uint64_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const Transcript t = transcript(home, i, shape);
        const std::string folder = projects + slugOf(folderPath(home, t.folder));
        if (!made[std::size_t(t.folder)]) {
            makeFolders(folder);
            made[std::size_t(t.folder)] = true;
        }
        // The transcript's id serves as the file name and matches the sessionId inside.
        writeWhole(folder + "/" + t.id + ".jsonl", t.bytes, t.lastAt);
        bytes += t.bytes.size();
    }
    return bytes;
}

} // namespace purrlot::bench::realistic
