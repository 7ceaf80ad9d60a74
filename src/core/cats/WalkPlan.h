#pragma once

#include "core/cats/CatFacing.h"
#include "core/cats/CatField.h"
#include "core/cats/CatSize.h"

#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace purrlot {

// A walk simulated once when it starts, at 60 steps a second, and recorded every 1/30 s: the
// rig plays it as keyframes and the herd's tick only samples it. Points are screen points,
// y up.
struct WalkPlan {
    struct Sample {
        double time = 0; // seconds since the plan's start
        QPointF point;   // centre of the body box
        double phase = 0;
        double speed = 0;          // points per second
        std::optional<double> hop; // progress of a hop under way, 0 up to 1
        double hopHeight = 0;
        std::optional<double> air; // progress of the hop's airborne middle
        double squash = 0;         // crouch for take-off or landing, 0 to 1
        double lift = 0;           // points above the ground

        bool operator==(const Sample&) const = default;
    };

    // A closed range of sample indices.
    struct Range {
        qsizetype first = 0;
        qsizetype last = 0;

        bool operator==(const Range&) const = default;
    };

    // One stretch of the walk on one cat window. Consecutive parts share their boundary
    // sample, so each window hands over to the next at the same point.
    struct Part {
        Range range;
        std::shared_ptr<CatField> field;
    };

    // What the simulation starts from: the cat as it stands.
    struct Start {
        QPointF position;
        double phase = 0;
        CatFacing facing = CatFacing::left;
        double energy = 0;
        CatSize size = CatSize::medium;
        bool goingHome = false;
        std::vector<QRectF> obstacles; // borders of these make the cat hop
        bool pounced = false;          // the pounce is used up
        double sinceLastHop = 1e9;     // seconds since the last hop started
    };

    using FieldAt = std::function<std::shared_ptr<CatField>(QPointF)>;

    static constexpr double step = 1.0 / 60;
    static constexpr double rate = 30; // samples a second
    static constexpr double longest = 30;
    static constexpr double arrivalDistance = 1.5;
    static constexpr double acceleration = 20;       // pt/s per step
    static constexpr double deceleration = 40;       // pt/s per step
    static constexpr double stride = 34;             // pt per phase unit, medium
    static constexpr double feet = 20;               // below the centre, medium
    static constexpr double lookAhead = 0.62 * 0.45; // seconds at the current speed
    static constexpr double hopSpacing = 0.7;
    static constexpr double edgeHopHeight = 30;
    static constexpr double pounceHeight = 12;
    static constexpr double pounceFrom = 40; // pounce range, medium: nearer than this...
    static constexpr double pounceTo = 8;    // ...and farther than this

    std::vector<Sample> samples;
    CatFacing facing = CatFacing::left;

    // The state at any time, interpolated between the neighbouring samples.
    Sample sample(double t) const;
    // When the latest hop under way at or before `t` started.
    std::optional<double> lastHop(double t) const;

    // How long a hop of that height lasts.
    static double hopDuration(double height);
    // Fills air, squash and lift from hop and hopHeight.
    static void shape(Sample& sample);
    // The fastest the cat walks with that much left to go.
    static double speedCap(double distance, double energy, CatSize size, bool goingHome);
    // Whether the feet below a and b stand on two sides of some obstacle's border.
    static bool crossesEdge(QPointF a, QPointF b, double feet,
                            const std::vector<QRectF>& obstacles);
    // The walk from `start` to `target`, continuing a carried sample's speed and hop.
    static WalkPlan simulate(const Start& start, QPointF target,
                             const std::optional<Sample>& carrying);
    // The plan cut by cat window: the window under the first sample (else `current`) opens
    // the first part; none when there is neither.
    static std::optional<std::vector<Part>> split(const WalkPlan& plan, const FieldAt& fieldAt,
                                                  const std::shared_ptr<CatField>& current);
};

} // namespace purrlot
