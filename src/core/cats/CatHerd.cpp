/*
 * Turns the board's sessions into cats on the desktop and moves those cats about. Settings
 * changes, clicks, snoozes and a cat reaching home all end in a sync, which picks the sessions due
 * a cat, sends the other cats home, updates the ones out and lets new ones out. The seating pass
 * works apart from that: it hands the pointer and the cats' seats to the seating, then carries out
 * the holds and walks it decides on. A cat lives in m_cats until it is home, then in m_departed
 * until its rig is gone, so a sync must not assume that a cat off the list is destroyed.
 */
#include "core/cats/CatHerd.h"

#include "core/base/KeyNames.h"
#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/cats/CatClickAction.h"
#include "core/cats/CatSettings.h"
#include "core/model/DemoSessions.h"
#include "core/model/PurrlotModel.h"
#include "core/system/DesktopWindows.h"
#include "core/system/SystemServices.h"
#include "core/system/WallAlarm.h"

#include <QLineF>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <map>

namespace purrlot {

namespace {

// Builds the key under which a session's tick is kept, both in m_ticks and in the stored setting.
// The part after the prefix is the same nickname key whose fingerprint chooses the coat in letOut.
QString tileKey(const Session& session)
{
    return QStringLiteral("tile:") + Nicknames::key(session);
}

// The screen test of a pointer: the left and top edges belong to the rectangle, the right and
// bottom ones do not (y up).
bool mouseIn(QPointF point, const QRectF& rect)
{
    // With y up, QRectF's bottom() is the greater y and so the upper edge on screen. For a screen
    // from y 0 to 1000, a point at 1000 is inside and one at 0 is not, so two screens that share
    // an edge never both claim a point on it.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() > rect.top() &&
           point.y() <= rect.bottom();
}

// Medium measures of the seating pass.
constexpr double nearMargin = 16;
// Compared with the leash of a pointer move, after scaling to the seating's size: a shorter leash
// counts as keeping up and is not logged walk by walk.
constexpr double followThreshold = 90;
constexpr double placeDelay = 0.14;
constexpr double lazyDelay = 0.45;

QString quoted(const QString& title)
{
    return u'\'' + title + u'\'';
}

} // namespace

// The stored ticks are read before the settings are watched, so the first change is compared with
// real values and not with an empty table.
CatHerd::CatHerd(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.random) {
        m_ownRandom = std::make_unique<CatRandom>();
        m_services.random = m_ownRandom.get();
    }
    m_ticks = storedTicks();
    // A cat setting changed by another program (the settings file edited by hand) applies at
    // once, as one changed from our own settings window does.
    connect(m_services.settings, &Settings::changed, this, [this](const QString& key) {
        // setNags puts its tick into m_ticks before storing it, so the change it causes here finds
        // both tables equal and ticksChanged is not emitted a second time.
        if (key == CatSettings::tiles.key) {
            QHash<QString, bool> stored = storedTicks();
            if (stored != m_ticks) {
                m_ticks = std::move(stored);
                Q_EMIT ticksChanged();
            }
        }
        if (key == CatSettings::tiles.key || key == CatSettings::everyTile.key ||
            key == CatSettings::whenWaiting.key || key == CatSettings::whenFinished.key ||
            key == CatSizes::setting.key || key == DemoSessions::paradeKey)
            syncSoon();
    });
    const Date now = m_services.wallClock->now();
    m_lastTick = now;
    m_lastSync = now;
    m_stillSince = now;
}

// The scheduled tasks are released before the cats their callbacks could reach, and the cats
// before m_ownRandom, which they may still point to.
CatHerd::~CatHerd()
{
    m_timer.reset();
    m_wake.reset();
    m_deferredSync.reset();
    m_cats.clear();
    m_departed.clear();
}

// MARK: - Which sessions nag

