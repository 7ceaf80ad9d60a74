/*
 * Feeds interface texts written for a Mac through KeyNames::forDesktop and compares each result
 * with the wording a desktop with Ctrl, Alt and Super keys should show.
 */
#include "core/base/KeyNames.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(KeyNames, MacKeysReadAsThisDesktopsKeys)
{
    // ⌘ becomes Ctrl unless ⌃ stands beside it and already takes Ctrl; then ⌘ becomes Super: ⌘R
    // gives Ctrl+R, but ⌃⌘T gives Ctrl+Super+T. Ctrl comes first in the result, so ⇧⌘. turns into
    // Ctrl+Shift+. with the order swapped. Names change only as whole words, which is why Docker
    // and FinderSync stay.
    struct Row {
        const char* mac;
        const char* desktop;
    } rows[] = {
        {" (⇧⌘. to show)", " (Ctrl+Shift+. to show)"},
        {"⌃⌥⌘F", "Ctrl+Alt+Super+F"},
        {"Settings… ⌘,", "Settings… Ctrl+,"},
        {"hold ⌥ to see more", "hold Alt to see more"},
        {"Quit Purrlot on this Mac", "Quit Purrlot on this computer"},
        {"read right here on your Mac — nothing", "read right here on your computer — nothing"},
        {"Menu bar only", "Tray only"},
        {"Board and menu bar", "Board and tray"},
        {"hold ⌥ in the menu bar menu", "hold Alt in the tray menu"},
        {"No board and no Dock icon", "No board and no taskbar icon"},
        {"minimised. macOS will ask you to allow", "minimised. The system will ask you to allow"},
        {"macOS didn't let us change that: ", "The system didn't let us change that: "},
        {"what macOS says", "what the system says"},
        {"Machines, Macintosh, Docker and macOSX stay",
         "Machines, Macintosh, Docker and macOSX stay"},
        {"Show in Finder ⌘R", "Show in File Manager Ctrl+R"},
        {"reveal it in the Finder.", "reveal it in the File Manager."},
        {"Finders and FinderSync stay", "Finders and FinderSync stay"},
        // Nothing asks for Accessibility access on this desktop: the sentence is left out.
        {"a window you've minimised. macOS will ask you to allow Accessibility access.",
         "a window you've minimised."},
        {"macOS will ask you to allow Accessibility access. Then it works.", "Then it works."},
        {"Keep Above Other Windows ⌃⌘T", "Keep Above Other Windows Ctrl+Super+T"},
        {"no keys here", "no keys here"},
        {"", ""},
    };
    // A mismatch doesn't stop the loop; the Mac text is printed to tell which row failed.
    for (const Row& row : rows)
        EXPECT_EQ(KeyNames::forDesktop(QString::fromUtf8(row.mac)), QString::fromUtf8(row.desktop))
            << row.mac;
}
