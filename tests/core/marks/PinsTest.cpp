/*
 * Tests pins, which tie a session key to a slot number, and arrange(), which turns sessions and
 * pins into a board with gaps. Pinning pushes a run of occupied slots down until a gap takes up
 * the move. Arranging then gives pinned sessions their places and lets the others fill the free
 * ones in their given order. Slots may be stored that the board cannot honour; those sessions flow
 * like unpinned ones. Saving and loading must keep whole 64-bit numbers exactly.
 */
#include "core/marks/Pins.h"

#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <limits>

using namespace purrlot;

namespace {

constexpr qint64 maxSlot = std::numeric_limits<qint64>::max();

// Pins of claude-code sessions named by their ids.
Pins pinsOf(std::initializer_list<std::pair<const char*, qint64>> entries)
{
    // Slots are inserted directly rather than through pin(), so a row can start with duplicates
    // that pin() would have pushed apart.
    Pins pins;
    for (const auto& [id, slot] : entries)
        pins.slots.insert(Pins::key(test::session(id)), slot);
    return pins;
}

// The order of the ids matters: it is the order in which arrange() fills free places and settles
// two claims to one slot.
std::vector<TrackedSession> tracked(const QStringList& ids)
{
    std::vector<TrackedSession> result;
    for (const QString& id : ids) {
        TrackedSession t;
        t.session = test::session(id);
        result.push_back(t);
    }
    return result;
}

// The board as session ids, "-" for a gap.
QStringList idsOf(const std::vector<std::optional<TrackedSession>>& board)
{
    QStringList ids;
    for (const std::optional<TrackedSession>& place : board)
        ids.append(place ? place->id() : QStringLiteral("-"));
    return ids;
}

} // namespace

TEST(Pins, KeyIsProviderAndSessionId)
{
    Session s = test::session("x");
    // The provider is part of the key, so two providers can use the same session id without
    // sharing a pin.
    EXPECT_EQ(Pins::key(s), QStringLiteral("claude-code:x"));
    s.providerID = QStringLiteral("claude-chat");
    EXPECT_EQ(Pins::key(s), QStringLiteral("claude-chat:x"));
}

TEST(Pins, PinPushesTheRunAtItsSlotDownToTheFirstGap)
{
    // Each row pins x at the target. With a at 2, b at 3 and c at 5, x takes 2, a moves to 3 and b
    // to 4; slot 4 was free, so c stays. When a slot holds two pins, as b and c do at 2, they are
    // spread over 3 and 4 in key order.
    struct Row {
        const char* what;
        Pins before;
        qint64 target;
        Pins after;
    } rows[] = {
        {"collision cascades until a gap", pinsOf({{"a", 2}, {"b", 3}, {"c", 5}}), 2,
         pinsOf({{"x", 2}, {"a", 3}, {"b", 4}, {"c", 5}})},
        {"a long run moves as a whole", pinsOf({{"a", 2}, {"b", 3}, {"c", 4}}), 2,
         pinsOf({{"x", 2}, {"a", 3}, {"b", 4}, {"c", 5}})},
        {"duplicates at the slot line up in key order", pinsOf({{"a", 0}, {"c", 2}, {"b", 2}}), 2,
         pinsOf({{"a", 0}, {"x", 2}, {"b", 3}, {"c", 4}})},
        {"nothing collides: nothing else moves", pinsOf({{"a", 1}, {"b", 5}}), 3,
         pinsOf({{"a", 1}, {"x", 3}, {"b", 5}})},
        {"duplicates below the slot stay", pinsOf({{"a", 1}, {"b", 1}, {"c", 4}}), 3,
         pinsOf({{"a", 1}, {"b", 1}, {"x", 3}, {"c", 4}})},
        {"a pinned session moves and frees its old slot", pinsOf({{"x", 1}, {"a", 2}}), 4,
         pinsOf({{"a", 2}, {"x", 4}})},
        {"moving onto the next pin pushes it", pinsOf({{"x", 1}, {"a", 2}}), 2,
         pinsOf({{"x", 2}, {"a", 3}})},
        {"negative slots follow the same rule", pinsOf({{"a", -5}, {"b", -4}}), -5,
         pinsOf({{"x", -5}, {"a", -4}, {"b", -3}})},
        {"no room past the largest slot: the pins share it",
         pinsOf({{"a", maxSlot - 1}, {"b", maxSlot}}), maxSlot - 1,
         pinsOf({{"x", maxSlot - 1}, {"a", maxSlot}, {"b", maxSlot}})},
        {"pinning at the largest slot", pinsOf({{"a", maxSlot}, {"b", 0}}), maxSlot,
         pinsOf({{"b", 0}, {"x", maxSlot}, {"a", maxSlot}})},
    };
    for (Row& row : rows) {
        // Pins at the largest slot cannot move further without overflow. Pinning x at the slot
        // before it pushes a onto the last slot, where b already is, and both remain there.
        row.before.pin(test::session("x"), row.target);
        EXPECT_EQ(row.before, row.after) << row.what;
    }
}