std::set<TriageState> CatHerd::events() const
{
    // With both settings off the set is empty, no session is a candidate, and the next sync sends
    // every cat home.
    std::set<TriageState> events;
    if (m_services.settings->get(CatSettings::whenWaiting))
        events.insert(TriageState::blocked);
    if (m_services.settings->get(CatSettings::whenFinished))
        events.insert(TriageState::done);
    return events;
}

// Values pass through toBool, so a file edited by hand may hold text: empty text, "0" and "false"
// read as false, other text as true.
QHash<QString, bool> CatHerd::storedTicks() const
{
    QHash<QString, bool> ticks;
    const QVariantMap stored = m_services.settings->get(CatSettings::tiles);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        ticks.insert(it.key(), it.value().toBool());
    return ticks;
}

bool CatHerd::everyTile() const
{
    return m_services.settings->get(CatSettings::everyTile);
}

// Three answers in order of rank: a demo session nags whenever the parade is on, whatever its
// tick; then a stored tick decides, even a false one; only a tile without a tick follows
// everyTile. With everyTile on and a stored false, the tile stays quiet.
bool CatHerd::nags(const Session& session) const
{
    if (session.providerID == DemoSessions::providerID &&
        DemoSessions::paradeIsOn(*m_services.settings))
        return true;
    const auto found = m_ticks.constFind(tileKey(session));
    return found != m_ticks.cend() ? *found : everyTile();
}

// The setting holds the whole table as one value, so all ticks are written back and not just the
// changed one. The sync comes last, when nags already gives the new answer.
void CatHerd::setNags(bool on, const Session& session)
{
    m_ticks.insert(tileKey(session), on);
    Q_EMIT ticksChanged();
    QVariantMap stored;
    for (auto it = m_ticks.cbegin(); it != m_ticks.cend(); ++it)
        stored.insert(it.key(), it.value());
    m_services.settings->set(CatSettings::tiles, stored);
    sync();
}

// MARK: - Sync

void CatHerd::sync()
{
    // The size is brought up to date before anything else is worked out, because letOut gives new
    // cats the seating's size.
    dropDeparted();
    resizeIfChanged();
    const std::set<TriageState> wanted = events();
    const Date now = m_services.wallClock->now();
    const PurrlotModel& model = *m_services.model;

    // These pointers lead into the model's own list, so the list must not change before the loop
    // that lets the cats out is done.
    std::vector<const TrackedSession*> candidates;
    for (const TrackedSession& tracked : model.sessions()) {
        if (wanted.contains(tracked.state) && nags(tracked.session) &&
            !m_home.keepsHome(tracked.id(), tracked.since, now))
            candidates.push_back(&tracked);
    }
    // Oldest wait first, so that the cut below drops the newest. Sessions with equal times keep
    // the model's order, which stops cats from swapping in and out between syncs.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const TrackedSession* a, const TrackedSession* b) { return a->since < b->since; });
    // The room is measured on the screen under the pointer and clamped to 0 to maxCats. With 14
    // candidates and room for 6, the 6 oldest stay; a room of 25 still gives 10, and a negative
    // one gives none. The list is never made longer.
    const int room = CatSeating::room(visibleFrame(pointer()).width(), chosenSize());
    candidates.resize(std::min<size_t>(candidates.size(), size_t(std::clamp(room, 0, maxCats))));

    QSet<QString> kept;
    for (const TrackedSession* tracked : candidates)
        kept.insert(tracked->id());

    // The ids are copied out first because a walk home ends in removeCat, which erases from m_cats
    // and would upset a loop running over it.
    std::vector<QString> leaving;
    for (const auto& [id, cat] : m_cats) {
        if (!kept.contains(id))
            leaving.push_back(id);
    }
    for (const QString& id : leaving)
        walkHome(id);
    // A session that stops being a candidate loses its waiting mark, so if it comes back it gets
    // the full wait for an anchor again.
    for (auto it = m_waitingSince.begin(); it != m_waitingSince.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = m_waitingSince.erase(it);
    }

    // A cat still on its way home is found here too, so its session does not get a second one. The
    // sync asked for when that cat is gone can let out a new one.
    for (const TrackedSession* tracked : candidates) {
        if (Cat* out = cat(tracked->id())) {
            out->update(model.displayName(tracked->session), tracked->state, tracked->since);
            continue;
        }
        letOut(*tracked, now);
    }

    // Taken from every session on the board, since those kept at home were filtered out of the
    // candidates. For a repeated id the first entry counts, as it does in tracked, whose time is
    // the one handed to m_home.
    QHash<QString, Date> keeping;
    for (const TrackedSession& tracked : model.sessions()) {
        if (!keeping.contains(tracked.id()))
            keeping.insert(tracked.id(), tracked.since);
    }
    m_home.forget(keeping, now);
    wakeForSnoozes();
    pace();
}

