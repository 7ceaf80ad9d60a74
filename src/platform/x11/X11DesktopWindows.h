#pragma once

#include "core/system/DesktopWindows.h"

#include <cstdint>
#include <vector>

namespace purrlot {

// Other programs' windows from the window manager's EWMH hints on the connection Qt already
// has: _NET_CLIENT_LIST_STACKING, each window's place on the root window widened by its
// _NET_FRAME_EXTENTS, its type, state and desktop; the program's own are those whose
// _NET_WM_PID is this process. Off X11 the list is empty. Main thread only.
class X11DesktopWindows final : public DesktopWindows {
public:
    std::vector<Window> stacking() const override;

private:
    // The windows the last list named.
    mutable std::vector<std::uint32_t> m_listed;
};

} // namespace purrlot
