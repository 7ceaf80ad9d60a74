#pragma once

#include "core/base/Date.h"
#include "core/cats/CatSize.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace purrlot {

// Where the cats sit round the pointer and when they get up. The cats gather in numbered
// places round an anchor near the pointer, below it when there is room, in two rows, right and
// left in turn. The pointer may wander within a leash without disturbing them; beyond it they
// follow. They hold still while the pointer is on one of them, re-seat when it comes to rest on
// top of one, and seat newcomers where neither the pointer nor another cat is.
//
// Points are screen points with y growing upward, origin at the bottom left of the first
// screen; `now` is seconds of the system's uptime. No timers, no screens: the herd calls
// decide() once per tick and hands in a lookup of the visible frame of the screen under a point.
class CatSeating {
public:
    // What a cat is doing, as far as the seating cares.
    struct Motion {
        enum class Kind { still, walking, gettingUp };

        Kind kind = Kind::still;
        double walkingFor = 0; // seconds since it started to move, while walking

        static constexpr Motion still() { return Motion{Kind::still, 0}; }
        static constexpr Motion walking(double seconds) { return Motion{Kind::walking, seconds}; }
        // Told to walk, not yet moving.
        static constexpr Motion gettingUp() { return Motion{Kind::gettingUp, 0}; }

        bool isMoving() const { return kind != Kind::still; }
        bool operator==(const Motion&) const = default;
    };

    // What a cat reports about itself.
    struct Seat {
        QString id;   // session id
        Date since;   // the session's since-time; the longest waiting cat sits first
        QRectF frame; // the body box
        QRectF tag;   // the name tag
        Motion motion;
        bool arriving = false; // has not yet reached its first seat

        bool operator==(const Seat&) const = default;
    };

    struct Walk {
        QString id;
        int place = 0;
        QPointF to;

        bool operator==(const Walk&) const = default;
    };

    enum class Hold {
        cancelGetUp, // a cat about to get up stays
        brake,       // a cat that has only just got up stops
    };

    struct Reason {
        enum class Kind { pointerMoved, pointerStopped, firstOut, newcomer, resized };

        Kind kind = Kind::newcomer;
        double distance = 0; // pointerMoved, pointerStopped
        double leash = 0;    // pointerMoved

        static constexpr Reason pointerMoved(double distance, double leash)
        {
            return Reason{Kind::pointerMoved, distance, leash};
        }
        static constexpr Reason pointerStopped(double distance)
        {
            return Reason{Kind::pointerStopped, distance, 0};
        }
        static constexpr Reason firstOut() { return Reason{Kind::firstOut, 0, 0}; }
        static constexpr Reason newcomer() { return Reason{Kind::newcomer, 0, 0}; }
        static constexpr Reason resized() { return Reason{Kind::resized, 0, 0}; }

        bool operator==(const Reason&) const = default;
    };

    // The outcome of one decision: where cats walk, why, and which cats hold.
    struct Move {
        std::vector<Walk> walks;
        std::optional<Reason> reason;
        QHash<QString, Hold> holds;

        bool operator==(const Move&) const = default;
    };

    // The distances at a size: the medium value times the size's scale.
    struct Measures {
        QSizeF footprint;    // a place's box
        double beside;       // margin round a cat
        double belowTag;     // reach of the tag zone below a cat
        double lingerWithin; // the pointer lingers while it stays this close
        double keepUpAfter;  // leash while following
        double followAfter;  // leash while seated
        double feet;         // feet below a cat's centre (the walk's)
        double belowMenuBar; // depth of the menu-bar strip (the seating pass's obstacles)

        explicit Measures(CatSize size);
    };

    // The visible frame of the screen under a point.
    using ScreenAt = std::function<QRectF(QPointF)>;

    // Medium lengths and the times, which are the same at every size.
    static constexpr QSizeF footprint{112, 96};
    static constexpr double beside = 16;
    static constexpr double belowTag = 44;
    static constexpr double lingerWithin = 24;
    static constexpr double keepUpAfter = 30;
    static constexpr double followAfter = 90;
    static constexpr double brakeWithin = 0.5; // a cat walking for less than this brakes
    static constexpr double lingerFor = 0.2;   // lingering this long on a cat moves the leash
    static constexpr double restAfter = 0.15;  // the pointer counts as resting after this
    static constexpr double gapsLast = 3;      // a place left this recently is a gap

    explicit CatSeating(CatSize size);

    // One decision, given the pointer, the time and the seats of the cats that are out and not
    // going home. `screen` is called only when a rectangle is needed, once at most.
    Move decide(QPointF pointer, double now, const std::vector<Seat>& seats,
                const ScreenAt& screen);
    // Everything back to the start except the size.
    void reset();
    // A new size re-seats the cats at their places' new spots.
    void resize(CatSize size);

    const std::optional<QPointF>& anchor() const { return m_anchor; }
    const std::optional<QPointF>& leashFrom() const { return m_leashFrom; }
    const QHash<QString, int>& places() const { return m_places; }
    const std::optional<QString>& near() const { return m_near; }
    CatSize size() const { return m_size; }
    // The places left recently.
    QSet<int> gaps() const;

    // How many cats fit across a screen this wide.
    static int room(double width, CatSize size);
    // Where the cat in place `place` sits round `centre` on a screen with this visible frame.
    static QPointF spot(int place, QPointF centre, const QRectF& screen, CatSize size);
    // Whether the pointer is on that cat: on its body, or, for a cat below the anchor (or
    // without one), on its name tag or the strip below it.
    static bool isNear(QPointF pointer, const Seat& seat, const std::optional<QPointF>& anchor,
                       CatSize size);
    // Whether the cats are following the pointer: some seated cat is on its way.
    static bool isFollowing(const std::vector<Seat>& seats);

    bool operator==(const CatSeating&) const = default;

private:
    struct Linger {
        double since = 0;
        QPointF at;

        bool operator==(const Linger&) const = default;
    };
    enum class Resizing { pending, settling };

    Move layOut(const std::vector<const Seat*>& seats, QPointF centre, const ScreenAt& screen,
                Reason why);
    Move reseat(const std::vector<const Seat*>& seats, QPointF pointer, const ScreenAt& screen);
    bool headingUnder(QPointF pointer, const std::vector<Seat>& seats,
                      const ScreenAt& screen) const;

    std::optional<QPointF> m_anchor;
    // A second point the leash is measured from: where the pointer last lingered on a cat,
    // entered a gap, or stood when a cat left from under it.
    std::optional<QPointF> m_leashFrom;
    QHash<QString, int> m_places;
    std::optional<QString> m_near;
    QHash<int, double> m_vacated; // place left, and when
    std::optional<QPointF> m_lastPointer;
    std::optional<QPointF> m_restPoint;
    double m_stillSince = 0;
    std::optional<Linger> m_linger;
    QSet<QString> m_under;      // the cats the pointer was on at the last decision
    bool m_restPending = false; // the cats got up to follow; look again when the pointer rests
    CatSize m_size;
    std::optional<Resizing> m_resizing;
};

} // namespace purrlot