// Makes one cat, or puts it off. A tile is preferred to the icon, and the caller has already made
// sure that the session has no cat.
void CatHerd::letOut(const TrackedSession& tracked, Date now)
{
    const QString& id = tracked.id();
    const CustomName name = m_services.model->displayName(tracked.session);
    const std::optional<QRectF> tile =
        m_services.tileFrame ? m_services.tileFrame(id) : std::nullopt;
    const std::optional<QRectF> icon = m_services.iconFrame ? m_services.iconFrame() : std::nullopt;
    // With neither anchor the first try is remembered and later syncs measure from it. If the
    // first was at 100.0, a sync at 101.5 waits on and one at 102.0 or later lets the cat out from
    // the bottom of the screen.
    if (!tile && !icon) {
        if (!m_waitingSince.contains(id))
            m_waitingSince.insert(id, now);
        const Date first = m_waitingSince.value(id);
        if (now - first < waitForAnchor) {
            syncSoon();
            return;
        }
    }
    m_waitingSince.remove(id);

    const QString origin = tile   ? QStringLiteral("from its tile")
                           : icon ? QStringLiteral("from the menu bar icon")
                                  : QStringLiteral("from the bottom of the screen");
    const Date launched = m_services.launched.value_or(now);
    PurrlotLog::note(QStringLiteral("cat out for %1: %2 — tile: %3, icon: %4, %5s after launch")
                         .arg(quoted(name.title), origin,
                              m_services.whyNoTile ? m_services.whyNoTile(id) : QStringLiteral("?"),
                              m_services.whyNoIcon ? m_services.whyNoIcon() : QStringLiteral("?"),
                              QLocale().toString(now - launched, 'f', 1)));

    const CatCoat coat = CatCoat::coat(CatCoat::fingerprint(Nicknames::key(tracked.session)));
    auto cat = std::make_unique<Cat>(catServices(), id, coat, name, tracked.state, tracked.since,
                                     m_seating.size(), tile, icon);
    // Stays valid after the move into m_cats: the vector may shift its pointers as it grows, but
    // the cat itself stays where it is.
    Cat* raw = cat.get();
    if (m_services.makeRig)
        cat->setRig(m_services.makeRig(*cat));
    // The cat gets its place and the rig is refreshed before the rig appears. A herd without
    // makeRig still gets its cat, so the rig is tested before use.
    cat->place();
    cat->refreshRig();
    if (CatRig* rig = cat->rig())
        rig->appear();
    raw->onClick = [this, raw] {
        // The cat sets off, and shows it, before its session's window is looked for: the look
        // goes through the process table and the window system and may take a while.
        sendHome(raw->id());
        if (m_services.fields)
            m_services.fields->ticked();
        // The cat is still there even if sendHome has already ended its walk, because removeCat
        // moves it to m_departed instead of destroying it.
        raw->open();
    };
    // The capture copies the id, since the tracked session it was read from may leave the board
    // before the cat does.
    raw->onSendHome = [this, id] { sendHome(id); };
    m_cats.emplace_back(id, std::move(cat));
    Q_EMIT catsChanged();
}

