/*
 * Picks a triage state's symbol and takes its colours from palette(), so a mark follows any change
 * made there. The colours are set for every kind, and the switch then adds the shape and, where
 * needed, a font.
 */
#include "core/board/StateMark.h"

#include "core/board/StatePalette.h"

namespace purrlot {

StateMark stateMark(TriageState state)
{
    const StatePalette colours = palette(state);
    StateMark mark;
    mark.colour = colours.accent;
    mark.glyphColour = colours.background;
    switch (state) {
    case TriageState::blocked:
        mark.kind = StateMark::Kind::exclamation;
        mark.glyph = QStringLiteral("!");
        mark.font = {7, TileFont::Weight::black, false};
        break;
    case TriageState::done:
        mark.kind = StateMark::Kind::checkmark;
        // `glyph` stays empty here, so whoever draws the check must go by `kind`.
        mark.font = {8, TileFont::Weight::bold, false};
        break;
    case TriageState::working:
        mark.kind = StateMark::Kind::typingDots;
        break;
    case TriageState::recent:
        mark.kind = StateMark::Kind::ringAndDot;
        break;
    case TriageState::stale:
        mark.kind = StateMark::Kind::ring;
        break;
    }
    return mark;
}

} // namespace purrlot
