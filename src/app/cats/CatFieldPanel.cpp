#include "app/cats/CatFieldPanel.h"

#include "app/cats/CatCursor.h"
#include "app/cats/CatFieldWindows.h"
#include "app/cats/CatLayerRig.h"
#include "app/cats/CatRigPainter.h"
#include "core/cats/Cat.h"
#include "core/cats/CatClickModifier.h"
#include "core/cats/CatHerdActions.h"
#include "core/system/OwnWindow.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

namespace purrlot {

namespace {

// What the rig of a cat shows on a window, when it is a layer rig.
const CatLayerRig* layerRig(const Cat& cat)
{
    return dynamic_cast<const CatLayerRig*>(cat.rig());
}

// Repaints run at the walks' sample rate while anything on the window moves.
constexpr int frameInterval = 33;

} // namespace

CatFieldPanel::CatFieldPanel(CatFieldWindows& fields, QRect screen, QPointF origin)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      m_fields(fields), m_screen(screen), m_origin(origin)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    setGeometry(screen);
    m_translucent = fields.ownWindow() && fields.ownWindow()->hasCompositor();
    // Click-through from the first moment it shows.
    winId();
    if (fields.ownWindow())
        fields.ownWindow()->setInputShape(windowHandle(), {});
    if (!m_translucent)
        setMask(QRegion(-2, -2, 1, 1)); // nothing yet; an empty region would mean no mask
    m_frames.setInterval(frameInterval);
    connect(&m_frames, &QTimer::timeout, this, &CatFieldPanel::frame);
}

CatFieldPanel::~CatFieldPanel() = default;

QPointF CatFieldPanel::toPoints(QPointF widget) const
{
    return {widget.x(), height() - widget.y()};
}

std::vector<Cat*> CatFieldPanel::catsHere() const
{
    const std::vector<Cat*> out = m_fields.catsOut();
    auto here = [this](const Cat* cat) {
        if (const CatLayerRig* rig = layerRig(*cat))
            return rig->field() == static_cast<const CatField*>(this);
        return cat->field().get() == static_cast<const CatField*>(this);
    };
    // Keep the order in which the cats came onto the window; newcomers in the herd's order.
    std::erase_if(m_order, [&](const QPointer<Cat>& cat) {
        return !cat || std::find(out.begin(), out.end(), cat.data()) == out.end() ||
               !here(cat.data());
    });
    for (Cat* cat : out) {
        if (here(cat) && std::find(m_order.begin(), m_order.end(), cat) == m_order.end())
            m_order.emplace_back(cat);
    }
    std::vector<Cat*> result;
    for (const QPointer<Cat>& cat : m_order)
        result.push_back(cat.data());
    return result;
}

Cat* CatFieldPanel::cat(QPointF at) const
{
    const std::vector<Cat*> here = catsHere();
    for (auto it = here.rbegin(); it != here.rend(); ++it) {
        Cat* cat = *it;
        if (!cat->isGoingHome() && cat->rig() && cat->rig()->contains(at, true))
            return cat;
    }
    return nullptr;
}

std::vector<QRect> CatFieldPanel::reach() const
{
    std::vector<QRect> rects;
    const double t = m_fields.now();
    for (const Cat* cat : catsHere()) {
        if (cat->isGoingHome())
            continue;
        if (const CatLayerRig* rig = layerRig(*cat)) {
            const QRect drawn = CatRigPainter::drawnRect(*rig, t, height());
            if (!drawn.isEmpty())
                rects.push_back(drawn);
            continue;
        }
        // A rig that cannot tell: the cat's body box and name tag round its place.
        const QPointF at = toPoints(cat->position() - m_origin);
        rects.push_back(QRectF(at.x() - 80, at.y() - 80, 160, 160).toAlignedRect());
    }
    return rects;
}

void CatFieldPanel::setClickable(bool clickable)
{
    // While clickable the shape follows the cats; otherwise it stays empty, set once.
    if (!clickable && !m_clickable)
        return;
    std::vector<QRect> shape = clickable ? reach() : std::vector<QRect>();
    // Never raised above the pop-ups: a menu, tooltip or notification shown over a cat keeps
    // its place and its clicks. Only other windows that rose meanwhile are put back below.
    if (clickable && !m_clickable && m_fields.ownWindow())
        m_fields.ownWindow()->stackUnderPopups(windowHandle());
    m_clickable = clickable;
    if (shape == m_shape)
        return;
    m_shape = std::move(shape);
    if (m_fields.ownWindow())
        m_fields.ownWindow()->setInputShape(windowHandle(), m_shape);
}

void CatFieldPanel::showCursor(std::optional<CatClickAction> action)
{
    if (action)
        setCursor(CatCursor::cursor(*action));
    else
        unsetCursor();
}

