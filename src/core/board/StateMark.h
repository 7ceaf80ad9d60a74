#pragma once

#include "core/board/Rgb.h"
#include "core/board/TileFont.h"
#include "core/session/TriageState.h"

#include <QString>

namespace purrlot {

// The symbol of a triage state in a tile's header, and alone on a chip. It fills the frame
// it is given; its glyph sizes are fixed and do not follow the tile's scale.
struct StateMark {
    enum class Kind {
        exclamation, // a filled circle with "!" on it
        checkmark,   // a check mark
        typingDots,  // three dots, pulsing while motion is live
        ringAndDot,  // a ring with a filled circle inside
        ring,        // a ring
    };

    Kind kind = Kind::ring;
    Rgb colour;             // the circle, the check, the dots, the ring and its dot
    Rgb glyphColour;        // the "!" on the circle
    QString glyph;          // "!" for the exclamation, empty otherwise
    TileFont font;          // of the "!" or the check mark
    double ringWidth = 1.4; // a stroke inside the circle's edge
    double dotInset = 2.8;  // the inner dot of ringAndDot, inset on every side

    bool operator==(const StateMark&) const = default;
};

StateMark stateMark(TriageState state);

} // namespace purrlot
