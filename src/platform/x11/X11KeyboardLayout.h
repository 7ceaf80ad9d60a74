#pragma once

#include "core/system/KeyboardLayout.h"

#include <cstdint>
#include <vector>

namespace purrlot {

// The keyboard's layout as the X server maps key codes to symbols, asked afresh for each key
// (a layout switched meanwhile is followed), on Qt's own connection.
class X11KeyboardLayout final : public KeyboardLayout {
public:
    QString unshifted(std::uint32_t keyCode, std::uint32_t written) const override;

    // The unshifted symbol among one key's symbols, as the server lists them: two per group
    // (plain, then shifted) for the first two groups. Picks the group that holds `written`,
    // else the first; 0 when there is none.
    static std::uint32_t unshiftedSymbol(const std::vector<std::uint32_t>& symbols,
                                         std::uint32_t written);
    // The character of a key symbol; empty for symbols that write none.
    static QString text(std::uint32_t symbol);
};

} // namespace purrlot
