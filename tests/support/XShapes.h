#pragma once

// A window's shapes as the X server holds them: where it shows its pixels and where it takes the
// mouse, in the window's own pixels.
#include <QRect>
#include <cstdlib>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace purrlot::test {

struct WindowShapes {
    std::vector<QRect> shown; // the bounding shape, banded as the server keeps it
    std::vector<QRect> input;

    static QRect extents(const std::vector<QRect>& rects)
    {
        QRect all;
        for (const QRect& rect : rects)
            all |= rect;
        return all;
    }
};

// Both shapes in one round trip; none when the window or the display cannot be read.
inline WindowShapes windowShapes(unsigned long window)
{
    WindowShapes shapes;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        const auto id = xcb_window_t(window);
        const xcb_shape_get_rectangles_cookie_t asked[] = {
            xcb_shape_get_rectangles(c, id, XCB_SHAPE_SK_BOUNDING),
            xcb_shape_get_rectangles(c, id, XCB_SHAPE_SK_INPUT)};
        std::vector<QRect>* into[] = {&shapes.shown, &shapes.input};
        for (int i = 0; i < 2; ++i) {
            xcb_shape_get_rectangles_reply_t* reply =
                xcb_shape_get_rectangles_reply(c, asked[i], nullptr);
            if (!reply)
                continue;
            const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
            for (int r = 0; r < xcb_shape_get_rectangles_rectangles_length(reply); ++r)
                into[i]->emplace_back(rects[r].x, rects[r].y, rects[r].width, rects[r].height);
            std::free(reply);
        }
    }
    xcb_disconnect(c);
    return shapes;
}

} // namespace purrlot::test