// The two lambdas hold this herd, so a cat must not outlive it; the herd owns its cats in both
// lists. The random source is set by now, as the constructor fills it in when none was given.
Cat::Services CatHerd::catServices()
{
    Cat::Services s;
    s.wallClock = m_services.wallClock;
    s.scheduler = m_services.scheduler;
    s.mediaTime = m_services.mediaTime;
    s.fields = m_services.fields;
    s.random = m_services.random;
    s.reduceMotion = m_services.reduceMotion;
    s.pointer = [this] { return pointer(); };
    s.visibleFrameUnder = [this](QPointF at) { return visibleFrame(at); };
    s.model = m_services.model;
    return s;
}

// Compares the chosen size with the one the seating last took, so repeated syncs cost nothing
// until the setting changes.
void CatHerd::resizeIfChanged()
{
    const CatSize size = chosenSize();
    if (m_seating.size() == size)
        return;
    m_seating.resize(size);
    // The seating has new places to give: a resting clock may not take it as settled.
    m_seatedCats.clear();
    for (const auto& [id, cat] : m_cats)
        cat->resize(size);
    // By now the cats in m_cats, those walking home included, have taken the new size.
    if (m_services.forgetOtherSizes)
        m_services.forgetOtherSizes(size);
    PurrlotLog::note(
        QStringLiteral("cats: size now %1, %2 out").arg(toString(size)).arg(m_cats.size()));
}

// Each sync names a leaving cat again for as long as it is walking, so the test for one already
// going home keeps the walk from being started over and logged twice.
void CatHerd::walkHome(const QString& id)
{
    Cat* out = cat(id);
    if (!out || out->isGoingHome())
        return;
    PurrlotLog::note(QStringLiteral("cat going home: ") + quoted(out->name().title));
    const std::optional<QRectF> tile =
        m_services.tileFrame ? m_services.tileFrame(id) : std::nullopt;
    const std::optional<QRectF> icon = m_services.iconFrame ? m_services.iconFrame() : std::nullopt;
    // Runs when the cat has arrived, and finds it by id. The sync that follows matters when the
    // session became due again during the walk.
    out->goHome(tile, icon, [this, id] {
        removeCat(id);
        syncSoon();
        pace();
    });
    pace();
}

void CatHerd::removeCat(const QString& id)
{
    const auto found = std::find_if(m_cats.begin(), m_cats.end(),
                                    [&id](const auto& entry) { return entry.first == id; });
    if (found == m_cats.end())
        return;
    // Moving the cat out first leaves an empty pointer for erase to destroy. The cat must survive
    // this call, since it may be the one whose callback is running.
    m_departed.push_back(std::move(found->second));
    m_cats.erase(found);
    Q_EMIT catsChanged();
}

// A cat without a rig has no fade to wait for and goes at once; the others stay until their rig is
// gone.
void CatHerd::dropDeparted()
{
    std::erase_if(m_departed, [](const std::unique_ptr<Cat>& cat) {
        return !cat->rig() || cat->rig()->isGone();
    });
}

// MARK: - Seating pass

