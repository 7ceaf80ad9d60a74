/*
 * Pins the colours, stripe height, pulse and caption of every triage state against a table written
 * out by hand. Each table row is looked up by its state and compared field by field, with the hex
 * numbers turned into colours by the same helper the palette tests check at the end. A deliberate
 * change to the palette therefore has to be made in this table as well.
 */
#include "core/board/StatePalette.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// One expected palette entry with its caption. Colours are kept as plain hex numbers so that the
// table stays constant data and reads like a colour list.
struct Row {
    TriageState state;
    quint32 accent, stripe, background, text, muted;
    double stripeHeight;
    StatePalette::Pulse pulse;
    const char* caption;
};

constexpr quint32 white = 0xFFFFFF;

// The stripe repeats the accent for blocked, done and working, but is a darker colour of its own
// for recent and stale. Heights never rise from one row to the next: 5, 4, 3, 2, 2.
const Row rows[] = {
    {TriageState::blocked, 0xFF453A, 0xFF453A, 0x1E0908, white, 0xF0BDB7, 5,
     StatePalette::Pulse::urgent, "needs you"},
    {TriageState::done, 0x30D158, 0x30D158, 0x08200F, 0xE2F8E8, 0x82BC92, 4,
     StatePalette::Pulse::none, "ready"},
    {TriageState::working, 0x0A84FF, 0x0A84FF, 0x061527, 0xC2D9F3, 0x6585AB, 3,
     StatePalette::Pulse::breathe, "working"},
    {TriageState::recent, 0x9AA7B6, 0x4E5A69, 0x121922, 0xAAB7C6, 0x6E7C8C, 2,
     StatePalette::Pulse::none, "idle"},
    {TriageState::stale, 0x4A515B, 0x1C2129, 0x0A0C0F, 0x6C7581, 0x474E58, 2,
     StatePalette::Pulse::none, "idle"},
};

} // namespace

TEST(StatePalette, EachStateHasItsRow)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(toString(row.state).toStdString());
        const StatePalette p = palette(row.state);
        EXPECT_EQ(p.accent, Rgb::hex(row.accent));
        EXPECT_EQ(p.stripe, Rgb::hex(row.stripe));
        EXPECT_EQ(p.background, Rgb::hex(row.background));
        EXPECT_EQ(p.text, Rgb::hex(row.text));
        EXPECT_EQ(p.muted, Rgb::hex(row.muted));
        EXPECT_EQ(p.stripeHeight, row.stripeHeight);
        EXPECT_EQ(p.pulse, row.pulse);
        EXPECT_EQ(caption(row.state), QString::fromUtf8(row.caption));
    }
}

TEST(StatePalette, RecentAndStaleShareCaptionAndHeightButNoColour)
{
    const StatePalette recent = palette(TriageState::recent);
    const StatePalette stale = palette(TriageState::stale);
    EXPECT_EQ(caption(TriageState::recent), caption(TriageState::stale));
    EXPECT_EQ(recent.stripeHeight, stale.stripeHeight);
    // With the same caption and height, colour is what tells these two states apart, so each of
    // the five colours has to differ.
    EXPECT_NE(recent.accent, stale.accent);
    EXPECT_NE(recent.stripe, stale.stripe);
    EXPECT_NE(recent.background, stale.background);
    EXPECT_NE(recent.text, stale.text);
    EXPECT_NE(recent.muted, stale.muted);
}

TEST(StatePalette, HexComponentsAreEightBitValuesOver255)
{
    // The accent 0x0A84FF splits into 0x0A = 10, 0x84 = 132 and 0xFF = 255, and each is divided by
    // 255.
    const Rgb accent = palette(TriageState::working).accent;
    EXPECT_DOUBLE_EQ(accent.red, 10 / 255.0);
    EXPECT_DOUBLE_EQ(accent.green, 132 / 255.0);
    EXPECT_DOUBLE_EQ(accent.blue, 1.0);
    EXPECT_EQ(accent.alpha, 1.0);
    EXPECT_EQ(Rgb::hex(0xFFFFFF), Rgb::white());
    // Opacity multiplies the alpha already there instead of replacing it, so 0.5 applied twice
    // gives 0.25.
    EXPECT_DOUBLE_EQ(accent.opacity(0.5).opacity(0.5).alpha, 0.25);
}
