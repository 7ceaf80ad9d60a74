#include "core/base/VectorWidth.h"
#include "core/claudecode/MarkerScan.h"
#include "core/claudecode/StringBodyScan.h"
#include "core/claudecode/TranscriptLines.h"

#include <QByteArray>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

using namespace purrlot;

namespace {

// Bytes whose end is the end of their allocation, so that a look past it is caught by the
// sanitizers; `shift` sets where they start against the allocator's alignment.
class Buffer {
public:
    Buffer(QByteArrayView text, int shift)
        : m_storage(new char[std::size_t(shift + text.size())]),
          m_bytes(m_storage.get() + shift, text.size())
    {
        if (!text.isEmpty())
            std::memcpy(m_storage.get() + shift, text.data(), std::size_t(text.size()));
    }
    QByteArrayView bytes() const { return m_bytes; }

private:
    std::unique_ptr<char[]> m_storage;
    QByteArrayView m_bytes;
};

// What each scan answers for `bytes` from `from`, at the width in force.
struct Answers {
    qsizetype plainStop = 0;
    bool plainEscaped = false;
    qsizetype closingQuote = 0;
    std::vector<qsizetype> tailTypes;
    std::vector<qsizetype> headNames;
    std::vector<qsizetype> headFolders;
    std::vector<qsizetype> titleEnds;
    std::vector<qsizetype> finds; // of each needle in turn, -1 after each

    bool operator==(const Answers&) const = default;
};

std::vector<qsizetype> allPlaces(MarkerScan::Look look, QByteArrayView bytes, qsizetype from)
{
    std::vector<qsizetype> places;
    MarkerScan::firstPlace(look, bytes, from, [&places](qsizetype at) {
        places.push_back(at);
        return false;
    });
    return places;
}

Answers answers(QByteArrayView bytes, qsizetype from)
{
    Answers a;
    using Byte = StringBodyScan::Byte;
    const Byte* begin = reinterpret_cast<const Byte*>(bytes.data());
    a.plainStop =
        StringBodyScan::skipPlain(begin + from, begin + bytes.size(), a.plainEscaped) - begin;
    a.closingQuote = StringBodyScan::closingQuote(bytes, from);
    a.tailTypes = allPlaces(MarkerScan::tailTypes, bytes, from);
    a.headNames = allPlaces(MarkerScan::headNames, bytes, from);
    a.headFolders = allPlaces(MarkerScan::headFolders, bytes, from);
    a.titleEnds = allPlaces(MarkerScan::titleEnds, bytes, from);
    for (const QByteArrayView needle : {QByteArrayView("\"cwd\""), QByteArrayView("bridge-session"),
                                        QByteArrayView("-title\""), QByteArrayView("\\\""),
                                        QByteArrayView("-")}) {
        for (qsizetype at = TranscriptLines::find(bytes, needle, from); at >= 0;
             at = TranscriptLines::find(bytes, needle, at + 1))
            a.finds.push_back(at);
        a.finds.push_back(-1);
    }
    return a;
}

std::string shown(QByteArrayView bytes)
{
    return QByteArray(bytes.data(), bytes.size()).toPercentEncoding("-\"\\ ").toStdString();
}

// Every width the processor runs gives the plain path's answers, at each shift against the
// allocator's alignment and from each start.
void expectSameAtEveryWidth(QByteArrayView text, std::initializer_list<int> shifts,
                            std::initializer_list<qsizetype> starts)
{
    static const std::vector<VectorWidth> widths = VectorWidths::supported();
    for (const int shift : shifts) {
        const Buffer buffer(text, shift);
        const QByteArrayView bytes = buffer.bytes();
        for (const qsizetype from : starts) {
            if (from > bytes.size())
                continue;
            Answers reference;
            {
                const VectorWidths::Forced plain(VectorWidth::scalar);
                reference = answers(bytes, from);
            }
            for (const VectorWidth width : widths) {
                const VectorWidths::Forced forced(width);
                ASSERT_EQ(VectorWidths::current(), width);
                EXPECT_TRUE(answers(bytes, from) == reference)
                    << VectorWidths::toString(width) << " from " << from << " shift " << shift
                    << ": " << shown(bytes);
            }
        }
    }
}

// Pieces that each scan must stop at, pass or find, and their near misses.
const std::vector<QByteArray>& pieces()
{
    static const std::vector<QByteArray> all = {
        // string bodies: quotes, escapes, control bytes, characters beyond ASCII and broken ones
        "\"", "\\", "\\n", "\\\"", "\\\\", "\\/", "\\u00e9", "\\x", "\x01", "\t",
        "\xC3\xA9",         // é, two bytes
        "\xE2\x82\xAC",     // €, three bytes
        "\xF0\x9F\x98\x80", // an emoji, four bytes
        "\xC3", "\x80", "\xFF", "\xC0\xAF",
        "\xEF\xB7\x90", // U+FDD0, a noncharacter
        "\xEF\xBF\xBE", // U+FFFE
        "\xED\xA0\x80", // a surrogate
        // markers and near misses
        "-title\"", "-prompt\"", "-session\"", "-q", "-o", "-u", "\\v", "\\y", "\\z", "\\t",
        "\"cwd\"", "\"gitBranch\"", "\"entrypoint\"", "\"c", "\"cx", "\"gx", "-s", "-sx",
        "bridge-session", "-", "\n"};
    return all;
}

} // namespace