TEST(Pins, LookUpUnpinAndRemoveAll)
{
    Pins pins = pinsOf({{"a", 3}, {"b", 500}, {"c", -1}});
    EXPECT_FALSE(pins.isEmpty());
    EXPECT_EQ(pins.slot(test::session("a")), 3);
    EXPECT_EQ(pins.slot(test::session("b")),
              500); // stored as given, though no board place honours it
    EXPECT_TRUE(pins.isPinned(test::session("c")));
    EXPECT_EQ(pins.slot(test::session("z")), std::nullopt);
    EXPECT_FALSE(pins.isPinned(test::session("z")));

    // Unpinning a session that has no pin must leave the others alone, so the whole state is
    // compared with a copy.
    const Pins before = pins;
    pins.unpin(test::session("z"));
    EXPECT_EQ(pins, before);
    pins.unpin(test::session("a"));
    EXPECT_EQ(pins, pinsOf({{"b", 500}, {"c", -1}}));

    pins.removeAll();
    EXPECT_TRUE(pins.isEmpty());
}

TEST(Pins, ArrangePlacesPinnedSessionsAndFlowsTheRest)
{
    // In the row where a and b both claim slot 2, b comes first in the session list and gets it.
    // Then a flows into place 0 and c into place 1, giving a, c, b. A gap appears only when the
    // unpinned sessions run out before a pinned place.
    struct Row {
        const char* what;
        QStringList sessions;
        Pins pins;
        QStringList board;
    } rows[] = {
        {"no sessions", {}, pinsOf({{"a", 3}}), {}},
        {"no pins", {"a", "b", "c"}, {}, {"a", "b", "c"}},
        {"a lone far pin", {"a"}, pinsOf({{"a", 3}}), {"-", "-", "-", "a"}},
        {"gap after the unpinned", {"b", "a", "c"}, pinsOf({{"a", 3}}), {"b", "c", "-", "a"}},
        {"pin within the flow", {"b", "c", "a"}, pinsOf({{"a", 0}}), {"a", "b", "c"}},
        {"first claimant wins, the other flows in its place",
         {"b", "a", "c"},
         pinsOf({{"a", 2}, {"b", 2}}),
         {"a", "c", "b"}},
        {"slots 500 and below 0 count as unpinned",
         {"a", "b", "c"},
         pinsOf({{"a", 500}, {"b", -1}, {"c", 1}}),
         {"a", "c", "b"}},
        {"pins of absent sessions make no gaps", {"a", "b"}, pinsOf({{"z", 7}}), {"a", "b"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(idsOf(arrange(tracked(row.sessions), row.pins)), row.board) << row.what;
}

TEST(Pins, ArrangeHonoursTheLastPlaceAndBoardsLongerThanThePlaces)
{
    // Slot 499 is the last one honoured. With b there and a at the front, the board has 500 places
    // and 500 - 2 = 498 gaps.
    const QStringList far = idsOf(arrange(tracked({"a", "b"}), pinsOf({{"b", 499}})));
    ASSERT_EQ(far.size(), 500);
    EXPECT_EQ(far.first(), QStringLiteral("a"));
    EXPECT_EQ(far.last(), QStringLiteral("b"));
    EXPECT_EQ(far.count(QStringLiteral("-")), 498);

    QStringList many;
    for (int i = 0; i < 600; ++i)
        many.append(QString::number(i));
    // Sessions 0 to 498 fill the places before the pin, so session 499 lands just after it at
    // place 500 and 598 ends the board. The board grows past 500 places without losing a session.
    const QStringList board = idsOf(arrange(tracked(many), pinsOf({{"599", 499}})));
    ASSERT_EQ(board.size(), 600);
    EXPECT_EQ(board[499], QStringLiteral("599"));
    EXPECT_EQ(board[500], QStringLiteral("499"));
    EXPECT_EQ(board.last(), QStringLiteral("598"));
    EXPECT_EQ(board.count(QStringLiteral("-")), 0);
}

TEST(Pins, ArrangeKeepsTheWholeTrackedSession)
{
    std::vector<TrackedSession> sessions = tracked({"a"});
    // Values other than the defaults are set so that the comparison below would notice if
    // arrange() rebuilt the entry from its session alone.
    sessions[0].state = TriageState::blocked;
    sessions[0].reason = QStringLiteral("permission");
    const auto board = arrange(sessions, pinsOf({{"a", 1}}));
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0], std::nullopt);
    EXPECT_EQ(board[1], sessions[0]);
}

TEST(Pins, SavesWholeNumbersAndLoadsThemBack)
{
    test::TempHome home;
    // The largest 64-bit value is above 2^53, where a double can no longer hold every whole
    // number, so a detour through floating point would change it.
    const Pins pins = pinsOf({{"a/b", 0}, {"c", -3}, {"d", maxSlot}});
    ASSERT_TRUE(pins.save(home.paths()));
    const QByteArray bytes = home.read(home.paths().storeFile(QStringLiteral("pins.json")));
    EXPECT_TRUE(bytes.contains(R"("claude-code:a\/b":0)")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"("claude-code:d":9223372036854775807)")) << bytes.constData();
    EXPECT_EQ(Pins::load(home.paths()), pins);

    home.write(QStringLiteral(".local/share/Purrlot/pins.json"), R"({"claude-code:x":2})");
    EXPECT_EQ(Pins::load(home.paths()), pinsOf({{"x", 2}}));
}

