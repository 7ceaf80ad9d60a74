#include "platform/x11/X11KeptPixels.h"

#include "platform/x11/X11Window.h"

#include <QImage>
#include <QObject>
#include <QSysInfo>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <xcb/xcb.h>

namespace purrlot::X11KeptPixels {

namespace {

struct Kept {
    xcb_pixmap_t pixmap = XCB_NONE;
    xcb_gcontext_t gc = XCB_NONE;
    std::uint8_t depth = 0;
    QSize size;
};

std::map<xcb_window_t, Kept>& kept()
{
    static std::map<xcb_window_t, Kept> windows;
    return windows;
}

void forget(xcb_window_t window)
{
    const auto found = kept().find(window);
    if (found == kept().end())
        return;
    if (xcb_connection_t* c = X11Window::connection()) {
        xcb_free_gc(c, found->second.gc);
        xcb_free_pixmap(c, found->second.pixmap);
        xcb_flush(c);
    }
    kept().erase(found);
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

bool keep(QWindow* window)
{
    xcb_connection_t* c = X11Window::connection();
    if (!c || !window)
        return false;
    // Qt's 32-bit pixels are the server's only when it takes them in the same byte order.
    const bool lsbFirst = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (lsbFirst != (QSysInfo::ByteOrder == QSysInfo::LittleEndian))
        return false;
    const xcb_window_t id = xcb_window_t(window->winId());
    if (kept().count(id))
        return true;
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    if (!geometry || !attributes || (geometry->depth != 24 && geometry->depth != 32) ||
        geometry->width == 0 || geometry->height == 0)
        return false;

    Kept k;
    k.depth = geometry->depth;
    k.size = QSize(geometry->width, geometry->height);
    k.pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, k.depth, k.pixmap, id, geometry->width, geometry->height);
    k.gc = xcb_generate_id(c);
    const std::uint32_t clear = 0;
    xcb_create_gc(c, k.gc, k.pixmap, XCB_GC_FOREGROUND, &clear);
    const xcb_rectangle_t all{0, 0, geometry->width, geometry->height};
    xcb_poly_fill_rectangle(c, k.pixmap, k.gc, 1, &all);
    const std::uint32_t background = k.pixmap;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &background);
    const std::uint32_t events = attributes->your_event_mask & ~XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &events);
    xcb_flush(c);
    kept().emplace(id, k);
    QObject::connect(window, &QObject::destroyed, [id] { forget(id); });
    return true;
}

bool put(QWindow* window, const QImage& image, QPoint at)
{
    xcb_connection_t* c = X11Window::connection();
    if (!c || !window)
        return false;
    const xcb_window_t id = xcb_window_t(window->winId());
    const auto found = kept().find(id);
    if (found == kept().end())
        return false;
    const Kept& k = found->second;
    const QRect target = QRect(at, image.size()) & QRect(QPoint(0, 0), k.size);
    if (target.isEmpty())
        return true;
    // Rows of exactly the target's width, as the request carries them.
    QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
                        ? image
                        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (target.size() != image.size())
        pixels = pixels.copy(QRect(target.topLeft() - at, target.size()));
    const std::uint32_t rowBytes = std::uint32_t(target.width()) * 4;
    // The request's own 24 bytes come off the longest request the server takes.
    const std::uint64_t longest = std::uint64_t(xcb_get_maximum_request_length(c)) * 4;
    const int rowsAtOnce = int(
        std::clamp<std::uint64_t>((longest - 24) / rowBytes, 1, std::uint64_t(target.height())));
    for (int top = 0; top < target.height(); top += rowsAtOnce) {
        const int rows = std::min(rowsAtOnce, target.height() - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, k.pixmap, k.gc, std::uint16_t(target.width()),
                      std::uint16_t(rows), std::int16_t(target.x()), std::int16_t(target.y() + top),
                      0, k.depth, rowBytes * std::uint32_t(rows), pixels.constScanLine(top));
    }
    xcb_clear_area(c, 0, id, std::int16_t(target.x()), std::int16_t(target.y()),
                   std::uint16_t(target.width()), std::uint16_t(target.height()));
    xcb_flush(c);
    return true;
}

} // namespace purrlot::X11KeptPixels