// The widths the processor offers: every one of them is compared below.
TEST(ScanWidths, ForcesEachWidthTheProcessorRuns)
{
    const std::vector<VectorWidth> widths = VectorWidths::supported();
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.front(), VectorWidth::scalar);
    EXPECT_EQ(widths.back(), VectorWidths::widest());
    for (const VectorWidth width : widths) {
        const VectorWidths::Forced forced(width);
        EXPECT_EQ(VectorWidths::current(), width);
    }
    EXPECT_EQ(VectorWidths::current(), VectorWidths::widest());
    std::string names;
    for (const VectorWidth width : widths)
        names += std::string(" ") + VectorWidths::toString(width);
    RecordProperty("widths", names);
}

// The plain path's own answers, on rows small enough to read.
TEST(ScanWidths, PlainAnswers)
{
    const VectorWidths::Forced plain(VectorWidth::scalar);
    struct Row {
        QByteArray text;
        qsizetype plainStop;
        bool escaped;
        qsizetype closingQuote;
    };
    const Row rows[] = {
        {"abc\"", 3, false, 3},
        {"a\\nb\"", 4, true, 4},
        {"a\\\"b\"", 4, true, 4},
        {"\xC3\xA9\xE2\x82\xAC\"", 5, false, 5},
        {"ab\\u0041\"", 2, false, 8},      // \u wants a closer look
        {"ab\xEF\xB7\x90\"", 2, false, 5}, // so does a noncharacter
        {"ab\x01\"", 2, false, 3},
        {"ab\xC3", 2, false, 3}, // a character cut by the end
        {"ab\\", 2, false, 3},   // an escape cut by the end
        {"plain", 5, false, 5},
    };
    for (const Row& row : rows) {
        const Buffer buffer(row.text, 0);
        const Answers a = answers(buffer.bytes(), 0);
        EXPECT_EQ(a.plainStop, row.plainStop) << shown(row.text);
        EXPECT_EQ(a.plainEscaped, row.escaped) << shown(row.text);
        EXPECT_EQ(a.closingQuote, row.closingQuote) << shown(row.text);
    }
    const Buffer markers(QByteArrayView("x-title\" \\u \"cwd\" bridge-session -q \\z"), 0);
    const Answers a = answers(markers.bytes(), 0);
    EXPECT_EQ(a.tailTypes, (std::vector<qsizetype>{1, 9, 24, 33}));
    EXPECT_EQ(a.headNames, (std::vector<qsizetype>{9, 12, 24}));
    EXPECT_EQ(a.headFolders, (std::vector<qsizetype>{9, 12, 24}));
    EXPECT_EQ(a.titleEnds, (std::vector<qsizetype>{1}));
    // The look for folders alone passes over the branch and the entry point.
    const Buffer names(QByteArrayView("{\"gitBranch\":\"m\",\"entrypoint\":\"cli\",\"cwd\":\"/\"}"),
                       0);
    const Answers n = answers(names.bytes(), 0);
    EXPECT_EQ(n.headNames, (std::vector<qsizetype>{1, 17, 36}));
    EXPECT_EQ(n.headFolders, (std::vector<qsizetype>{36}));
}

// Each piece at every place of a plain run, at many lengths, the buffer's end included.
TEST(ScanWidths, PiecesAtEveryPlace)
{
    for (const QByteArray& piece : pieces()) {
        for (const qsizetype length : {0,  1,  2,  7,  15, 16, 17, 31,  32,  33,  63,
                                       64, 65, 66, 71, 72, 73, 80, 127, 128, 129, 140}) {
            for (qsizetype at = 0; at <= length; ++at) {
                const qsizetype fits = std::min(piece.size(), length - at);
                QByteArray text(length, 'a');
                text.replace(at, fits, piece.first(fits));
                // Where the piece lies moves it through the blocks: two shifts and starts do.
                expectSameAtEveryWidth(text, {0, 33}, {0, 1});
                if (HasFailure())
                    return;
            }
        }
    }
}

// Texts made of many pieces, as prose and JSON lines hold them, at every length up to a few
// blocks and some longer ones.
TEST(ScanWidths, MixedTexts)
{
    std::mt19937 random(58);
    const std::vector<QByteArray>& all = pieces();
    std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
    std::uniform_int_distribution<int> plainRun(0, 12);
    for (int round = 0; round < 3; ++round) {
        for (qsizetype length = 0; length <= 300; ++length) {
            QByteArray text;
            while (text.size() < length) {
                text += QByteArray(plainRun(random), 'a');
                text += all[pick(random)];
            }
            text.truncate(length);
            expectSameAtEveryWidth(text, {0, 1, 7, 33, 63}, {0, 1, 3, 16, 31, 64, 65});
            if (HasFailure())
                return;
        }
    }
    for (const qsizetype length : {1000, 4096, 10000}) {
        QByteArray text;
        while (text.size() < length) {
            text += QByteArray(plainRun(random) * 8, 'a');
            text += all[pick(random)];
        }
        text.truncate(length);
        expectSameAtEveryWidth(text, {0, 1, 7, 33, 63}, {0, 1, 3, 16, 31, 64, 65});
    }
}
