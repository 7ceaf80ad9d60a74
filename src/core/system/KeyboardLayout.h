#pragma once

#include <QString>
#include <cstdint>

namespace purrlot {

// What the keys of the user's keyboard write under its current layout.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The character the key `keyCode` (the display server's code) writes with no modifier
    // held, in the layout group where it wrote `written` (the server's symbol, as a key press
    // reports it): "." for the period key whether Shift made ">" or ":" of it. Empty when the
    // key writes no character or the server does not say.
    virtual QString unshifted(std::uint32_t keyCode, std::uint32_t written) const = 0;
};

} // namespace purrlot
