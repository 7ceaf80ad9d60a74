#pragma once

#include "core/base/Clock.h"
#include "core/base/Date.h"
#include "core/cats/CatCoat.h"
#include "core/cats/CatFacing.h"
#include "core/cats/CatField.h"
#include "core/cats/CatFields.h"
#include "core/cats/CatPose.h"
#include "core/cats/CatRandom.h"
#include "core/cats/CatRig.h"
#include "core/cats/CatSeating.h"
#include "core/cats/CatSize.h"
#include "core/cats/WalkPlan.h"
#include "core/marks/Nicknames.h"
#include "core/session/TriageState.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace purrlot {

class PurrlotModel;

// One session's cat while it is out on the desktop: where it is and where it goes, its scale
// near the tile or tray icon it came out of or goes into, the seat it reports to the seating,
// its idle life while it sits (poses, blinks, tail swishes, dozing) and its walks, simulated
// once into plans that its rig plays, or stepped on the herd's ticks when no plan can be made.
//
// Points are screen points with y growing upward. Main thread only; the timers it starts
// belong to it and are cancelled when it goes.
class Cat final : public QObject {
    Q_OBJECT

public:
    using Facing = CatFacing;
    using Pose = CatPose;
    using Action = std::function<void()>;

    // What a cat needs from around it; everything outlives the cat.
    struct Services {
        Clock* wallClock = nullptr; // hop spacing
        Scheduler* scheduler = nullptr;
        // Seconds on a monotonic clock: walks and plans run on it.
        std::function<double()> mediaTime;
        const CatFields* fields = nullptr;
        CatRandom* random = nullptr;
        // The system's request for reduced motion, read at each use. The herd hands in the
        // board's own reading (its tiles' environment), so cats and tiles always agree.
        std::function<bool()> reduceMotion;
        std::function<QPointF()> pointer;
        // The visible frame of the first screen whose frame holds the point, else the main
        // screen's, else an empty rectangle.
        std::function<QRectF(QPointF)> visibleFrameUnder;
        PurrlotModel* model = nullptr; // opens the session
    };

    // `tile` and `icon` are the screen frames of the session's tile and of the tray item's
    // icon, each when known.
    Cat(Services services, QString id, CatCoat coat, CustomName name, TriageState state, Date since,
        CatSize size, const std::optional<QRectF>& tile, const std::optional<QRectF>& icon,
        QObject* parent = nullptr);
    ~Cat() override;

    // Set by the herd right after creation; present from then on.
    void setRig(std::unique_ptr<CatRig> rig);
    CatRig* rig() const { return m_rig.get(); }

    // Changes of the cat's session.
    void update(const CustomName& name, TriageState state, Date since);
    // Puts the rig's layer on the window under the cat, at the cat's position.
    void place();
    // The cat's scale at a point: it eases down to its home or source scale near them.
    double shrink(QPointF at) const;
    // A new size setting: waits while the cat is still in the tray icon, ignored on the way
    // home.
    void resize(CatSize size);
    // Ends the cat's tie to the tray icon it came out of.
    void outOfTheIcon();
    CatSeating::Seat seat() const;
    // Opens the cat's session, when it is still tracked.
    void open();
    void setPetted(bool petted);

    // The seating's walk order.
    void walk(QPointF to, double after);
    // Stops a walk as soon as it can; false when there is none to stop.
    bool brake();
    // Ends a playing walk at once where it has got to: the cat stands there, no longer
    // walking, as when the screens under it change. Nothing without a plan.
    void stopPlan();
    // A cat told to walk that has not got up yet stays where it sits; false when it has
    // already set off or has nowhere to go.
    bool cancelGetUp();
    // Walks into the tile (else the icon) and fades out, then runs `done`.
    void goHome(const std::optional<QRectF>& tile, const std::optional<QRectF>& icon, Action done);
    // One tick of a cat without a plan; `dt` at most 0.1 s.
    void advance(double dt, double stillFor);
    // How many ticks of `dt`, `interval` seconds apart, a seated cat would go through from
    // now, the pointer still for `stillFor` seconds, without any change to how it looks: no
    // new pose, blink, tail swish or sleep letter. None while it walks or hops; at most `most`.
    int quietTicks(double dt, double interval, double stillFor, int most) const;
    // Fades the cat out where it is.
    void leave();

