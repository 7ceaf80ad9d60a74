/*
 * Connects the cat herd to the running desktop. The constructor fills a table of services, many of
 * them callbacks, through which the herd asks for screens, the pointer, tile and icon frames and
 * rigs; Qt's coordinates are converted to the cats' on the way. The board and the tray are
 * attached later, so the callbacks that need them test for null at each call. In the other
 * direction, a change in the cats that are out sends their ids to the board, and questions about
 * nagging pass straight to the herd.
 */
#include "app/cats/ProgramHerd.h"

#include "app/board/PurrlotPanel.h"
#include "app/board/PurrlotWindow.h"
#include "app/cats/CatLayerRig.h"
#include "app/cats/CatPictures.h"
#include "app/cats/CatSprites.h"
#include "app/settings/SettingsWindowController.h"
#include "app/tray/MenuBarItem.h"
#include "core/cats/CatSync.h"
#include "core/system/PointerWatch.h"
#include "platform/x11/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>
#include <chrono>

namespace purrlot {

namespace {

// Counts from the clock's own arbitrary epoch, so only differences between two readings mean
// anything.
double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The cats' y-up points are laid out from the primary screen, as it is now.
ScreenSpace currentSpace()
{
    // Looked up on each call, so a changed primary screen or geometry takes effect at the next
    // conversion. Without a screen the space is built from an empty rectangle.
    const QScreen* primary = QGuiApplication::primaryScreen();
    return ScreenSpace(primary ? QRectF(primary->geometry()) : QRectF());
}

std::optional<QRectF> fromQt(const std::optional<QRect>& rect)
{
    if (!rect)
        return std::nullopt;
    return currentSpace().fromQt(QRectF(*rect));
}

} // namespace

ProgramHerd::ProgramHerd(Parts parts, QObject* parent)
    : QObject(parent), m_mediaTime(parts.mediaTime ? parts.mediaTime : steadySeconds)
{
    CatHerd::Services s;
    s.model = &parts.model;
    s.settings = &parts.settings;
    s.wallClock = &parts.clock;
    s.scheduler = &parts.scheduler;
    s.alarm = &parts.alarm;
    s.mediaTime = m_mediaTime;
    s.uptime = m_mediaTime;
    s.fields = &parts.fields;
    s.windows = &parts.windows;
    s.aboveCats = parts.aboveCats;
    s.power = parts.power;
    s.screens = [] {
        std::vector<CatHerd::Screen> screens;
        // One space serves the whole list, so that the frames of all screens share an origin.
        const ScreenSpace space = currentSpace();
        // Qt lists the primary screen first.
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back({space.fromQt(QRectF(screen->geometry())),
                               space.fromQt(QRectF(screen->availableGeometry()))});
        return screens;
    };
    // The parts are gone once the constructor has returned, but this member is a reference: the
    // address taken is that of the watch itself, which has to outlive the herd.
    s.pointer = [pointer = &parts.pointer] {
        return currentSpace().fromQt(QPointF(pointer->state().position));
    };
    // A watch that looks for warps on its own reports them: the clock's wakes need not ask the
    // X server again, each a round trip that wakes Qt's reader thread too.
    s.lookAtPointer = [pointer = &parts.pointer] {
        if (!pointer->seesWarps())
            pointer->refresh();
    };
    s.fromQt = [](const QRectF& rect) { return currentSpace().fromQt(rect); };
    s.reduceMotion = [this] { return m_board && m_board->reducesMotion(); };
    s.tileFrame = [this](const QString& id) { return fromQt(m_anchors.screenFrame(id)); };
    s.whyNoTile = [this](const QString& id) { return m_anchors.whyNot(id); };
    s.iconFrame = [this] { return m_tray ? fromQt(m_tray->screenFrame()) : std::nullopt; };
    s.whyNoIcon = [this] {
        return m_tray ? m_tray->whyNoFrame() : QStringLiteral("no status item");
    };
    s.makeRig = parts.makeRig;
    if (!s.makeRig) {
        s.makeRig = [this](Cat& cat) -> std::unique_ptr<CatRig> {
            CatLayerRig::Services rig;
            // Rigs read the same clock as the herd, so times from one can be compared with the
            // other.
            rig.now = m_mediaTime;
            rig.reduceMotion = [this] { return m_board && m_board->reducesMotion(); };
            rig.backing = CatSprites::backingScale(CatSprites::screenScales());
            return std::make_unique<CatLayerRig>(&cat, rig);
        };
    }
    s.forgetOtherSizes = [](CatSize size) {
        CatSprites::forget(size);
        CatPictures::shared().forget(size);
    };
    s.launched = parts.launched;
    // The herd is made before the sync, whose callback dereferences it.
    m_herd = std::make_unique<CatHerd>(std::move(s));
    m_sync = std::make_unique<CatSync>(parts.model, [this] { m_herd->sync(); });
}

ProgramHerd::~ProgramHerd()
{
    // A board or tray that outlives the herd asks no more of it.
    if (m_board) {
        m_board->setCatAnchors(nullptr);
        m_board->setCatNags(nullptr);
    }
    if (m_tray)
        m_tray->setCatNags(nullptr);
    // The reverse of the order they were made in: the sync's callback uses the herd, and the
    // herd's own callbacks read the anchors, which are still alive here.
    m_sync.reset();
    m_herd.reset();
}

void ProgramHerd::attach(PurrlotWindow& board)
{
    m_board = &board;
    board.setCatAnchors(&m_anchors);
    board.setCatNags(this);
    // A tile makes way while its cat is out, and is back when the cat is home.
    auto catsOut = [this] {
        QSet<QString> ids;
        for (const Cat* cat : m_herd->catsOut())
            ids.insert(cat->id());
        if (m_board)
            m_board->setCatsOut(ids);
    };
    // The board as context ends the connection when the board goes; the herd as sender ends it
    // when the herd goes, so the captured pointer is not used after that.
    connect(m_herd.get(), &CatHerd::catsChanged, &board, catsOut);
    // The signal tells of later changes only, so cats that are already out are passed on once
    // here.
    catsOut();
}

void ProgramHerd::attach(MenuBarItem& tray)
{
    m_tray = &tray;
    tray.setCatNags(this);
}

void ProgramHerd::attach(SettingsWindowController& settings)
{
    settings.setSyncCats([this] { m_herd->sync(); });
}

bool ProgramHerd::nags(const Session& session) const
{
    return m_herd->nags(session);
}

void ProgramHerd::setNags(bool on, const Session& session)
{
    m_herd->setNags(on, session);
}

} // namespace purrlot
