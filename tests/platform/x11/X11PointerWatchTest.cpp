#include "platform/x11/X11PointerWatch.h"

#include "support/Wait.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace purrlot {
namespace {

// Another program moves the pointer as xdotool's absolute moves and keyboard pointer tools
// do: a warp, which no device reports.
void warpTo(QPoint at)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, at.x(), at.y());
    XSync(display, False);
    XCloseDisplay(display);
}

// A warped pointer is seen by the watch, whether the server records the warps or the watch looks
// for them (a generous wait: the machine may be busy), and a still one calls nothing.
TEST(X11PointerWatch, APointerWarpedByAnotherProgramIsSeenPromptly)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const X11PointerWatch::Warps warps :
         {X11PointerWatch::Warps::record, X11PointerWatch::Warps::look}) {
        SCOPED_TRACE(warps == X11PointerWatch::Warps::record ? "recorded" : "looked for");
        warpTo({100, 100});
        X11PointerWatch pointer(warps);
        int calls = 0;
        ASSERT_TRUE(pointer.watch([&] { ++calls; }));
        EXPECT_TRUE(pointer.seesWarps());
        EXPECT_EQ(pointer.state().position, QPoint(100, 100));
        test::pumpFor(3 * X11PointerWatch::warpLookMs);
        EXPECT_EQ(calls, 0) << "a still pointer";

        for (const QPoint to : {QPoint(700, 400), QPoint(701, 400), QPoint(20, 900)}) {
            const int before = calls;
            warpTo(to);
            EXPECT_TRUE(test::pumpUntil([&] { return pointer.state().position == to; }, 2000))
                << "still at " << pointer.state().position.x() << ","
                << pointer.state().position.y();
            EXPECT_EQ(calls, before + 1);
        }
        pointer.watch({});
        EXPECT_FALSE(pointer.seesWarps()) << "not watching";
    }
}

} // namespace
} // namespace purrlot
