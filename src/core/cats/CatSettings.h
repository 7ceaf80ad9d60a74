#pragma once

#include "core/base/Settings.h"

#include <QVariantMap>

namespace purrlot {

// The switches that decide which sessions get a cat. A stored value that is not a Boolean
// reads as the default.
namespace CatSettings {

// Cats come out for sessions that wait on the user.
extern const Setting<bool> whenWaiting;
// Cats come out for finished results not yet looked at.
extern const Setting<bool> whenFinished;
// Every tile nags, not only the ones the user ticked.
extern const Setting<bool> everyTile;
// The tiles' own choices, by "tile:" and the session's nickname key; anything but an object of
// Booleans reads as none.
extern const Setting<QVariantMap> tiles;

} // namespace CatSettings

} // namespace purrlot