void CatHerd::seat(QPointF p)
{
    // Filled afresh at each tick, in buffers kept from tick to tick.
    std::vector<Cat*>& walkers = m_walkers;
    // Cats going home are left out, so they take no place in the seating and do not count as being
    // near the pointer.
    walkers.clear();
    for (const auto& [id, cat] : m_cats) {
        if (!cat->isGoingHome())
            walkers.push_back(cat.get());
    }
    // Copied, not referenced, because decide may change it; the comparison further down logs a cat
    // only when the pointer comes to it, not at every tick.
    const std::optional<QString> oldNear = m_seating.near();
    std::vector<CatSeating::Seat>& seats = m_seats;
    seats.clear();
    for (const Cat* cat : walkers)
        seats.push_back(cat->seat());
    const double now = m_services.uptime ? m_services.uptime() : 0;
    const CatSeating::Move move =
        m_seating.decide(p, now, seats, [this](QPointF at) { return visibleFrame(at); });

    // The margin follows the seating's size and the box the cat's own. At a scale of 0.5 the
    // body's box grows by 8 points on each side.
    const double margin = nearMargin * CatSizes::scale(m_seating.size());
    m_pointerNear = std::any_of(walkers.begin(), walkers.end(), [&](const Cat* cat) {
        const double scale = CatSizes::scale(cat->size());
        QRectF box(0, 0, Cat::bodyWidth * scale, Cat::bodyHeight * scale);
        box.moveCenter(cat->position());
        return box.adjusted(-margin, -margin, margin, margin).contains(p);
    });

    const std::optional<QString>& near = m_seating.near();
    if (near && near != oldNear) {
        if (const Cat* by = cat(*near))
            PurrlotLog::note(QStringLiteral("cats: pointer by %1, all holding still")
                                 .arg(quoted(by->name().title)));
    }

    // The changes of course are told of once, when no walker has a target, hop or plan left. That
    // also holds when there are no walkers at all.
    if (m_keepUps > 0 && std::none_of(walkers.begin(), walkers.end(), [](const Cat* cat) {
            return cat->target() || cat->hop() || cat->plan();
        })) {
        PurrlotLog::note(QStringLiteral("cats sat down again after following, %1 changes of course")
                             .arg(m_keepUps));
        m_keepUps = 0;
    }

    QStringList holds;
    // Sorted so that the order of the holds and of the log line does not depend on how the keys
    // are listed.
    QStringList ids = move.holds.keys();
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        Cat* held = cat(id);
        if (!held || held->isGoingHome())
            continue;
        const QString title = quoted(held->name().title);
        // A hold is logged only if the cat reports that it had something to stop, so cats already
        // sitting still add nothing.
        switch (move.holds.value(id)) {
        case CatSeating::Hold::brake:
            if (held->brake())
                holds << title + QStringLiteral(" stops where it is");
            break;
        case CatSeating::Hold::cancelGetUp:
            if (held->cancelGetUp()) {
                holds << title + QStringLiteral(" stays sitting");
            }
            break;
        }
    }
    if (!holds.isEmpty()) {
        const Cat* by = near ? cat(*near) : nullptr;
        PurrlotLog::note(QStringLiteral("cats hold, pointer by %1: %2")
                             .arg(by ? quoted(by->name().title) : QStringLiteral("'?'"),
                                  holds.join(QStringLiteral(", "))));
    }

    // Leaving here spares the ticks without walks from gathering the screens and windows.
    if (move.walks.empty())
        return;
    // One list for each cat size, built when the first walker of that size turns up: five walks of
    // medium cats read the window stacking once.
    std::map<CatSize, std::vector<QRectF>> obstacles;
    // Named only when the walk is told of: while the cats keep up with the pointer it is not.
    std::vector<std::pair<const Cat*, int>> walked;
    walked.reserve(move.walks.size());
    for (const CatSeating::Walk& walk : move.walks) {
        Cat* walker = cat(walk.id);
        if (!walker)
            continue;
        auto found = obstacles.find(walker->size());
        if (found == obstacles.end())
            found = obstacles.emplace(walker->size(), edges(walker->size())).first;
        walker->setObstacles(found->second);
        // The delay grows with the place and with a lack of energy, so the cats do not all set off
        // together. Place 2 with an energy of 0.4 gives 2 * 0.14 + 0.6 * 0.45 = 0.55.
        walker->walk(walk.to, walk.place * placeDelay + (1 - walker->coat().energy) * lazyDelay);
        walked.emplace_back(walker, walk.place);
    }
    QString reason = QStringLiteral("?");
    if (move.reason) {
        using Kind = CatSeating::Reason::Kind;
        switch (move.reason->kind) {
        case Kind::firstOut:
            reason = QStringLiteral("first out");
            break;
        case Kind::newcomer:
            reason = QStringLiteral("new cat, nobody else moves");
            break;
        case Kind::resized:
            reason = QStringLiteral("now %1, each to its place at that size")
                         .arg(toString(m_seating.size()));
            break;
        case Kind::pointerStopped:
            reason = QStringLiteral("pointer stopped %1pt from where they were heading round")
                         .arg(std::lround(move.reason->distance));
            break;
        case Kind::pointerMoved:
            // The walks have been given out above, so this return skips only the log line. At a
            // scale of 1 a leash of 60 is counted in m_keepUps, while one of 120 is logged as
            // getting up to follow.
            if (move.reason->leash < followThreshold * CatSizes::scale(m_seating.size())) {
                ++m_keepUps;
                return;
            }
            reason = QStringLiteral("pointer moved %1pt, getting up to follow")
                         .arg(std::lround(move.reason->distance));
            break;
        }
    }
    QStringList walks;
    for (const auto& [walker, place] : walked)
        walks << quoted(walker->name().title) + QStringLiteral(" to place %1").arg(place);
    PurrlotLog::note(QStringLiteral("cats walk (%1): %2").arg(reason, walks.join(u", ")));
}

