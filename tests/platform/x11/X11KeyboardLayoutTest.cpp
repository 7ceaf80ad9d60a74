// The unshifted character of a key, found in the server's key map as the layout lists it.
#include "platform/x11/X11KeyboardLayout.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(X11KeyboardLayout, TheUnshiftedSymbolComesFromTheGroupThatWroteTheKey)
{
    const std::uint32_t period = 0x2e, colon = 0x3a, greater = 0x3e, cyrillicYu = 0x6c0;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> symbols;
        std::uint32_t written;
        std::uint32_t expected;
    };
    // Symbols come in pairs, unshifted then shifted, one pair to a group. In "second group" the
    // written greater is at index 3, so period at index 2 is expected, not cyrillicYu at index 0.
    // A written symbol found nowhere falls back to the first entry.
    const std::vector<Case> cases = {
        {"US period", {period, greater, period, greater}, greater, period},
        {"German period", {period, colon, period, colon}, colon, period},
        {"second group", {cyrillicYu, 0x6e0, period, greater}, greater, period},
        {"written unknown", {period, colon}, 0x41, period},
        {"no symbols", {}, colon, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(X11KeyboardLayout::unshiftedSymbol(c.symbols, c.written), c.expected);
    }
    EXPECT_EQ(X11KeyboardLayout::text(period), QStringLiteral("."));
    EXPECT_EQ(X11KeyboardLayout::text(0xe9), QStringLiteral("é"));
    // Keysyms of this form carry the code point in their low 24 bits, here U+20AC; 0xe9 above is
    // Latin-1 and equals its own.
    EXPECT_EQ(X11KeyboardLayout::text(0x010020ac), QStringLiteral("€"));
    EXPECT_EQ(X11KeyboardLayout::text(0xff0d), QString()); // Return writes no character
}
