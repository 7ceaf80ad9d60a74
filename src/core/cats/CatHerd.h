#pragma once

#include "core/base/Clock.h"
#include "core/base/Date.h"
#include "core/cats/Cat.h"
#include "core/cats/CatHerdActions.h"
#include "core/cats/CatSeating.h"
#include "core/cats/CatSize.h"
#include "core/cats/CatsHome.h"
#include "core/session/Session.h"
#include "core/session/TriageState.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace purrlot {

class DesktopWindows;
class PowerState;
class PurrlotModel;
class Settings;
class WallAlarm;
struct TrackedSession;

// Every desktop cat: which sessions on the board get one (waiting or finished, their tile
// nagging, not sent home, at most ten and the oldest first), where a new cat comes out (its
// tile, else the tray icon, else the bottom of the screen), the cats' clock, which runs only as
// fast as what the cats are doing needs and stops without cats, the seating pass that makes
// them follow the pointer, and what a click or a cat's menu does with them.
//
// Points are the cats' screen points, y up, origin at the bottom left of the first screen.
// Main thread only. The program makes one and hands it to the board, the tray, the settings and
// the cat windows.
class CatHerd final : public QObject, public CatHerdActions {
    Q_OBJECT

public:
    // A screen's whole frame and the part of it that panels leave free, in screen points.
    struct Screen {
        QRectF frame;
        QRectF visible;
    };

    // What the herd needs from around it; everything outlives the herd.
    struct Services {
        PurrlotModel* model = nullptr;
        Settings* settings = nullptr;
        Clock* wallClock = nullptr;
        Scheduler* scheduler = nullptr;
        WallAlarm* alarm = nullptr; // the end of a snooze
        // Seconds on a monotonic clock: the cats' walks and plans.
        std::function<double()> mediaTime;
        // Seconds of the system's uptime: the seating's clock.
        std::function<double()> uptime;
        CatFields* fields = nullptr;
        const DesktopWindows* windows = nullptr;
        // Whether a window of ours stands above the cats (the search panel): as the menus, it
        // is no obstacle. Every other window is, ours included (the board, Settings, the
        // report).
        std::function<bool(quint64)> aboveCats;
        const PowerState* power = nullptr;
        CatRandom* random = nullptr; // the cats' own when none
        // The screens in the system's order, the primary one first.
        std::function<std::vector<Screen>()> screens;
        // The pointer, in screen points.
        std::function<QPointF()> pointer;
        // Asks the pointer's place afresh: one moved by a program (a warp) reaches no watch of
        // the devices, so the clock looks for it whenever it wakes.
        std::function<void()> lookAtPointer;
        // Qt's global logical pixels to screen points (the windows' frames).
        std::function<QRectF(const QRectF&)> fromQt;
        // The board's own reading of the request for reduced motion, so cats and tiles agree.
        std::function<bool()> reduceMotion;
        // Where a session's tile is on screen, when it can be seen, and why not.
        std::function<std::optional<QRectF>(const QString&)> tileFrame;
        std::function<QString(const QString&)> whyNoTile;
        // The tray icon's frame, when there is one to come out of, and why not.
        std::function<std::optional<QRectF>()> iconFrame;
        std::function<QString()> whyNoIcon;
        std::function<std::unique_ptr<CatRig>(Cat&)> makeRig;
        // Drops the cached pictures of every other size.
        std::function<void(CatSize)> forgetOtherSizes;
        OptionalDate launched; // the program's start, for the log
    };

    // At most this many cats are out for waiting sessions.
    static constexpr int maxCats = 10;
    // A new cat with nowhere to come out of waits this long for its tile or the tray icon.
    static constexpr double waitForAnchor = 2.0;
    static constexpr double retryAfter = 0.2;
    // The clock re-syncs at least this often while cats are out.
    static constexpr double syncEvery = 2.0;
    // Pointer moves up to this far are jitter, not a move.
    static constexpr double jitter = 2.0;
    // The longest step of a cat stepped by the clock.
    static constexpr double maxStep = 0.1;
    // The clock's rates: while a cat is stepped (in power saving), while the pointer is near
    // or a walk plays, and while everything rests.
    static constexpr double fastRate = 1.0 / 30;
    static constexpr double fastRateSaving = 1.0 / 20;
    static constexpr double nearRate = 1.0 / 15;
    static constexpr double restRate = 0.25;
    // The clock rests only once the pointer has been still this long: time for the cats to
    // hold, settle or re-seat round it.
    static constexpr double settleAfter = 1.0;
    // Above this many obstacles no more windows are added.
    static constexpr int obstacleCap = 40;
    // Windows this small never make a cat hop.
    static constexpr double smallestWidth = 80;
    static constexpr double smallestHeight = 60;
    // The cats' "Snooze" menu, in minutes.
    static constexpr std::array<int, 4> snoozeMinutes = {1, 2, 5, 10};