// Screens and strips come before the windows, so the cap can only cut off windows, and the ones
// furthest back first.
std::vector<QRectF> CatHerd::edges(CatSize size) const
{
    std::vector<QRectF> rects;
    const std::vector<Screen> screens =
        m_services.screens ? m_services.screens() : std::vector<Screen>();
    for (const Screen& screen : screens)
        rects.push_back(screen.frame);
    const double depth = CatSeating::Measures(size).belowMenuBar;
    for (const Screen& screen : screens) {
        // With y up, a visible part that ends below the frame's bottom() means a panel along the
        // upper edge. For a frame up to 1080, a visible part up to 1050 and a depth of 20, the
        // strip runs from 1030 to 1080.
        if (screen.frame.bottom() > screen.visible.bottom()) {
            const double from = screen.visible.bottom() - depth;
            rects.emplace_back(screen.frame.left(), from, screen.frame.width(),
                               screen.frame.bottom() - from);
        }
    }
    if (screens.empty() || !m_services.windows)
        return rects;
    for (const DesktopWindows::Window& window : m_services.windows->stacking()) {
        const bool above = window.ours && m_services.aboveCats && m_services.aboveCats(window.id);
        // A window must exceed both measures to count: one exactly 80 wide is passed over, however
        // tall.
        if (above || window.frame.width() <= smallestWidth ||
            window.frame.height() <= smallestHeight)
            continue;
        // Read before the window is added, so the list ends one past the cap: with 39 entries the
        // loop goes on to 40, and with 40 it adds one more and stops.
        const bool full = int(rects.size()) >= obstacleCap;
        rects.push_back(m_services.fromQt ? m_services.fromQt(QRectF(window.frame))
                                          : QRectF(window.frame));
        if (full)
            break;
    }
    return rects;
}

QRectF CatHerd::visibleFrame(QPointF at) const
{
    const std::vector<Screen> screens =
        m_services.screens ? m_services.screens() : std::vector<Screen>();
    // The test uses the whole frame and the answer is the free part, so a pointer over a panel
    // still belongs to its screen.
    for (const Screen& screen : screens) {
        if (mouseIn(at, screen.frame))
            return screen.visible;
    }
    return screens.empty() ? QRectF() : screens.front().visible;
}

// MARK: - Actions

std::vector<Cat*> CatHerd::catsOut() const
{
    // Cats walking home are included. The pointers are borrowed and hold only as long as the herd
    // keeps the cats.
    std::vector<Cat*> cats;
    cats.reserve(m_cats.size());
    for (const auto& [id, cat] : m_cats)
        cats.push_back(cat.get());
    return cats;
}