    // Observed state.
    const QString& id() const { return m_id; }
    const CatCoat& coat() const { return m_coat; }
    const CustomName& name() const { return m_name; }
    TriageState state() const { return m_state; }
    Date since() const { return m_since; }
    CatSize size() const { return m_size; }
    Facing facing() const { return m_facing; }
    bool isWalking() const { return m_isWalking; }
    double walkPhase() const { return m_walkPhase; }
    bool isBlinking() const { return m_isBlinking; }
    double tailAngle() const { return m_tailAngle; }
    bool isPetted() const { return m_isPetted; }
    Pose pose() const { return m_pose; }
    int dozePhase() const { return m_dozePhase; }

    // Draws the cat as it is now.
    void refreshRig();
    // Whether anything the rig shows changed since the rig last drew the cat.
    bool rigIsBehind() const { return m_looks != m_rigLooks; }

    // Plain state, for the herd, the rig and the clock.
    QPointF position() const { return m_position; }
    // The clock moves the cat along a playing plan.
    void setPosition(QPointF position) { m_position = position; }
    const std::optional<QPointF>& target() const { return m_target; }
    double delay() const { return m_delay; }
    std::optional<CatSize> pendingSize() const { return m_pendingSize; }
    bool needsPlacing() const { return m_needsPlacing; }
    bool isArriving() const { return m_isArriving; }
    bool isGoingHome() const { return m_isGoingHome; }
    const std::optional<QPointF>& home() const { return m_home; }
    double homeScale() const { return m_homeScale; }
    bool intoIcon() const { return m_intoIcon; }
    bool cheers() const { return m_cheers; }
    const std::optional<QPointF>& source() const { return m_source; }
    double sourceScale() const { return m_sourceScale; }
    std::optional<double> hop() const { return m_hop; }
    double hopHeight() const { return m_hopHeight; }
    double hopLength() const { return m_hopLength; }
    bool pounced() const { return m_pounced; }
    const std::vector<QRectF>& obstacles() const { return m_obstacles; }
    void setObstacles(std::vector<QRectF> obstacles) { m_obstacles = std::move(obstacles); }
    const std::optional<WalkPlan>& plan() const { return m_plan; }
    double planStarted() const { return m_planStarted; }
    const std::vector<WalkPlan::Part>& parts() const { return m_parts; }
    bool isStepping() const { return m_stepping; }
    std::optional<double> walkingSince() const { return m_walkingSince; }
    bool isBraking() const { return m_braking; }
    std::shared_ptr<CatField> field() const { return m_field.lock(); }
    double blinkIn() const { return m_blinkIn; }
    double swishIn() const { return m_swishIn; }

    Action onClick;
    Action onSendHome;

    // The scale at which the body box fits a rectangle, at least 0.15.
    double scale(const QRectF& toFit) const;
    // The rig layer's position in the current window for a screen point.
    QPointF spot(QPointF point) const;

    // Measures at medium size.
    static constexpr double bodyWidth = 112;
    static constexpr double bodyHeight = 96;
    static constexpr double reach = 160;      // of the shrink near home or source
    static constexpr double startHeight = 48; // above the screen's visible bottom
    static constexpr double sameGoal = 24;    // an order this near a plan's goal keeps the plan
    static constexpr double alreadyThere = 2; // an order this near a seated cat is no walk
    static constexpr double iconDelay = 0.2;  // the longest start delay while in the icon
    static constexpr double tilePause = 0.5;  // before fading into a tile
    static constexpr double blinkLength = 0.15;
    static constexpr double swishBeat = 0.06; // between two tail angles

Q_SIGNALS:
    void nameChanged();
    void stateChanged();
    void sinceChanged();
    void sizeChanged();
    void facingChanged();
    void isWalkingChanged();
    void walkPhaseChanged();
    void isBlinkingChanged();
    void tailAngleChanged();
    void isPettedChanged();
    void poseChanged();
    void dozePhaseChanged();

private:
    // A look the views observe changes: stored, counted for the rig, and told; false when it
    // was already so.
    template <typename T> bool changeLook(T& field, const T& value, void (Cat::*changed)())
    {
        if (value == field)
            return false;
        field = value;
        ++m_looks;
        Q_EMIT(this->*changed)();
        return true;
    }
    // Setters of the observed properties: only a change is published.
    void setSize(CatSize size) { changeLook(m_size, size, &Cat::sizeChanged); }
    void setFacing(Facing facing) { changeLook(m_facing, facing, &Cat::facingChanged); }
    void setWalking(bool walking) { changeLook(m_isWalking, walking, &Cat::isWalkingChanged); }
    void setWalkPhase(double phase) { changeLook(m_walkPhase, phase, &Cat::walkPhaseChanged); }
    void setBlinking(bool blinking) { changeLook(m_isBlinking, blinking, &Cat::isBlinkingChanged); }
    void setTailAngle(double angle) { changeLook(m_tailAngle, angle, &Cat::tailAngleChanged); }
    void setPose(Pose pose) { changeLook(m_pose, pose, &Cat::poseChanged); }
    void setDozePhase(int phase) { changeLook(m_dozePhase, phase, &Cat::dozePhaseChanged); }

