/*
 * Finds the character a key gives without Shift, from the server's core keyboard map. unshifted()
 * fetches the key's symbols, unshiftedSymbol() picks one from the group that holds the written
 * symbol, and text() turns it into a string, empty when there is no character for it. Each call
 * asks the server again, so a changed map is seen by the next one.
 */
#include "platform/x11/X11KeyboardLayout.h"

#include "platform/x11/X11Window.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace purrlot {

std::uint32_t X11KeyboardLayout::unshiftedSymbol(const std::vector<std::uint32_t>& symbols,
                                                 std::uint32_t written)
{
    // The core map lists group 1 plain and shifted, then group 2 plain and shifted; what
    // follows are further levels, not further unshifted symbols.
    for (std::size_t group = 0; group < 2 && 2 * group < symbols.size(); ++group) {
        // With symbols {0x71, 0x51, 0x61, 0x41} and 0x41 written, group 0 has no match; group 1
        // matches at index 3, so 0x61 at index 2 is returned.
        const std::size_t plain = 2 * group;
        const bool here = symbols[plain] == written ||
                          (plain + 1 < symbols.size() && symbols[plain + 1] == written);
        if (here && symbols[plain] != 0)
            return symbols[plain];
    }
    return symbols.empty() ? 0 : symbols.front();
}

QString X11KeyboardLayout::text(std::uint32_t symbol)
{
    // Latin-1 symbols are their own characters; Unicode ones carry theirs above 0x01000000.
    char32_t character = 0;
    if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff))
        character = symbol;
    else if (symbol >= 0x01000100 && symbol <= 0x0110ffff)
        character = symbol - 0x01000000;
    // Surrogate values are halves of UTF-16 pairs, not characters.
    if (character == 0 || (character >= 0xd800 && character <= 0xdfff))
        return {};
    return QString::fromUcs4(&character, 1);
}

QString X11KeyboardLayout::unshifted(std::uint32_t keyCode, std::uint32_t written) const
{
    xcb_connection_t* c = X11Window::connection();
    if (!c || keyCode < 8 || keyCode > 255)
        return {};
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The server answers a key code below its minimum with an error instead of a map.
    if (keyCode < setup->min_keycode || keyCode > setup->max_keycode)
        return {};
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, xcb_keycode_t(keyCode), 1), nullptr);
    if (!reply)
        return {};
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    const std::vector<std::uint32_t> symbols(syms, syms + std::max(0, length));
    std::free(reply);
    return text(unshiftedSymbol(symbols, written));
}

} // namespace purrlot
