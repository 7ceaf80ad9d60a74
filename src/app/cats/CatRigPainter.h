#pragma once

#include "core/cats/CatRigTimeline.h"

#include <QRectF>
#include <array>

class QPainter;

namespace purrlot {

class CatLayerRig;

// Paints cat rigs as their timelines show them at a time: the same numbers the hit test
// reads, so a cat is hit where it is drawn.
namespace CatRigPainter {

// How a fade (the cat's coming and going, the heart's, the sleep letters') shows.
enum class Fades {
    // Blended by its opacity: what a window shows where a compositing manager runs.
    blended,
    // As a share of the pixels, at full colour, in a fixed pattern of the window's pixels: a
    // window cut to its pixels' shape shows a partly faded layer as its pixels show through,
    // where blended ones would come out darkened and, below half, cut away.
    screenDoor,
};

// Paints the rig into a window `windowHeight` points tall; the painter's coordinates are the
// window's, y down, and the rig's are y up from the window's bottom. Layers wholly outside
// `within` (window coordinates), when given, are left out.
void paint(QPainter& painter, const CatLayerRig& rig, double t, double windowHeight,
           const QRectF& within = {}, Fades fades = Fades::blended);
// The same for what the rig's timeline shows at some time.
void paint(QPainter& painter, const CatLayerRig& rig, const CatRigTimeline::Shown& shown,
           double windowHeight, const QRectF& within = {}, Fades fades = Fades::blended);
// The share of a fade's pixels shown at a pixel of the window (device pixels): shown when the
// fade's opacity is above it. The same for every layer.
double screenDoorLevel(int x, int y);

// The window rectangle (y down) the rig covers at `t`, rounded out to whole points; the part
// to paint again is the union of this before and after a frame.
QRect drawnRect(const CatLayerRig& rig, double t, double windowHeight);
// The same for each layer that shows, what `paint` can touch, in the order front, back, name
// tag, heart, sleep letters, ground; empty for a layer that does not show.
std::array<QRect, 6> shownRects(const CatLayerRig& rig, const CatRigTimeline::Shown& shown,
                                double windowHeight);

} // namespace CatRigPainter

} // namespace purrlot
