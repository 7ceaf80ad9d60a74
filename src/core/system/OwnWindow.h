#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QWindow;

namespace purrlot {

// What the window manager does for the program's own windows, and to other programs' windows
// when the user asks. A window is named by Qt's handle, which this side only passes along.
class OwnWindow {
public:
    virtual ~OwnWindow() = default;

    // Keeps the window above other windows, or lets it be stacked like any other. False when
    // the window manager could not be asked.
    virtual bool setKeptAbove(QWindow* window, bool on) = 0;
    // Shows the window on every desktop, or on the current one only.
    virtual bool setOnEveryDesktop(QWindow* window, bool on) = 0;
    // Makes `window` the owner's, so that the window manager keeps it above the owner, and
    // tells the window manager again when the link is already set: one that forgot it while
    // the owner was hidden reads it anew. False when the window manager could not be told.
    virtual bool setOwner(QWindow* window, QWindow* owner)
    {
        (void)window;
        (void)owner;
        return false;
    }
    // Where the window stands on the screen as the display has it now, in Qt's global logical
    // pixels; none where the display cannot say. Qt's own idea may lag behind it.
    virtual std::optional<QPoint> placeOnScreen(QWindow* window) const
    {
        (void)window;
        return std::nullopt;
    }
    // A compositing manager runs: without one, translucent pixels come out black.
    virtual bool hasCompositor() const = 0;
    // Minimises every window that is not this program's ("Hide Others").
    virtual bool minimiseOthers() = 0;
    // Lets the window take the pointer only over the rectangles (the window's logical pixels)
    // and lets every other click through to what lies below; no rectangles, every click.
    virtual bool setInputShape(QWindow* window, const std::vector<QRect>& rects) = 0;
    // Cuts the window to the rectangles (its logical pixels), which may overlap: it shows
    // nothing elsewhere, and no rectangles show nothing. False where the display cannot, and
    // the window keeps the shape it had.
    virtual bool setShape(QWindow* window, const std::vector<QRect>& rects)
    {
        (void)window;
        (void)rects;
        return false;
    }
    // Puts a window that no window manager stacks (the cats' windows) above every ordinary
    // window but below the menus, tooltips, notifications and pop-ups shown now, ours and
    // other programs', and below those of `over` that are shown (our windows that stand
    // higher, such as the search panel). False when nothing could be asked.
    virtual bool stackUnderPopups(QWindow* window, const std::vector<QWindow*>& over)
    {
        (void)window;
        (void)over;
        return false;
    }
    // Lets the display keep the window's pixels and put back, without asking the program,
    // whatever a new shape cuts in or another window uncovers; from then on the window shows
    // only what `putPixels` puts. False where it cannot: the window then paints as any other.
    virtual bool keepPixels(QWindow* window)
    {
        (void)window;
        return false;
    }
    // Shows in each rectangle of a kept window (its logical pixels) what `paint` paints there
    // when called with it, in the window's logical pixels, on what was shown before.
    virtual bool putPixels(QWindow* window, const std::vector<QRect>& rects,
                           const std::function<void(QPainter&, QRect)>& paint)
    {
        (void)window;
        (void)rects;
        (void)paint;
        return false;
    }
    // Whether the frontmost window at a point of Qt's global logical pixels is one of ours, or
    // there is none: a cat there can be seen and clicked. Menus and pop-ups count.
    virtual bool frontIsOurs(QPoint at) const
    {
        (void)at;
        return true;
    }
};

} // namespace purrlot
