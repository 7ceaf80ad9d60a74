#include "core/session/Liveness.h"

namespace purrlot {

Liveness Liveness::decide(const RegistryCheck& registry, OptionalDate transcriptModified, Date now)
{
    switch (registry.kind) {
    case RegistryCheck::Kind::running:
        return {Kind::live, registry.session};
    case RegistryCheck::Kind::uncertain:
        return {Kind::possiblyLive, std::nullopt};
    case RegistryCheck::Kind::notRunning:
        break;
    }
    // A modification date in the future counts as recent too.
    if (transcriptModified && now - *transcriptModified < quietFor)
        return {Kind::possiblyLive, std::nullopt};
    return {Kind::ended, std::nullopt};
}

} // namespace purrlot
