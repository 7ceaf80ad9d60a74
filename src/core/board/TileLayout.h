#pragma once

#include "core/board/BoardGrid.h"
#include "core/board/BoardMotion.h"
#include "core/board/Rgb.h"
#include "core/board/TileElements.h"
#include "core/board/TileFont.h"

#include <QPointF>
#include <QSizeF>
#include <array>

namespace purrlot {

// What the system says about motion, read each time a tile is drawn.
struct TileEnvironment {
    bool reduceMotion = false;
    BoardMotion motion = BoardMotion::live;
    bool lowPower = false;
};

// Every size, colour and opacity of one tile, for the widget to paint. Sizes are in points
// at the tile's scale. Colours carry their own opacity; `contentOpacity` applies on top to
// the body, the stripe, the pin mark, the border and the glow, each as one group.
struct TileLayout {
    static constexpr double width = BoardGrid::tileWidth; // at scale 1
    static constexpr double height = BoardGrid::tileHeight;
    // The tile colour of highlighted sessions, also the ring of their tray menu dots.
    static constexpr Rgb highlight = {191 / 255.0, 90 / 255.0, 242 / 255.0, 1};

    struct Stripe {
        double height = 0;
        Rgb colour;            // the still stripe, at its still opacity
        bool breathes = false; // swings between `low` and 1 instead of standing still
        double low = 0.45;     // the breath's lowest opacity
        double period = 1.6;   // seconds from low to full, and again back
    };
    struct PinMark {
        TileFont font;
        double rotation = 45; // degrees, about its centre
        Rgb colour;
        double trailingPadding = 0;
        double bottomPadding = 0;
    };
    struct Stroke {
        Rgb colour;
        double width = 0;
    };
    struct Shadow {
        Rgb fill;   // practically invisible; only its shadow shows
        Rgb colour; // of the shadow
        double radius = 0;
        QPointF offset;
    };

    TileElements shown;
    QSizeF size;
    double cornerRadius = 0; // continuous corners
    double contentOpacity = 1;
    Rgb background; // the fill behind everything, at the backdrop's opacity
    Stripe stripe;
    bool dotsPulse = true; // the working mark's dots pulse, else they stand still

    // The full layout, top to bottom, inside the side and bottom padding.
    double sidePadding = 0;
    double bottomPadding = 0;
    double headerTopPadding = 0; // above the header when it shows
    double headerStandIn = 0;    // the least height left empty when it does not
    double headerSpacing = 0;    // between the header's items
    QSizeF stateMarkFrame;       // in the header
    TileFont smallFont;          // the tag and the host badge
    Rgb smallColour;
    TileFont titleFont;
    Rgb titleColour;
    double titleMinimumScale = 0.5; // the title shrinks this far before it is cut short
    TileFont subtitleFont;
    Rgb subtitleColour;
    TileFont ageFont;
    Rgb ageColour;
    // The rename fields, coloured like the title and subtitle lines they stand in for.
    TileFont renameTitleFont;
    TileFont renameSubtitleFont;

    // The chip: the state mark alone, centred in the whole tile.
    QSizeF chipMarkFrame;

    PinMark pinMark;
    Stroke border; // inside the card's edge
    // Centred on the card's edge, outside the clip, unscaled widths.
    std::array<Stroke, 3> glow;
    Shadow dragShadow;

    double liftScale = 1; // about the centre
    int zIndex = 0;
    QPointF offset; // the drag offset plus the bounce's vertical offset
};

// `bounceOffset` is where the hop animation has the tile now (negative is up).
TileLayout tileLayout(const TileInputs& tile, const TileEnvironment& environment,
                      double bounceOffset = 0);

} // namespace purrlot
