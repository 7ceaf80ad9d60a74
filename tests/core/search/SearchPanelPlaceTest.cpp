#include "core/search/SearchPanelPlace.h"

#include <gtest/gtest.h>

// Where the search panel opens, in Qt's y-down screen coordinates.
namespace purrlot {
namespace {

using SearchPanelPlace::Screen;

TEST(SearchPanelPlace, OpensOnThePointersScreenCentredAFifthDown)
{
    // A 1920 x 1200 main screen whose visible area stops 200 points above its bottom (a dock):
    // y-up, that area runs from 200 to its top at 1200, and the panel's bottom edge lies at
    // 1200 - 200 - 470 = 530, that is 1200 - 530 = 670 down from the top.
    const Screen laptop{QRectF(0, 0, 1920, 1200), QRectF(0, 0, 1920, 1000)};
    // A second screen to the right, with a 25-point panel along its top.
    const Screen right{QRectF(1920, 0, 1280, 800), QRectF(1920, 25, 1280, 775)};
    // A third one above the main screen.
    const Screen above{QRectF(0, -1080, 1920, 1080), QRectF(0, -1080, 1920, 1080)};
    struct Case {
        const char* name;
        QPointF pointer;
        std::vector<Screen> screens;
        int primary;
        QRectF expected;
    };
    const std::vector<Case> cases = {
        {"the main screen", {100, 100}, {laptop, right}, 0, {640, 200, 640, 470}},
        {"a second screen", {2500, 700}, {laptop, right}, 0, {2240, 180, 640, 470}},
        {"a screen above the main one", {10, -5}, {laptop, right, above}, 0, {640, -864, 640, 470}},
        {"on no screen: the primary one", {5000, 5000}, {laptop, right}, 1, {2240, 180, 640, 470}},
        // Each pixel belongs to the screen it starts on.
        {"the first column of the second screen",
         {1920, 0},
         {laptop, right},
         0,
         {2240, 180, 640, 470}},
        // A fifth of 1001 is 200.2: the panel's bottom edge, y-up, lies at 1201 - 200.2 - 470
        // = 530.8, rounded to 531, so its top is 1201 - 531 - 470 = 200 points down.
        {"halves and fifths rounded where they were made",
         {10, 10},
         {{QRectF(0, 0, 1001, 1201), QRectF(0, 0, 1001, 1001)}},
         0,
         {181, 200, 640, 470}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRectF> frame =
            SearchPanelPlace::frame(c.pointer, c.screens, c.primary);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(*frame, c.expected);
    }
}

TEST(SearchPanelPlace, ThePanelStaysInsideAScreenTooShortForAFifthAbove)
{
    // 1920 x 1080 at twice the density is 960 x 540 points: a fifth down (108), the panel's
    // bottom would be at 578, past the screen. It goes up until its bottom is the visible
    // area's, and no higher than the visible area's top when even that is too short.
    struct Case {
        const char* name;
        Screen screen;
        QRectF expected;
    };
    const std::vector<Case> cases = {
        {"twice the density, no panels",
         {QRectF(0, 0, 960, 540), QRectF(0, 0, 960, 540)},
         {160, 70, 640, 470}},
        {"twice the density, a 30-point panel along the bottom",
         {QRectF(0, 0, 960, 540), QRectF(0, 0, 960, 510)},
         {160, 40, 640, 470}},
        {"twice the density, a 24-point panel along the top",
         {QRectF(0, 0, 960, 540), QRectF(0, 24, 960, 516)},
         {160, 70, 640, 470}},
        {"a visible area shorter and narrower than the panel: its top-left corner shows",
         {QRectF(0, 0, 600, 400), QRectF(0, 20, 600, 380)},
         {0, 20, 640, 470}},
        {"a short screen to the right of the main one",
         {QRectF(1920, 0, 800, 500), QRectF(1920, 0, 800, 500)},
         {2000, 30, 640, 470}},
    };
    const Screen main{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool second = c.screen.frame.left() > 0;
        const std::vector<Screen> screens =
            second ? std::vector<Screen>{main, c.screen} : std::vector<Screen>{c.screen};
        const std::optional<QRectF> frame =
            SearchPanelPlace::frame(c.screen.frame.center(), screens, 0);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(*frame, c.expected);
    }
}

TEST(SearchPanelPlace, WithoutScreensThePanelKeepsItsFrame)
{
    EXPECT_FALSE(SearchPanelPlace::frame({0, 0}, {}, 0).has_value());
}

} // namespace
} // namespace purrlot