    explicit CatHerd(Services services, QObject* parent = nullptr);
    ~CatHerd() override;

    // Brings the cats in line with the model: lets out the cats that are due, updates the
    // ones out and sends the rest home.
    void sync();
    // Whether a session's tile nags with a cat ("Doz Ava").
    bool nags(const Session& session) const;
    // Stores a tile's choice and syncs.
    void setNags(bool on, const Session& session);
    // The triage states that get cats.
    std::set<TriageState> events() const;
    bool everyTile() const;

    // CatHerdActions
    std::vector<Cat*> catsOut() const override;
    std::vector<Cat*> catsFading() const override;
    void pointerMoved() override;
    void click(Cat& cat, CatClickModifier modifier) override;
    void snooze(const QString& id, int minutes) override;
    void sendAllHome() override;
    // Keeps the session's cat at home until the session waits anew.
    void sendHome(const QString& id);

    // The clock's step and the seating pass; the clock calls them.
    void tick();
    void seat(QPointF pointer);
    // The rectangles whose borders make a walking cat of that size hop: the screens, the strip
    // below each screen's top panel, and the board and other programs' windows, frontmost
    // first.
    std::vector<QRectF> edges(CatSize size) const;
    // The visible frame of the first screen that holds the point, else the first screen's,
    // else an empty rectangle.
    QRectF visibleFrame(QPointF at) const;

    // Observed and plain state.
    Cat* cat(const QString& id) const;
    const QHash<QString, bool>& ticks() const { return m_ticks; }
    const CatsHome& home() const { return m_home; }
    const CatSeating& seating() const { return m_seating; }
    const QHash<QString, Date>& waitingSince() const { return m_waitingSince; }
    bool syncPending() const { return m_syncPending; }
    int keepUps() const { return m_keepUps; }
    bool pointerNear() const { return m_pointerNear; }
    double timerInterval() const { return m_timerInterval; }
    // Whether the clock sleeps through the quiet ticks of its rest rate: every cat sits, the
    // pointer has been still a while and its next move is reported.
    bool isResting() const { return m_restSlot > 0; }
    OptionalDate wakeAt() const { return m_wakeAt; }
    Date stillSince() const { return m_stillSince; }

Q_SIGNALS:
    // A cat came out or is gone.
    void catsChanged();
    void ticksChanged();

private:
    void resizeIfChanged();
    QHash<QString, bool> storedTicks() const;
    void walkHome(const QString& id);
    void letOut(const TrackedSession& tracked, Date now);
    void removeCat(const QString& id);
    void dropDeparted();
    void pace();
    void rest();
    void wakeAt(int slot);
    void restWake(int slot);
    void lookAtPointer();
    void syncSoon();
    void wakeForSnoozes();
    const TrackedSession* tracked(const QString& id) const;
    Cat::Services catServices();
    QPointF pointer() const;
    CatSize chosenSize() const;

    Services m_services;
    std::unique_ptr<CatRandom> m_ownRandom;
    QHash<QString, bool> m_ticks;
    // In the order they came out.
    std::vector<std::pair<QString, std::unique_ptr<Cat>>> m_cats;
    // Cats home, kept while their fade shows, and until the herd next runs: the last call of one
    // of them is still running.
    std::vector<std::unique_ptr<Cat>> m_departed;
    CatsHome m_home;
    std::unique_ptr<ScheduledTask> m_wake;
    OptionalDate m_wakeAt;
    QHash<QString, Date> m_waitingSince;
    bool m_syncPending = false;
    std::unique_ptr<ScheduledTask> m_deferredSync;
    CatSeating m_seating{CatSize::medium};
    int m_keepUps = 0;
    std::unique_ptr<ScheduledTask> m_timer;
    double m_timerInterval = 0;
    Date m_lastTick;
    // The pointer at the last tick.
    QPointF m_tickPointer;
    bool m_ticking = false;
    // While resting, the rest tick after the last one (1 the next) that the clock wakes for;
    // otherwise whether the clock ticks at its interval.
    int m_restSlot = 0;
    bool m_periodic = false;
    // The cats out at the last tick, and whether this one may leave the seating alone.
    std::vector<Cat*> m_seatedCats;
    // The seating pass's cats and their seats, kept for their room.
    std::vector<Cat*> m_walkers;
    std::vector<CatSeating::Seat> m_seats;
    bool m_seatingSettled = false;
    Date m_lastSync;
    // When the pointer's place was last asked afresh.
    OptionalDate m_lastLook;
    QPointF m_lastPointer;
    Date m_stillSince;
    bool m_pointerNear = false;
};

} // namespace purrlot
