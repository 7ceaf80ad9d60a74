#pragma once

#include "app/cats/CatSprites.h"

// One cat's sprite keys and look, shared by the tests of the sprites and their cache.
namespace purrlot::test {

inline CatSprites::Key keyOf(CatPose pose, int legFrame = 0, double tail = 0,
                             CatSize size = CatSize::medium)
{
    CatSprites::Key key;
    key.coat = QStringLiteral("1-tabby-4-true-false-1.0");
    key.accent = QStringLiteral("blocked");
    key.pose = pose;
    key.legFrame = legFrame;
    key.tail = tail;
    key.size = size;
    return key;
}

inline const CatCoat coat = CatCoat::coat(CatCoat::fingerprint(u"sprites"));
inline constexpr Rgb accent{0.2, 0.5, 1.0, 1};

} // namespace purrlot::test
