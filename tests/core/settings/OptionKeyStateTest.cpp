/*
 * Checks how the held state of the Option key, Qt's Alt, follows key events and is announced.
 * setHeld() emits heldChanged only when the value differs, and keyEvent() works out the new state
 * from the key, its direction and its modifiers.
 */
#include "core/settings/OptionKeyState.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

TEST(OptionKeyState, TellsOnlyRealChanges)
{
    // The state starts as held, so setting it to true tells nothing, and of the two releases only
    // the first is told.
    OptionKeyState option(true);
    std::vector<bool> told;
    QObject::connect(&option, &OptionKeyState::heldChanged,
                     [&](bool held) { told.push_back(held); });
    option.setHeld(true);
    EXPECT_TRUE(told.empty());
    option.setHeld(false);
    option.setHeld(false);
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(option.held());
}

TEST(OptionKeyState, KeyEvents)
{
    // For Alt itself, pressed decides: a release still carrying AltModifier ends as not held. For
    // other keys pressed is ignored, so a release of Shift with AltModifier ends as held.
    struct Row {
        bool before;
        bool pressed;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool after;
    } rows[] = {
        // Alt's own events decide whatever modifiers they carry.
        {false, true, Qt::Key_Alt, Qt::NoModifier, true},
        {false, true, Qt::Key_Alt, Qt::AltModifier, true},
        {true, false, Qt::Key_Alt, Qt::AltModifier, false},
        {true, false, Qt::Key_Alt, Qt::NoModifier, false},
        // Other keys carry the state: a release of Alt missed while elsewhere is caught up.
        {true, true, Qt::Key_A, Qt::NoModifier, false},
        {false, true, Qt::Key_A, Qt::AltModifier, true},
        {false, false, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier, true},
        {false, true, Qt::Key_Control, Qt::ControlModifier, false},
    };
    for (const Row& row : rows) {
        OptionKeyState option(row.before);
        option.keyEvent(row.pressed, row.key, row.modifiers);
        EXPECT_EQ(option.held(), row.after) << row.key << ' ' << row.pressed;
    }
}

} // namespace
} // namespace purrlot
