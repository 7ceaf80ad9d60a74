#include "core/base/KeyNames.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(KeyNames, MacKeysReadAsThisDesktopsKeys)
{
    struct Row {
        const char* mac;
        const char* desktop;
    } rows[] = {
        {" (⇧⌘. to show)", " (Ctrl+Shift+. to show)"},
        {"⌃⌥⌘F", "Ctrl+Alt+Super+F"},
        {"Settings… ⌘,", "Settings… Ctrl+,"},
        {"hold ⌥ to see more", "hold Alt to see more"},
        {"Quit Purrlot on this Mac", "Quit Purrlot on this computer"},
        {"no keys here", "no keys here"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KeyNames::forDesktop(QString::fromUtf8(row.mac)), QString::fromUtf8(row.desktop))
            << row.mac;
}
