#include "core/marks/Pins.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace purrlot;

namespace {

TrackedSession tracked(int n)
{
    TrackedSession t;
    t.session.providerID = QStringLiteral("claude-code");
    t.session.id = QStringLiteral("s%1").arg(n);
    return t;
}

// Slots a hand-edited pins.json may hold: ordinary places, the edges of the honoured range,
// places beyond it, negatives and the extremes of the integer.
qint64 anySlot(std::mt19937& random)
{
    static const qint64 odd[] = {0,
                                 499,
                                 500,
                                 501,
                                 -1,
                                 std::numeric_limits<qint64>::min(),
                                 std::numeric_limits<qint64>::max()};
    std::uniform_int_distribution<int> kind(0, 3);
    if (kind(random) == 0)
        return odd[std::uniform_int_distribution<std::size_t>(0, std::size(odd) - 1)(random)];
    return std::uniform_int_distribution<qint64>(0, 30)(random);
}

} // namespace

// Whatever the pins hold, every session lands exactly once, an honoured pin is kept by the
// first session that claims its slot, and the board never ends with a gap.
TEST(Arrange, NeverLosesOrDuplicatesASession)
{
    std::mt19937 random(20261214);
    for (int round = 0; round < 2000; ++round) {
        const int count = std::uniform_int_distribution<int>(0, 12)(random);
        std::vector<TrackedSession> sessions;
        for (int i = 0; i < count; ++i)
            sessions.push_back(tracked(i));

        Pins pins;
        const int pinCount = std::uniform_int_distribution<int>(0, 16)(random);
        for (int i = 0; i < pinCount; ++i) {
            // Some pins name sessions that are not on the board.
            const int who = std::uniform_int_distribution<int>(0, count + 3)(random);
            const Session session = tracked(who).session;
            if (std::bernoulli_distribution(0.5)(random))
                pins.pin(session, anySlot(random));
            else
                pins.slots.insert(Pins::key(session), anySlot(random));
        }

        const auto board = arrange(sessions, pins);
        SCOPED_TRACE(round);

        QSet<QString> seen;
        QSet<qint64> claimed;
        for (std::size_t slot = 0; slot < board.size(); ++slot) {
            if (!board[slot])
                continue;
            EXPECT_FALSE(seen.contains(board[slot]->id())) << board[slot]->id().toStdString();
            seen.insert(board[slot]->id());
        }
        EXPECT_EQ(seen.size(), count);
        ASSERT_GE(board.size(), std::size_t(count));
        if (!board.empty()) {
            EXPECT_TRUE(board.back().has_value());
        }
        // The first session pinned to an honoured slot sits there.
        for (const TrackedSession& t : sessions) {
            const std::optional<qint64> slot = pins.slot(t.session);
            if (!slot || *slot < 0 || *slot >= 500 || claimed.contains(*slot))
                continue;
            claimed.insert(*slot);
            ASSERT_LT(std::size_t(*slot), board.size());
            ASSERT_TRUE(board[*slot].has_value());
            EXPECT_EQ(board[*slot]->id(), t.id());
        }
    }
}

// Pinning never leaves two pins at or after the new one on the same slot, and a pin pushed
// past the largest slot does not wrap around to the front of the board. Pins pushed into the
// largest slot pile up there; that slot is never honoured, so they flow like unpinned ones.
TEST(Arrange, PinKeepsLaterPinsDistinctAndNeverWraps)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Pins pins;
        for (int i = 0; i < 8; ++i)
            pins.slots.insert(Pins::key(tracked(i).session), anySlot(random));
        const qint64 target = anySlot(random);
        const Session who = tracked(std::uniform_int_distribution<int>(0, 9)(random)).session;
        const Pins before = pins;
        pins.pin(who, target);
        SCOPED_TRACE(round);
        EXPECT_EQ(pins.slot(who), target);
        QSet<qint64> atOrAfter;
        for (auto it = pins.slots.cbegin(); it != pins.slots.cend(); ++it) {
            if (it.value() < target)
                continue;
            if (it.value() != std::numeric_limits<qint64>::max()) {
                EXPECT_FALSE(atOrAfter.contains(it.value())) << it.value();
            }
            atOrAfter.insert(it.value());
            // A pushed pin only ever moves on, never back.
            if (it.key() != Pins::key(who)) {
                EXPECT_GE(it.value(), before.slots.value(it.key()));
            }
        }
    }
}