TEST(Pins, AMissingOrBadFileLoadsNoPins)
{
    test::TempHome home;
    EXPECT_TRUE(Pins::load(home.paths()).isEmpty());
    // Slots must be whole numbers that fit the type: 1.5 has a fraction and 1e30 is too large. In
    // the fourth case the good pin a is dropped along with b.
    const QByteArray bad[] = {
        R"([["claude-code:x",1]])",
        R"({"claude-code:x":"1"})",
        R"({"claude-code:x":1.5})",
        R"({"a":1,"b":true})",
        R"({"a":1e30})",
        R"({"a":null})",
        R"({"a":1)",
        "",
    };
    for (const QByteArray& bytes : bad) {
        home.write(QStringLiteral(".local/share/Purrlot/pins.json"), bytes);
        EXPECT_TRUE(Pins::load(home.paths()).isEmpty()) << bytes.constData();
    }
}

TEST(Pins, AFailedWriteReportsFalseAndTheNextSaveWritesThePins)
{
    test::TempHome home;
    const QString blocker = home.write(QStringLiteral(".local/share/Purrlot"), "in the way");
    const Pins pins = pinsOf({{"a", 1}});
    EXPECT_FALSE(pins.save(home.paths()));

    ASSERT_TRUE(QFile::remove(blocker));
    // The pins themselves did not change in between, so a save after a failure must write even
    // without a new edit.
    ASSERT_TRUE(pins.save(home.paths()));
    EXPECT_EQ(Pins::load(home.paths()), pins);
}