std::vector<Cat*> CatHerd::catsFading() const
{
    std::vector<Cat*> cats;
    for (const auto& cat : m_departed) {
        if (cat->rig() && !cat->rig()->isGone())
            cats.push_back(cat.get());
    }
    return cats;
}

// Looks up the action bound to the modifier and carries it out. If the session has left the board
// the action is skipped, but the sync still sends the cat home.
void CatHerd::click(Cat& cat, CatClickModifier modifier)
{
    const CatClickAction action = CatClickModifiers::action(modifier, *m_services.settings);
    QString text = QStringLiteral("cat %1-click for %2: %3")
                       .arg(KeyNames::forDesktop(CatClickModifiers::symbol(modifier)),
                            quoted(cat.name().title), CatClickActions::logDescription(action));
    const TrackedSession* session = tracked(cat.id());
    if (!session) {
        PurrlotLog::note(text + QStringLiteral(" skipped, its session has left the board"));
        sync();
        return;
    }
    PurrlotLog::note(text);
    const CatClickActions::Effect effect = CatClickActions::effect(action);
    switch (effect.kind) {
    case CatClickActions::Effect::Kind::sendHome:
        if (cat.onSendHome)
            cat.onSendHome();
        break;
    case CatClickActions::Effect::Kind::snooze:
        snooze(cat.id(), effect.minutes);
        break;
    case CatClickActions::Effect::Kind::stopNagging: {
        // setNags emits signals and syncs while using the session, and the copy stays whole even
        // if the model's list changes meanwhile.
        const Session copy = session->session;
        setNags(false, copy);
        break;
    }
    }
}

void CatHerd::snooze(const QString& id, int minutes)
{
    const TrackedSession* session = tracked(id);
    if (!session) {
        // Its cat goes home at this sync all the same.
        sync();
        return;
    }
    const Date now = m_services.wallClock->now();
    // Stored with the time this wait began, and before the sync, whose filter asks m_home. Five
    // minutes end at now + 300 seconds.
    m_home.snooze(id, session->since, now + minutes * 60.0);
    PurrlotLog::note(QStringLiteral("cat snoozed for %1: %2 min")
                         .arg(quoted(m_services.model->displayName(session->session).title))
                         .arg(minutes));
    sync();
}

// Without a session there is nothing to mark, but the sync still sends the cat home.
void CatHerd::sendHome(const QString& id)
{
    if (const TrackedSession* session = tracked(id))
        m_home.sendHome(id, session->since);
    sync();
}

// Marks and walks each cat directly instead of syncing. Sessions without a cat are not marked, so
// the sync after a cat's arrival may let theirs out.
void CatHerd::sendAllHome()
{
    std::vector<QString> ids;
    for (const auto& [id, cat] : m_cats)
        ids.push_back(id);
    for (const QString& id : ids) {
        if (const TrackedSession* session = tracked(id))
            m_home.sendHome(id, session->since);
        walkHome(id);
    }
    wakeForSnoozes();
    pace();
}

// MARK: - Lookups

Cat* CatHerd::cat(const QString& id) const
{
    // Finds cats on their way home as well, but not those in m_departed.
    for (const auto& [catID, cat] : m_cats) {
        if (catID == id)
            return cat.get();
    }
    return nullptr;
}

// The pointer leads into the model's list and must not be kept across a change of it.
const TrackedSession* CatHerd::tracked(const QString& id) const
{
    for (const TrackedSession& tracked : m_services.model->sessions()) {
        if (tracked.id() == id)
            return &tracked;
    }
    return nullptr;
}

QPointF CatHerd::pointer() const
{
    return m_services.pointer ? m_services.pointer() : QPointF();
}

// Read from the settings each time; until resizeIfChanged has run, it may differ from the size the
// seating holds.
CatSize CatHerd::chosenSize() const
{
    return CatSizes::current(*m_services.settings);
}

} // namespace purrlot
