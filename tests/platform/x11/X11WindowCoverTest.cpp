#include "platform/x11/X11WindowCover.h"

#include "support/Wait.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <vector>

namespace purrlot {
namespace {

// Windows the window manager leaves alone, stacked in the order they are shown, in a corner of
// the screen that no other test uses.
std::unique_ptr<QWidget> window(const QRect& geometry)
{
    auto widget = std::make_unique<QWidget>(nullptr, Qt::X11BypassWindowManagerHint |
                                                         Qt::FramelessWindowHint);
    widget->setGeometry(geometry);
    widget->show();
    return widget;
}

TEST(X11WindowCover, SaysWhenOtherWindowsCoverTheWholeWindowAndWhenAPixelShowsAgain)
{
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server";
    const auto watched = window(QRect(1500, 800, 120, 90));
    ASSERT_TRUE(test::pumpUntil([&] { return watched->windowHandle()->isExposed(); }));
    X11WindowCover cover;
    std::vector<bool> said;
    cover.watch(watched->windowHandle(), [&said](bool covered) { said.push_back(covered); });
    auto last = [&said](bool covered) {
        return test::pumpUntil([&] { return !said.empty() && said.back() == covered; });
    };

    const auto over = window(QRect(1480, 780, 200, 150));
    EXPECT_TRUE(last(true)) << "covered whole";
    over->move(1560, 780);
    EXPECT_TRUE(last(false)) << "a strip shows";
    over->move(1480, 780);
    EXPECT_TRUE(last(true));
    over->hide();
    EXPECT_TRUE(last(false)) << "nothing over it";

    // Stopped: no more calls.
    cover.watch(watched->windowHandle(), {});
    const size_t before = said.size();
    over->show();
    test::pumpFor(200);
    EXPECT_EQ(said.size(), before);
}

} // namespace
} // namespace purrlot
