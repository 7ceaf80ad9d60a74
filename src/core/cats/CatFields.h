#pragma once

#include "core/cats/CatField.h"

#include <QPointF>
#include <memory>

namespace purrlot {

// The cat windows, one per screen.
class CatFields {
public:
    virtual ~CatFields() = default;
    // The window of the screen under a point (screen points, y up); none off every screen.
    virtual std::shared_ptr<CatField> field(QPointF at) const = 0;
    // The pointer moved or the herd's clock ticked: the window under the pointer takes the
    // mouse only while a cat is there, and the pointer shows the action a click would do.
    virtual void updateClicks(QPointF pointer) = 0;
    // The herd's tick is over: whatever runs frame by frame shows its changes now, and keeps in
    // step with the herd's clock instead of waking the program in between.
    virtual void ticked() {}
    // Closes every window a little later, unless a cat came out in between.
    virtual void closeAll() = 0;
    // Whether the herd hears of every move of the pointer (`CatHerdActions::pointerMoved`).
    virtual bool reportsPointerMoves() const = 0;
};

} // namespace purrlot