    bool reduceMotion() const;
    double mediaNow() const;
    double sinceLastHop() const;
    Pose idlePose(double stillFor) const;

    void idle(double dt, double stillFor);
    void swish();
    void swishStep(size_t index);

    void head(QPointF to, double after);
    void turn(QPointF to, const WalkPlan::Sample& from, const WalkPlan& plan);
    void settle(QPointF at, double phase);
    void startPlan(WalkPlan plan, std::vector<WalkPlan::Part> parts);
    void playPart(size_t index);
    void finishPlan();
    void startHop(double height);
    bool crossesEdge(QPointF from, QPointF to) const;
    void arrivedHome();
    // Back to seated after the end of a walk.
    void restAfterWalk();
    std::optional<std::pair<WalkPlan, std::vector<WalkPlan::Part>>>
    makePlan(QPointF to, const std::optional<WalkPlan::Sample>& carrying) const;

    Services m_services;
    std::unique_ptr<CatRandom> m_ownRandom; // when none is given
    std::unique_ptr<CatRig> m_rig;

    QString m_id;
    CatCoat m_coat;
    CustomName m_name;
    TriageState m_state;
    Date m_since;
    CatSize m_size;
    Facing m_facing = Facing::left;
    bool m_isWalking = false;
    double m_walkPhase = 0;
    bool m_isBlinking = false;
    double m_tailAngle = 0;
    bool m_isPetted = false;
    Pose m_pose = Pose::standing;
    int m_dozePhase = 0;
    // Changes to what the rig shows, and how many of them it had drawn at its last refresh.
    quint64 m_looks = 0;
    quint64 m_rigLooks = 0;

    std::optional<CatSize> m_pendingSize;
    bool m_needsPlacing = true;
    bool m_isArriving = true;
    std::weak_ptr<CatField> m_field;
    QPointF m_position;
    std::optional<QPointF> m_target;
    double m_delay = 0;
    double m_blinkIn = 2.5;
    double m_swishIn = 4.0;
    double m_dozeIn = 0.5;
    bool m_isGoingHome = false;
    Action m_onHome;
    std::optional<QPointF> m_home;
    double m_homeScale = 1;
    bool m_cheers = false;
    std::optional<QPointF> m_source;
    double m_sourceScale = 1;
    std::optional<double> m_hop;
    double m_hopHeight = 0;
    double m_hopLength = 0.5;
    Date m_lastHop = Date::distantPast();
    bool m_pounced = false;
    std::vector<QRectF> m_obstacles;
    std::optional<WalkPlan> m_plan;
    double m_planStarted = 0;
    std::unique_ptr<ScheduledTask> m_planEnds;
    bool m_stepping = false;
    std::optional<double> m_walkingSince;
    bool m_braking = false;
    bool m_intoIcon = false;
    std::vector<WalkPlan::Part> m_parts;

    std::unique_ptr<ScheduledTask> m_blinkEnds;
    std::unique_ptr<ScheduledTask> m_nextSwish;
    std::unique_ptr<ScheduledTask> m_homeTask;
};

} // namespace purrlot
