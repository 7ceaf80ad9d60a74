#include "core/session/TriageState.h"

namespace purrlot {

QString toString(TriageState state)
{
    switch (state) {
    case TriageState::blocked:
        return QStringLiteral("blocked");
    case TriageState::done:
        return QStringLiteral("done");
    case TriageState::working:
        return QStringLiteral("working");
    case TriageState::recent:
        return QStringLiteral("recent");
    case TriageState::stale:
        break;
    }
    return QStringLiteral("stale");
}

template <> std::optional<TriageState> fromString<TriageState>(QStringView text)
{
    for (TriageState state : allTriageStates) {
        if (text == toString(state))
            return state;
    }
    return std::nullopt;
}

} // namespace purrlot
