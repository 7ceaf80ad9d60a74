/*
 * Gathers everything needed to draw one tile into a single value, computed afresh from the inputs.
 * tileElements() decides which parts show and palette() supplies the colours, while the sizes here
 * are filled in even for parts that are hidden. A painter therefore has to consult `shown` before
 * using them. Most lengths are multiplied by the tile scale, but a few strokes and effects keep
 * fixed sizes.
 */
#include "core/board/TileLayout.h"

#include "core/board/PulsingDots.h"
#include "core/board/StatePalette.h"

namespace purrlot {

TileLayout tileLayout(const TileInputs& tile, const TileEnvironment& environment,
                      double bounceOffset)
{
    using Weight = TileFont::Weight;
    const StatePalette colours = palette(tile.state);
    const double s = tile.scale;
    const double t = tile.transparency;

    TileLayout layout;
    layout.shown = tileElements(tile);
    layout.size = QSizeF(TileLayout::width * s, TileLayout::height * s);
    layout.cornerRadius = 10 * s;
    // At full transparency the content keeps half its opacity while the background vanishes
    // completely.
    layout.contentOpacity = 1 - 0.5 * t;
    layout.background = colours.background.opacity(1 - t);

    const bool breathing = colours.pulse == StatePalette::Pulse::breathe;
    layout.stripe.height = s * colours.stripeHeight;
    // A working stripe rests at its low point when it may not breathe, except under Reduce
    // Motion, where it stands at full strength.
    layout.stripe.colour =
        colours.stripe.opacity(breathing && !environment.reduceMotion ? 0.45 : 1);
    // Low power stops the breathing but not the dimming above, so the stripe then rests at 0.45.
    // The dots below do not look at low power at all.
    layout.stripe.breathes = breathing && !environment.reduceMotion &&
                             environment.motion == BoardMotion::live && !environment.lowPower;

    layout.dotsPulse = PulsingDots::pulses(environment.reduceMotion, environment.motion);

    layout.sidePadding = 9 * s;
    layout.bottomPadding = 7 * s;
    layout.headerTopPadding = s * (colours.stripeHeight + 6);
    // The 2 is added after scaling: a blocked tile at scale 0.5 gets 0.5 * 5 + 2 = 4.5.
    layout.headerStandIn = s * colours.stripeHeight + 2;
    layout.headerSpacing = 4 * s;
    // Working gets a wider frame because its mark is three dots in a row.
    layout.stateMarkFrame = QSizeF((tile.state == TriageState::working ? 16 : 9) * s, 9 * s);
    layout.smallFont = {8 * s, Weight::semibold, false};
    layout.smallColour = colours.muted.opacity(0.8);
    layout.titleFont = {20 * s, Weight::bold, true};
    layout.titleColour = colours.text;
    layout.subtitleFont = {10 * s, Weight::regular, false};
    layout.subtitleColour = colours.muted;
    layout.ageFont = {11 * s, Weight::semibold, true};
    layout.ageColour = colours.accent;
    layout.renameTitleFont = {15 * s, Weight::bold, true};
    layout.renameSubtitleFont = {10 * s, Weight::regular, false};
    layout.chipMarkFrame = QSizeF(26 * s, 26 * s);

    layout.pinMark.font = {8 * s, Weight::semibold, false};
    layout.pinMark.colour = Rgb{1, 176 / 255.0, 32 / 255.0, 1};
    layout.pinMark.trailingPadding = 6 * s;
    layout.pinMark.bottomPadding = 5 * s;

    layout.border = tile.isRenaming ? TileLayout::Stroke{colours.accent, 2}
                                    : TileLayout::Stroke{colours.accent.opacity(0.18), 1};
    // Three layers with sizes 2, 4 and 6, the same at every tile scale.
    for (int i = 0; i < 3; ++i)
        layout.glow[i] = {TileLayout::highlight.opacity(0.15), 2.0 * (i + 1)};
    layout.dragShadow = {Rgb::black().opacity(0.001), Rgb::black().opacity(0.55), 10,
                         QPointF(0, 4)};

    const bool dragged = tile.isDragged();
    layout.liftScale = dragged ? 1.04 : 1;
    layout.zIndex = dragged ? 1 : 0;
    // The bounce moves the tile vertically on top of any drag. It plays no part in `dragged`, so a
    // bouncing tile is neither enlarged nor raised above the others.
    layout.offset = QPointF(tile.dragOffset.width(), tile.dragOffset.height() + bounceOffset);
    return layout;
}

} // namespace purrlot
