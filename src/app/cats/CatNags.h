#pragma once

#include "core/session/Session.h"

namespace purrlot {

// Whether a tile nags with a cat ("Doz Ava"): what the board asks of the cat herd for the
// toggle in a tile's menu. The herd implements it; until it is there the board offers no
// toggle.
class CatNags {
public:
    virtual ~CatNags() = default;
    virtual bool nags(const Session& session) const = 0;
    virtual void setNags(bool on, const Session& session) = 0;
};

} // namespace purrlot