void CatFieldPanel::frame()
{
    const double t = m_fields.now();
    bool animating = false;
    std::map<const Cat*, Shown> shown;
    QRegion dirty;
    for (const Cat* cat : catsHere()) {
        const CatLayerRig* rig = layerRig(*cat);
        if (!rig)
            continue;
        const CatRigTimeline& timeline = rig->timeline();
        Shown now;
        now.rect = CatRigPainter::drawnRect(*rig, t, height());
        for (const auto layer : {CatRigTimeline::Layer::front, CatRigTimeline::Layer::back,
                                 CatRigTimeline::Layer::nameTag, CatRigTimeline::Layer::heart,
                                 CatRigTimeline::Layer::zzz, CatRigTimeline::Layer::ground}) {
            const CatRigTimeline::LayerState state = timeline.present(layer, t);
            now.look.push_back(state.contents);
            now.look.push_back(timeline.opacity(layer, t));
        }
        const auto before = m_shown.find(cat);
        if (before == m_shown.end() || before->second.rect != now.rect ||
            before->second.look != now.look) {
            dirty += now.rect;
            if (before != m_shown.end())
                dirty += before->second.rect;
        }
        shown[cat] = std::move(now);
        animating = animating || timeline.isAnimating(t);
    }
    // A cat that left is wiped where it was.
    for (const auto& [cat, before] : m_shown) {
        if (shown.find(cat) == shown.end())
            dirty += before.rect;
    }
    m_shown = std::move(shown);
    if (animating && !m_frames.isActive())
        m_frames.start();
    else if (!animating && m_frames.isActive())
        m_frames.stop();
    // Nothing changed: nothing to paint, no shape to cut.
    if (dirty.isEmpty())
        return;
    update(dirty);
    if (!m_translucent)
        updateMask(t);
}

void CatFieldPanel::updateMask(double t)
{
    // Without a compositing manager the window would show black where it is clear: its
    // shape is cut to the drawn pixels of its cats. A cat that shows what it showed when its
    // part was cut keeps that part: cutting costs a painting of the cat and a mask of it.
    QRegion shape;
    std::map<const Cat*, Cut> cuts;
    for (const Cat* cat : catsHere()) {
        const CatLayerRig* rig = layerRig(*cat);
        const auto shown = m_shown.find(cat);
        if (!rig || shown == m_shown.end())
            continue;
        if (const auto before = m_cuts.find(cat);
            before != m_cuts.end() && before->second.shown == shown->second) {
            shape += before->second.shape;
            cuts.emplace(cat, std::move(before->second));
            continue;
        }
        const QRect rect = shown->second.rect;
        QRegion part;
        if (!rect.isEmpty()) {
            QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.translate(-rect.topLeft());
                CatRigPainter::paint(painter, *rig, t, height());
            }
            part = QRegion(QBitmap::fromImage(image.createAlphaMask())).translated(rect.topLeft());
        }
        shape += part;
        cuts.emplace(cat, Cut{shown->second, std::move(part)});
    }
    m_cuts = std::move(cuts);
    setMask(shape.isEmpty() ? QRegion(-2, -2, 1, 1) : shape);
}

void CatFieldPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double t = m_fields.now();
    for (const Cat* cat : catsHere()) {
        if (const CatLayerRig* rig = layerRig(*cat))
            CatRigPainter::paint(painter, *rig, t, height());
    }
}

void CatFieldPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // The secondary button's menu comes as a context-menu event.
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers held = event->modifiers();
    QPointer<Cat> cat = this->cat(toPoints(event->position()));
    if (held & Qt::MetaModifier) {
        // Super is the Mac's control: a control-click asks for the menu.
        if (cat)
            openMenu(*cat, event->globalPosition().toPoint());
        return;
    }
    if (!cat)
        return;
    const std::optional<CatClickModifier> modifier = CatClickModifiers::held(
        held.testFlag(Qt::ControlModifier), held.testFlag(Qt::AltModifier), false);
    if (modifier && m_fields.herd())
        m_fields.herd()->click(*cat, *modifier);
    else if (cat->onClick)
        cat->onClick();
    m_fields.updateClicks(m_fields.pointerPoint());
}

void CatFieldPanel::contextMenuEvent(QContextMenuEvent* event)
{
    if (Cat* cat = this->cat(toPoints(event->pos())))
        openMenu(*cat, event->globalPos());
}

void CatFieldPanel::openMenu(Cat& cat, QPoint global)
{
    QMenu* menu = menuFor(cat, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

Cat* CatFieldPanel::catById(const QString& id) const
{
    for (Cat* cat : m_fields.catsOut()) {
        if (cat->id() == id)
            return cat;
    }
    return nullptr;
}

QMenu* CatFieldPanel::menuFor(const Cat& cat, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QString id = cat.id();
    connect(menu, &QMenu::aboutToShow, &m_fields, &CatFieldWindows::menuShown);
    connect(menu, &QMenu::aboutToHide, &m_fields, &CatFieldWindows::menuHidden);
    // The items name the cat by its id: by the time one is chosen the cat may have gone.
    connect(menu->addAction(QStringLiteral("Open Session")), &QAction::triggered, this, [this, id] {
        if (Cat* cat = catById(id))
            cat->open();
    });
    connect(menu->addAction(QStringLiteral("Send Home")), &QAction::triggered, this, [this, id] {
        if (Cat* cat = catById(id); cat && cat->onSendHome)
            cat->onSendHome();
    });
    QMenu* snooze = menu->addMenu(QStringLiteral("Snooze"));
    connect(snooze, &QMenu::aboutToShow, &m_fields, &CatFieldWindows::menuShown);
    connect(snooze, &QMenu::aboutToHide, &m_fields, &CatFieldWindows::menuHidden);
    for (const int minutes : CatClickActions::snoozeLengths) {
        const QString title =
            minutes == 1 ? QStringLiteral("1 Minute") : QStringLiteral("%1 Minutes").arg(minutes);
        // A snooze holds for the session whether or not its cat is still out.
        connect(snooze->addAction(title), &QAction::triggered, this, [this, id, minutes] {
            if (m_fields.herd())
                m_fields.herd()->snooze(id, minutes);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Send All Cats Home")), &QAction::triggered, this,
            [this] {
                if (m_fields.herd())
                    m_fields.herd()->sendAllHome();
            });
    return menu;
}

} // namespace purrlot
