#include "platform/x11/X11KeptPixels.h"

#include "platform/x11/X11Window.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QSysInfo>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace purrlot::X11KeptPixels {

namespace {

struct Kept {
    xcb_pixmap_t pixmap = XCB_NONE;
    xcb_gcontext_t gc = XCB_NONE;
    std::uint8_t depth = 0;
    QSize size;
    // When the server shares the pixmap's memory with us, its rows of width * 4 bytes: a
    // frame is written there and only the request to show it crosses the connection.
    xcb_shm_seg_t segment = XCB_NONE;
    uchar* shared = nullptr;
    std::size_t sharedBytes = 0;
    QImage pixels; // over `shared`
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
    const Kept& k = found->second;
    if (xcb_connection_t* c = X11Window::connection()) {
        if (k.gc != XCB_NONE)
            xcb_free_gc(c, k.gc);
        xcb_free_pixmap(c, k.pixmap);
        if (k.segment != XCB_NONE)
            xcb_shm_detach(c, k.segment);
        xcb_flush(c);
    }
    const auto [shared, bytes] = std::pair(k.shared, k.sharedBytes);
    kept().erase(found);
    if (shared)
        munmap(shared, bytes);
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The server lets a pixmap live in memory we hand it as a file descriptor (MIT-SHM 1.2), and
// lays it out as Qt's 32-bit images are: whole 32-bit pixels, rows unpadded.
bool sharesPixmaps(xcb_connection_t* c, std::uint8_t depth)
{
    // Descriptors pass only over a local socket; a remote display would lose the connection.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address), &length) !=
            0 ||
        address.ss_family != AF_UNIX)
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    const Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr), &std::free);
    if (!version || !version->shared_pixmaps ||
        version->pixmap_format != XCB_IMAGE_FORMAT_Z_PIXMAP ||
        (version->major_version == 1 && version->minor_version < 2))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    return false;
}

// A pixmap of the window's size whose memory both sides see; false leaves `k` as it was.
bool sharePixmap(xcb_connection_t* c, xcb_window_t window, Kept& k)
{
    if (!sharesPixmaps(c, k.depth))
        return false;
    const std::size_t bytes = std::size_t(k.size.width()) * 4 * std::size_t(k.size.height());
    const int fd = memfd_create("purrlot-kept-pixels", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, off_t(bytes)) == 0)
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    // The connection sends the descriptor and closes it.
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    if (const Reply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 0)), &std::free);
        error) {
        munmap(memory, bytes);
        return false;
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (const Reply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_create_pixmap_checked(
                                     c, pixmap, window, std::uint16_t(k.size.width()),
                                     std::uint16_t(k.size.height()), k.depth, segment, 0)),
            &std::free);
        error) {
        xcb_shm_detach(c, segment);
        munmap(memory, bytes);
        return false;
    }
    // A fresh descriptor's pages read as zero: transparent from the start.
    k.pixmap = pixmap;
    k.segment = segment;
    k.shared = static_cast<uchar*>(memory);
    k.sharedBytes = bytes;
    return true;
}

// Rows of exactly the image's width, as the request carries them.
void putThroughSocket(xcb_connection_t* c, const Kept& k, const QImage& pixels, QPoint at)
{
    const std::uint32_t rowBytes = std::uint32_t(pixels.width()) * 4;
    // The request's own 24 bytes come off the longest request the server takes.
    const std::uint64_t longest = std::uint64_t(xcb_get_maximum_request_length(c)) * 4;
    const int rowsAtOnce = int(
        std::clamp<std::uint64_t>((longest - 24) / rowBytes, 1, std::uint64_t(pixels.height())));
    for (int top = 0; top < pixels.height(); top += rowsAtOnce) {
        const int rows = std::min(rowsAtOnce, pixels.height() - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, k.pixmap, k.gc, std::uint16_t(pixels.width()),
                      std::uint16_t(rows), std::int16_t(at.x()), std::int16_t(at.y() + top), 0,
                      k.depth, rowBytes * std::uint32_t(rows), pixels.constScanLine(top));
    }
}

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
    if (!sharePixmap(c, id, k)) {
        k.pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, k.depth, k.pixmap, id, geometry->width, geometry->height);
        k.gc = xcb_generate_id(c);
        const std::uint32_t clear = 0;
        xcb_create_gc(c, k.gc, k.pixmap, XCB_GC_FOREGROUND, &clear);
        const xcb_rectangle_t all{0, 0, geometry->width, geometry->height};
        xcb_poly_fill_rectangle(c, k.pixmap, k.gc, 1, &all);
    }
    const std::uint32_t background = k.pixmap;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &background);
    const std::uint32_t events = attributes->your_event_mask & ~XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &events);
    xcb_flush(c);
    kept().emplace(id, k);
    QObject::connect(window, &QObject::destroyed, [id] { forget(id); });
    return true;
}

bool put(QWindow* window, const std::vector<QRect>& rects,
         const std::function<void(QPainter&, QRect)>& paint)
{
    xcb_connection_t* c = X11Window::connection();
    if (!c || !window)
        return false;
    const xcb_window_t id = xcb_window_t(window->winId());
    const auto found = kept().find(id);
    if (found == kept().end())
        return false;
    Kept& k = found->second;
    const qreal ratio = window->devicePixelRatio();
    std::optional<QPainter> shared;
    if (k.shared) {
        if (k.pixels.isNull())
            k.pixels = QImage(k.shared, k.size.width(), k.size.height(), k.size.width() * 4,
                              QImage::Format_ARGB32_Premultiplied);
        k.pixels.setDevicePixelRatio(ratio);
        shared.emplace(&k.pixels);
    }
    for (const QRect& rect : rects) {
        const QPoint at = (QPointF(rect.topLeft()) * ratio).toPoint();
        const QRect target =
            QRect(at, (QSizeF(rect.size()) * ratio).toSize()) & QRect(QPoint(0, 0), k.size);
        if (target.isEmpty())
            continue;
        if (shared) {
            // Painted where the server reads: it may be reading these rows for an expose
            // right now, and the clear below paints them again once they are whole.
            shared->setClipRect(rect);
            paint(*shared, rect);
        } else {
            QImage pixels((QSizeF(rect.size()) * ratio).toSize(),
                          QImage::Format_ARGB32_Premultiplied);
            pixels.setDevicePixelRatio(ratio);
            {
                QPainter painter(&pixels);
                painter.translate(-rect.topLeft());
                paint(painter, rect);
            }
            if (target.size() != pixels.size())
                pixels = pixels.copy(QRect(target.topLeft() - at, target.size()));
            putThroughSocket(c, k, pixels, target.topLeft());
        }
        xcb_clear_area(c, 0, id, std::int16_t(target.x()), std::int16_t(target.y()),
                       std::uint16_t(target.width()), std::uint16_t(target.height()));
    }
    // Once a frame: each flush is a system call or two.
    xcb_flush(c);
    return true;
}

} // namespace purrlot::X11KeptPixels
