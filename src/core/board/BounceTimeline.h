#pragma once

#include "core/board/Spring.h"
#include "core/board/TimingCurve.h"
#include "core/session/TriageState.h"

#include <QtGlobal>

namespace purrlot {

// The hops a tile makes when its session newly wants the user: each hop springs up and back
// down, hops are 2 s apart, and every way out (the last hop, a cancel) eases the tile back to
// rest. With the default three hops the tile hops at 0 s, 2.34 s and 4.68 s.
class BounceTimeline {
public:
    enum class Curve { spring, easeOut };
    // At `at` seconds after the start, animate the offset to `offset` along `curve`.
    struct Step {
        double at = 0;
        double offset = 0;
        Curve curve = Curve::spring;

        bool operator==(const Step&) const = default;
    };

    static constexpr double hopHeight = 15; // points at scale 1, upwards
    static constexpr double upTime = 0.34;  // from the rise to the fall
    static constexpr double restTime = 2;   // from the fall to the next rise
    static constexpr double settleDuration = 0.14;
    static constexpr Spring spring{1, 240, 10, 0};
    static constexpr TimingCurve settleCurve = TimingCurve::easeOut();

    // A tile hops only when motion is allowed and the count is at least one; with no hops
    // the timeline is empty (whatever ran before is still cancelled and eased back).
    BounceTimeline(qint64 bounceCount, double scale, bool reduceMotion);

    bool isEmpty() const { return m_hops == 0; }
    qint64 hops() const { return m_hops; }
    // Two steps per hop, then the ease back to rest; fewer once cancelled.
    qint64 stepCount() const;
    Step step(qint64 index) const;

    // The sequence was cancelled `at` seconds after it started: no rise or fall after that
    // moment, and the ease back to rest starts then. A cancel after the end changes nothing.
    void cancel(double at);

    // The offset (negative is up) `t` seconds after the start, each step starting from where
    // the one before had brought the tile.
    double offsetAt(double t) const;
    // When the last step's motion has come to rest.
    double endTime() const;

    // Acknowledging a session ends its hops; so does its state changing to one that does not
    // wait on the user (a change between blocked and done does not).
    static bool settlesOnStateChange(TriageState to) { return !isWaitingOnYou(to); }

private:
    qint64 naturalSteps() const { return m_hops == 0 ? 0 : 2 * m_hops + 1; }
    Step naturalStep(qint64 index) const;
    double valueAfter(const Step& step, double from, double elapsed) const;

    qint64 m_hops = 0;
    double m_height = 0;
    qint64 m_cancelledSteps = -1; // steps kept before the cancel's ease, or -1
    double m_cancelledAt = 0;
};

} // namespace purrlot
