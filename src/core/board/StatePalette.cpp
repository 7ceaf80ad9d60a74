/*
 * Holds the colours, stripe height and pulse of each triage state in one table, with the state's
 * short word beside it. Both functions handle stale after the switch, so a value outside the enum
 * also gets a usable result.
 */
#include "core/board/StatePalette.h"

namespace purrlot {

StatePalette palette(TriageState state)
{
    using Pulse = StatePalette::Pulse;
    switch (state) {
    case TriageState::blocked:
        // The values are positional: accent, stripe, background, text, muted, stripe height,
        // pulse. The first five share a type, so two swapped colours would still compile.
        return {Rgb::hex(0xFF453A), Rgb::hex(0xFF453A), Rgb::hex(0x1E0908),
                Rgb::white(),       Rgb::hex(0xF0BDB7), 5,
                Pulse::urgent};
    case TriageState::done:
        return {Rgb::hex(0x30D158), Rgb::hex(0x30D158), Rgb::hex(0x08200F),
                Rgb::hex(0xE2F8E8), Rgb::hex(0x82BC92), 4,
                Pulse::none};
    case TriageState::working:
        return {Rgb::hex(0x0A84FF), Rgb::hex(0x0A84FF), Rgb::hex(0x061527),
                Rgb::hex(0xC2D9F3), Rgb::hex(0x6585AB), 3,
                Pulse::breathe};
    case TriageState::recent:
        // Here, as for stale, the stripe is darker than the accent; the three states above use one
        // colour for both.
        return {Rgb::hex(0x9AA7B6), Rgb::hex(0x4E5A69), Rgb::hex(0x121922),
                Rgb::hex(0xAAB7C6), Rgb::hex(0x6E7C8C), 2,
                Pulse::none};
    case TriageState::stale:
        break;
    }
    return {Rgb::hex(0x4A515B), Rgb::hex(0x1C2129), Rgb::hex(0x0A0C0F),
            Rgb::hex(0x6C7581), Rgb::hex(0x474E58), 2,
            Pulse::none};
}

QString caption(TriageState state)
{
    switch (state) {
    case TriageState::blocked:
        return QStringLiteral("needs you");
    case TriageState::done:
        return QStringLiteral("ready");
    case TriageState::working:
        return QStringLiteral("working");
    case TriageState::recent:
    case TriageState::stale:
        break;
    }
    // Recent and stale share this word, so the caption alone cannot tell them apart.
    return QStringLiteral("idle");
}

} // namespace purrlot
