#pragma once

#include <QPointF>

namespace purrlot {

// One cat window: the transparent panel over one screen that hosts the layers of the cats on
// that screen. The cats hold it weakly: it goes away with its screen.
class CatField {
public:
    virtual ~CatField() = default;
    // The window frame's origin in screen points (y up); a cat's layer is positioned relative
    // to it.
    virtual QPointF origin() const = 0;
};

} // namespace purrlot
