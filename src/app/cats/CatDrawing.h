#pragma once

#include "core/board/Rgb.h"
#include "core/cats/CatCoat.h"
#include "core/cats/CatPose.h"
#include "core/cats/TailPath.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace purrlot {

// The vector picture of one cat in one pose: a side view facing right on a fixed 84 × 66 point
// canvas, y down. A cat facing left is this picture mirrored by whoever shows it. The picture
// is a pure function of these inputs, which is what lets the sprite cache key images by them.
struct CatDrawing {
    CatCoat coat;
    Rgb accent; // the triage state's colour: the collar
    CatPose pose = CatPose::standing;
    double legSwing = 0;   // −1 to 1; standing only
    bool leaping = false;  // standing only
    bool eyesShut = false; // a blink; the sleeping pose always sleeps
    double tail = 0;       // degrees of tail swing
    Rgb pink;              // inner ears and nose
    Rgb white;             // socks, tuxedo chest, bib and muzzle

    static constexpr QSizeF canvas{84, 66};

    // Paints the cat with the canvas's top left corner at the painter's origin. Parts may
    // reach a little beyond the canvas.
    void paint(QPainter& painter) const;

    // The outlines the picture is made of, in their own coordinates; exposed for their tests.
    // The triangle in a rectangle: top middle, bottom right, bottom left.
    static QPainterPath triangle(const QRectF& rect);
    static QPainterPath raisedTail();
    static QPainterPath raisedTailTip();
    // An arc of radius 14.4 around (15, 21) from 0.9050 to 2.2130 radians, through straight down.
    static QPainterPath collar();
    static QPainterPath tailPath(const TailPath& tail);
    // The part of a path between two fractions of its length.
    static QPainterPath trimmed(const QPainterPath& path, double from, double to);
    // An ellipse's outline from 55 % to 98 % of its length, starting at its rightmost point and
    // running clockwise on screen: an arch over the top of the haunch.
    static QPainterPath haunch(const QSizeF& size);
};

} // namespace purrlot
