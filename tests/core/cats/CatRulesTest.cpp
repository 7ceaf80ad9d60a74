/*
 * Pins the fixed rules for cat sizes, click actions and held modifier keys, using tables of inputs
 * and expected results. The functions under test are called with plain values and keep no state
 * between rows, so rows can be added or reordered freely.
 */
#include "core/cats/CatClickAction.h"
#include "core/cats/CatClickModifier.h"
#include "core/cats/CatSize.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(CatSize, ScaleAndPace)
{
    struct Row {
        CatSize size;
        double scale;
        double pace;
    };
    const Row rows[] = {
        {CatSize::small, 0.75, 0.866}, {CatSize::medium, 1.0, 1.0}, {CatSize::large, 1.35, 1.162}};
    for (const Row& r : rows) {
        SCOPED_TRACE(toString(r.size).toStdString());
        EXPECT_EQ(CatSizes::scale(r.size), r.scale);
        EXPECT_NEAR(CatSizes::pace(r.size), r.pace, 0.0005);
        // The pace is the square root of the scale, so a larger cat speeds up less than it grows:
        // for 1.35 it is about 1.162. The table holds rounded figures, hence the tolerance above,
        // while this check is tight.
        EXPECT_DOUBLE_EQ(CatSizes::pace(r.size) * CatSizes::pace(r.size), r.scale);
    }
}

TEST(CatClickAction, EffectsMinutesAndLogDescriptions)
{
    using A = CatClickAction;
    using E = CatClickActions::Effect;
    struct Row {
        A action;
        E effect;
        std::optional<int> minutes;
        const char* log;
    };
    const Row rows[] = {
        {A::sendHome, E::sendHome(), std::nullopt, "send home"},
        {A::snooze1, E::snooze(1), 1, "snooze 1 min"},
        {A::snooze2, E::snooze(2), 2, "snooze 2 min"},
        {A::snooze5, E::snooze(5), 5, "snooze 5 min"},
        {A::snooze10, E::snooze(10), 10, "snooze 10 min"},
        {A::stopNagging, E::stopNagging(), std::nullopt, "Doz Ava off for its tile"},
    };
    // An action added to allCases without a row here stops the test at once, before the loop could
    // pass with that action unchecked.
    ASSERT_EQ(std::size(rows), CatClickActions::allCases.size());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.log);
        EXPECT_EQ(CatClickActions::effect(r.action), r.effect);
        EXPECT_EQ(CatClickActions::snoozeMinutes(r.action), r.minutes);
        EXPECT_EQ(CatClickActions::logDescription(r.action), QString::fromLatin1(r.log));
    }
    EXPECT_EQ(CatClickActions::snoozeLengths, (std::array{1, 2, 5, 10}));
}

TEST(CatClickModifier, HeldKeys)
{
    using M = CatClickModifier;
    struct Row {
        bool command, option, control;
        std::optional<M> held;
    };
    // The rows cover the eight combinations of three keys. Control cancels whatever else is held,
    // and command wins when option is held with it.
    const Row rows[] = {
        {false, false, false, std::nullopt}, {true, false, false, M::command},
        {false, true, false, M::option},     {true, true, false, M::command},
        {true, false, true, std::nullopt},   {false, true, true, std::nullopt},
        {true, true, true, std::nullopt},    {false, false, true, std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CatClickModifiers::held(r.command, r.option, r.control), r.held)
            << r.command << r.option << r.control;
    }
}
