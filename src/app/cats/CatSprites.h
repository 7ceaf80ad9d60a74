#pragma once

#include "core/board/Rgb.h"
#include "core/cats/CatCoat.h"
#include "core/cats/CatPose.h"
#include "core/cats/CatSize.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

namespace purrlot {

class CatSpriteCache;

// The cats' bitmaps: the vector drawing rendered once per distinct look at the screens' pixel
// ratio, padded for its shadow. The rig, the walk playback and the exports ask for sprites by
// key; the process keeps one cache of them, used from the main thread only.
namespace CatSprites {

// Everything that changes a sprite's picture.
struct Key {
    QString coat;   // the coat's key
    QString accent; // names the accent colour: a triage state's raw value, or "sheet"
    CatPose pose = CatPose::standing;
    int legFrame = 0; // walk frame 0 to 3
    bool leaping = false;
    bool eyesShut = false;
    double tail = 0; // degrees
    CatSize size = CatSize::medium;

    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0);

// The drawing's canvas padded by 12 points on every side, room for the shadow and the parts
// that reach beyond the canvas.
inline constexpr double padding = 12;
inline constexpr QSizeF canvas{84 + 2 * padding, 66 + 2 * padding};

// The sprite for the key from the process's cache, rendered on first request. The caller
// passes the coat whose key is the key's coat and the colour its accent names; the cache trusts
// the key and never compares the colours.
QImage image(const Key& key, const CatCoat& coat, const Rgb& accent);

// Drops every sprite of another size; called when the cat size setting changes.
void forget(CatSize keep);

CatSpriteCache& cache();

// Renders the key's drawing with its shadow at `scale` pixels per point: 108 × 90 points.
QImage render(const Key& key, const CatCoat& coat, const Rgb& accent, qreal scale);

// The largest backing scale among the screens; 2 without any.
qreal backingScale(const QList<qreal>& backingScales);
// Pixels per point of a sprite: the backing scale times the size's scale.
qreal renderScale(const QList<qreal>& backingScales, CatSize size);
// The backing scales of the screens present now.
QList<qreal> screenScales();

} // namespace CatSprites

} // namespace purrlot
