#include "core/claudeapp/MarkerSearch.h"

#include "core/base/VectorWidth.h"

#include <gtest/gtest.h>
#include <random>

using namespace purrlot;

namespace {

// Prose-like bytes in which the markers' letters are common but the markers are not.
QByteArray filler(qsizetype size, unsigned seed)
{
    std::mt19937 rng(seed);
    static constexpr char letters[] = "conversations_vhub_trkwlme- ";
    QByteArray out(size, ' ');
    for (char& c : out)
        c = letters[rng() % (sizeof letters - 1)];
    return out;
}

// What the search says of each marker in `bytes`, at every width the processor runs, beside
// what a search for each marker by itself says.
void expectAgrees(const QList<QByteArray>& markers, QByteArrayView bytes, const char* what)
{
    for (const VectorWidth width : VectorWidths::supported()) {
        const VectorWidths::Forced forced(width);
        MarkerSearch search(markers);
        search.lookThrough(bytes);
        bool all = true;
        for (qsizetype i = 0; i < markers.size(); ++i) {
            const bool held = bytes.contains(markers[i]);
            all = all && held;
            EXPECT_EQ(search.found(i), held) << what << ", marker " << markers[i].toStdString()
                                             << ", width " << VectorWidths::toString(width);
        }
        EXPECT_EQ(search.allFound(), all) << what;
    }
}

} // namespace

// Each marker found wherever it stands: at every place of bytes longer and shorter than the
// widest block, across each block's edge and into the last bytes, whole or missing its last
// byte, alone and among the others.
TEST(MarkerSearch, FindsEachMarkerWhereverItStands)
{
    const QList<QByteArray> markers = {"conversations_v", "hub_transcript",
                                       "cowork-remote-sessions", "cowork-local-sessions",
                                       "cowork-remote-sessions"};
    for (const qsizetype size : {qsizetype(0), qsizetype(10), qsizetype(40), qsizetype(150)}) {
        for (const QByteArray& marker : markers) {
            for (qsizetype at = 0; at + marker.size() <= size; ++at) {
                for (const bool whole : {true, false}) {
                    QByteArray bytes = filler(size, unsigned(at));
                    const QByteArray placed = whole ? marker : marker.chopped(1) + '#';
                    bytes.replace(at, placed.size(), placed);
                    expectAgrees(markers, bytes,
                                 qPrintable(QStringLiteral("%1 at %2 of %3")
                                                .arg(QString::fromUtf8(placed))
                                                .arg(at)
                                                .arg(size)));
                }
            }
        }
    }
}

TEST(MarkerSearch, SeveralAtOnceAndAcrossValues)
{
    const QList<QByteArray> markers = {"hub_transcript", "conversations_v", "x", "", "ab"};
    // Two markers in one block, the later found first; one overlapping another's end.
    QByteArray bytes = filler(300, 7);
    bytes.replace(100, 15, "conversations_v");
    bytes.replace(90, 14, "hub_transcript");
    bytes.replace(250, 3, "aab");
    expectAgrees(markers, bytes, "several");

    // A marker counts when one value holds it whole, never when it runs from one into the next.
    MarkerSearch search(markers);
    search.lookThrough("xx conversa");
    search.lookThrough("tions_v hub_transcript");
    EXPECT_TRUE(search.found(0));
    EXPECT_FALSE(search.found(1));
    EXPECT_TRUE(search.found(2));
    EXPECT_TRUE(search.found(3)) << "every text holds the empty marker";
    EXPECT_FALSE(search.found(4));
    EXPECT_FALSE(search.allFound());
    search.lookThrough("a conversations_v b");
    EXPECT_TRUE(search.found(1));
    search.lookThrough("cab");
    EXPECT_TRUE(search.allFound());
}
