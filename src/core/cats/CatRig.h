#pragma once

#include "core/cats/CatField.h"
#include "core/cats/CatSize.h"
#include "core/cats/WalkPlan.h"

#include <QPointF>
#include <QRectF>
#include <optional>

namespace purrlot {

// The layer tree that shows one cat: it reads the cat's state to draw it. The cat tells it
// when to redraw, where its layer sits in its window and which walk to play. Every change
// takes effect at once, without implicit animations; only what the operation names (a walk,
// a growth, a fade) moves.
class CatRig {
public:
    virtual ~CatRig() = default;

    // Draws the cat's current state.
    virtual void refresh() = 0;
    // Fades in.
    virtual void appear() = 0;
    // Grows from `scale` to full size.
    virtual void grow(double scale) = 0;
    // Flashes the heart.
    virtual void cheer() = 0;
    // Fades out and removes its layer.
    virtual void disappear() = 0;
    // Moves its layer into the field's window, taking it off the one it was on.
    virtual void attach(CatField& field) = 0;
    // The layer's position in its window.
    virtual void moveTo(QPointF spot) = 0;
    // Removes the walk animations and takes that position.
    virtual void settle(QPointF spot) = 0;
    // Plays a stretch of a walk on the current window, whose origin is `origin`, from
    // `elapsed` seconds into the plan.
    virtual void play(const WalkPlan& plan, WalkPlan::Range range, QPointF origin,
                      double elapsed) = 0;

    // The name tag's frame in the layer's coordinates (y up, the cat's centre at (56, 48)).
    virtual QRectF nameTagFrame() const = 0;
    // The size it last drew; none before the first drawing.
    virtual std::optional<CatSize> shownSize() const = 0;
    // Whether a point of its window lies on the cat as shown now, its name tag counting when
    // `tag` is true.
    virtual bool contains(QPointF point, bool tag) const = 0;
    // Whether it has disappeared: its fade is over and nothing of it shows any more.
    virtual bool isGone() const { return true; }
};

} // namespace purrlot
