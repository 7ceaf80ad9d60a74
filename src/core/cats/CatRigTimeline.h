#pragma once

#include "core/cats/CatAffine.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace purrlot {

// The layers of one cat rig and the animations running on them, as plain numbers. The rig
// sets model values and adds animations with their begin time on the monotonic clock; the
// painter, the hit test and the name tag's place ask `present` for what shows at a time, so
// what is drawn is what is hit.
//
// Coordinates are y up. A layer maps a point p of its own to its parent's as
// position + transform(p − anchor point), the anchor point given as a fraction of the bounds.
class CatRigTimeline {
public:
    // Parents before children; front and back in the box, the rest in the sizer.
    enum class Layer { root, sizer, ground, box, front, back, nameTag, heart, zzz };
    static constexpr int layerCount = 9;

    enum class Property { position, positionY, transform, opacity, contents };
    enum class Timing { linear, easeInEaseOut, easeOut, implicit };

    struct LayerState {
        QRectF bounds;
        QPointF anchor{0.5, 0.5};
        QPointF position;
        CatAffine transform;
        double opacity = 1;
        int contents = -1; // the rig's picture number; none below 0
    };

    // A value of any property: position (x, y), position.y and opacity (first), contents
    // (first, a picture number) or a transform.
    using Value = std::array<double, 6>;

    struct Animation {
        QString key;
        Layer layer = Layer::root;
        Property property = Property::opacity;
        double begin = 0;    // seconds on the monotonic clock
        double duration = 0; // seconds
        std::vector<Value> values;
        std::vector<double> keyTimes; // empty: evenly spread
        Timing timing = Timing::linear;
        bool discrete = false; // jumps to each value at its key time
        bool additive = false; // the value adds to the model value
        bool kept = false;     // holds its last value once done, until removed

        double end() const { return begin + duration; }
    };

    CatRigTimeline();

    // A layer to change: counted as a change, whether or not the caller makes one.
    LayerState& model(Layer layer)
    {
        m_revision = nextRevision();
        return m_layers[index(layer)];
    }
    const LayerState& model(Layer layer) const { return m_layers[index(layer)]; }

    // Replaces any animation under the same key on the same layer.
    void add(Animation animation);
    void remove(Layer layer, const QString& key);
    // Removes every animation under any of the keys on any of the layers, in one pass.
    void remove(std::initializer_list<Layer> layers, std::span<const QString> keys);
    // Whether the layer has the animation at `t`: added and not yet done, or kept.
    bool has(Layer layer, const QString& key, double t) const;
    // Whether anything still moves at `t`: an animation not yet at its end.
    bool isAnimating(double t) const;
    // Drops the animations that are done and not kept.
    void prune(double t);
    const std::vector<Animation>& animations() const { return m_animations; }

    // The layer as shown at `t`.
    LayerState present(Layer layer, double t) const;
    // The map from the layer's own coordinates to its parent's.
    static CatAffine toParent(const LayerState& state);
    // The map from the layer's own coordinates to the window's (the root's parent), as shown
    // at `t`.
    CatAffine toWindow(Layer layer, double t) const;
    // The opacity shown at `t`, its parents' included.
    double opacity(Layer layer, double t) const;
    // Every layer as shown at one time, the animations gone over once for all of them: a
    // frame asks each layer's state, opacity and map several times over.
    struct Shown {
        std::array<LayerState, layerCount> layers;
        bool removed = false;
        const LayerState& operator[](Layer layer) const { return layers[index(layer)]; }
        // As `opacity` and `toWindow` give them at that time.
        double opacity(Layer layer) const;
        CatAffine toWindow(Layer layer) const;
    };
    Shown shown(double t) const;
    // The window rectangle that the layers with pictures cover at `t`; empty when none shows.
    QRectF drawnRect(double t) const;

    // The root layer leaves its window at that time (a fade-out's end).
    void removeAt(double t)
    {
        m_revision = nextRevision();
        m_removedAt = t;
    }
    // Moves on at each change: a layer handed out to change, an animation added or taken away,
    // a removal time set. While it stays and nothing animates, the timeline shows the same at
    // any time.
    std::uint64_t revision() const { return m_revision; }
    bool isRemoved(double t) const { return m_removedAt && t >= *m_removedAt; }

    static Layer parent(Layer layer);
    static Value pointValue(QPointF p) { return {p.x(), p.y(), 0, 0, 0, 0}; }
    static Value scalarValue(double v) { return {v, 0, 0, 0, 0, 0}; }
    static Value transformValue(const CatAffine& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }
    // A layer property's value.
    static Value valueOf(const LayerState& state, Property property);
    // A cubic timing curve's output for progress x in 0 to 1.
    static double timed(Timing timing, double x);

private:
    static int index(Layer layer) { return static_cast<int>(layer); }
    static Value sampled(const Animation& animation, double progress);
    static void apply(LayerState& state, Property property, const Value& value, bool additive);
    static std::uint64_t nextRevision();

    std::array<LayerState, layerCount> m_layers;
    std::vector<Animation> m_animations;
    std::optional<double> m_removedAt;
    std::uint64_t m_revision;
};

} // namespace purrlot
