/*
 * Tests the button's look in three layers: the pure rule that turns a state into fill and border,
 * the conversion of named inks into palette colours, and the pixels a real button paints. The rule
 * and the size need no widget, so they are checked by table and by plain numbers. The last test
 * then follows one button from rest to narrowed to increased contrast, reading one pixel in the
 * fill and one on the edge.
 */
#include "app/search/ScopeButton.h"

#include "app/search/SearchKeyViews.h"

#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

using Ink = ScopeButton::Ink;
using Look = ScopeButton::Look;
using State = ScopeButton::State;

// Narrowed is decided first and gives the accent; within it disabled beats pressed, and pressed
// beats hovered. Without narrowing, pressed wins even when disabled, while hover counts only when
// enabled.
TEST(ScopeButton, FillAndBorderFollowTheFirstMatchingCase)
{
    struct Case {
        const char* name;
        State state;
        // The border in each row is the one with increased contrast; the loop derives the other
        // expectation by dropping it, so each row checks two looks.
        Look look; // with Increase Contrast
    };
    const Case cases[] = {
        {"narrowed, pressed",
         {.narrowed = true, .active = true},
         {{Ink::accent, 0.3}, Ink::accent}},
        {"narrowed, pressed while hovered",
         {.narrowed = true, .active = true, .hovered = true},
         {{Ink::accent, 0.3}, Ink::accent}},
        {"narrowed, hovered",
         {.narrowed = true, .hovered = true},
         {{Ink::accent, 0.22}, Ink::accent}},
        {"narrowed", {.narrowed = true}, {{Ink::accent, 0.15}, Ink::accent}},
        {"narrowed, disabled, even pressed and hovered",
         {.narrowed = true, .enabled = false, .active = true, .hovered = true},
         {{Ink::accent, 0.08}, Ink::accent}},
        {"pressed", {.active = true}, {{Ink::label, 0.17}, Ink::secondaryLabel}},
        {"disabled with its menu open",
         {.enabled = false, .active = true},
         {{Ink::label, 0.17}, Ink::secondaryLabel}},
        {"hovered", {.hovered = true}, {{Ink::quaternaryLabel, 1}, Ink::secondaryLabel}},
        {"hovered but disabled",
         {.enabled = false, .hovered = true},
         {{Ink::clear, 1}, std::nullopt}},
        {"at rest", {}, {{Ink::clear, 1}, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State contrast = c.state;
        contrast.increaseContrast = true;
        EXPECT_EQ(ScopeButton::look(contrast), c.look);
        // Without Increase Contrast: the same fill, never a border.
        EXPECT_EQ(ScopeButton::look(c.state), (Look{c.look.fill, std::nullopt}));
    }
}

TEST(ScopeButton, TheWidthIsTheContentPaddedAndRoundedUpTheHeightAlways20)
{
    // The padding is 16 in all: 60.3 + 16 = 76.3, which rounds up to 77, while 60 gives exactly 76
    // and empty content leaves the bare 16.
    EXPECT_EQ(ScopeButton::sizeFor(60.3), QSize(77, 20));
    EXPECT_EQ(ScopeButton::sizeFor(60), QSize(76, 20));
    EXPECT_EQ(ScopeButton::sizeFor(0), QSize(16, 20));
}

TEST(ScopeButton, NamedColoursComeFromThePalette)
{
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(0, 122, 255));
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255)); // a dark look
    EXPECT_EQ(ScopeButton::colour({Ink::clear, 1}, palette).alpha(), 0);
    const QColor accent = ScopeButton::colour({Ink::accent, 0.3}, palette);
    // rgb() leaves the alpha out, so the hue is compared here and the strength separately, with a
    // tolerance for rounding.
    EXPECT_EQ(accent.rgb(), QColor(0, 122, 255).rgb());
    EXPECT_NEAR(accent.alphaF(), 0.3, 0.01);
    EXPECT_NEAR(ScopeButton::colour({Ink::label, 0.17}, palette).alphaF(), 0.17, 0.01);
    const QColor secondary = ScopeButton::colour({Ink::secondaryLabel, 1}, palette);
    EXPECT_EQ(secondary.rgb(), QColor(255, 255, 255).rgb());
    // Both weaker inks are the text colour made translucent. Only their order is fixed here, not
    // their exact alpha.
    EXPECT_LT(secondary.alphaF(), 1);
    EXPECT_LT(ScopeButton::colour({Ink::quaternaryLabel, 1}, palette).alphaF(), secondary.alphaF());
}

// The button over a white backdrop.
QImage render(ScopeButton& button)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(ScopeButton, NarrowedItFillsItsCapsuleWithTheAccentAndIncreaseContrastAddsABorder)
{
    SearchKeyViews keys;
    ScopeButton button(keys);
    QPalette palette = button.palette();
    // Pure blue separates the channels: over white the accent lowers red and leaves blue at 255,
    // so red alone measures its strength.
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    palette.setColor(QPalette::WindowText, Qt::black);
    button.setPalette(palette);
    button.showValue(QStringLiteral("Claude Code"), ScopeButton::Symbol::stack, false);
    // The button has no parent or layout to size it, so it takes its own hint before being drawn.
    button.resize(button.sizeHint());
    EXPECT_EQ(button.sizeHint().height(), 20);
    EXPECT_GT(button.sizeHint().width(), 16 + 40);

    // Left of the symbol at mid-height: the fill alone; at the left edge: the border.
    const QPoint inside(4, 10);
    const QPoint edge(0, 10);
    QImage image = render(button);
    EXPECT_EQ(image.pixelColor(inside), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(edge), QColor(Qt::white));

    button.showValue(QStringLiteral("Claude Code"), ScopeButton::Symbol::stack, true);
    image = render(button);
    // 15 % of blue over white.
    EXPECT_NEAR(image.pixelColor(inside).red(), 217, 2);
    // Red falls to 255 × 0.85 = 216.75, about 217, while blue is full in both the accent and the
    // backdrop and cannot change.
    EXPECT_EQ(image.pixelColor(inside).blue(), 255);

    button.setIncreaseContrast(true);
    image = render(button);
    // The fill alone leaves red at about 217, so a value under 200 at the edge can only come from
    // the border; the unchanged inner pixel shows that the fill was not strengthened.
    EXPECT_LT(image.pixelColor(edge).red(), 200);
    EXPECT_NEAR(image.pixelColor(inside).red(), 217, 2);
}

} // namespace
} // namespace purrlot
