#include "app/board/TileView.h"

#include "app/board/TileStage.h"
#include "app/shell/AnimationClock.h"
#include "core/board/PulsingDots.h"
#include "core/board/StatePalette.h"
#include "core/session/SessionLabel.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace purrlot {

namespace {

TileInputs ruleInputs(const TileView::Inputs& inputs)
{
    TileInputs tile;
    tile.state = inputs.item.state;
    tile.scale = inputs.scale;
    tile.transparency = inputs.transparency;
    tile.isRenaming = inputs.isRenaming;
    tile.showsTag = inputs.showsTag;
    tile.isPinned = inputs.isPinned;
    tile.isHighlighted = inputs.isHighlighted;
    tile.dragOffset = inputs.dragOffset;
    return tile;
}

// What a repaint depends on, so that a settle that changes only the seconds of an age leaves
// the tile alone.
bool looksTheSame(const TileView::Inputs& a, const TileView::Inputs& b)
{
    return a.item.state == b.item.state && a.scale == b.scale && a.transparency == b.transparency &&
           a.showsTag == b.showsTag && a.isPinned == b.isPinned &&
           a.isHighlighted == b.isHighlighted && a.dragOffset == b.dragOffset &&
           a.isRenaming == b.isRenaming && a.catOut == b.catOut;
}

// True when `b` differs from `a` at most in an age that reads as it did.
bool onlyTheAgeMovedOn(const TileView::Inputs& a, const TileView::Inputs& b)
{
    return readTheSame(a.item, b.item) && a.scale == b.scale &&
           a.transparency == b.transparency && a.bouncing == b.bouncing &&
           a.bounceCount == b.bounceCount && a.name == b.name && looksTheSame(a, b);
}

} // namespace

TileView::TileView(AnimationClock& clock, const Inputs& inputs, const TileEnvironment& environment,
                   QWidget* parent)
    : QWidget(parent), m_clock(clock), m_inputs(inputs), m_environment(environment)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_texts = tileTexts(inputs.item, inputs.name);
    m_motionStart = clock.now();
    // A tile built while its cat is out is away from the start.
    m_away.set(inputs.catOut, clock.now() - TileAway::duration);
    m_awayShown = m_away.progress(clock.now());
    const TileLayout shown = layout();
    m_breath.show(purrlot::palette(inputs.item.state).stripe, float(shown.stripe.low),
                  shown.stripe.period);
    reposition();
    updateClock();
}

TileView::~TileView()
{
    m_clock.remove(this);
}

const TileLayout& TileView::layout() const
{
    // Every frame asks for it; only new inputs, a new environment or a hop change it.
    if (!m_shownLayout || m_shownLayoutOffset != m_bounceOffset) {
        m_shownLayout = tileLayout(ruleInputs(m_inputs), m_environment, m_bounceOffset);
        m_shownLayoutOffset = m_bounceOffset;
        ++m_layoutsMade;
    }
    return *m_shownLayout;
}

void TileView::setInputs(const Inputs& inputs)
{
    // The board passes every tile its session each second, since the ages move on: an age
    // that still reads the same changes nothing the tile shows or does.
    if (onlyTheAgeMovedOn(m_inputs, inputs)) {
        m_inputs.item.age = inputs.item.age;
        return;
    }
    ++m_changes;
    const Inputs old = m_inputs;
    m_inputs = inputs;
    m_shownLayout.reset();
    const TileTexts texts = tileTexts(inputs.item, inputs.name);
    const bool repaint = texts != m_texts || !looksTheSame(old, inputs);
    m_texts = texts;

    // The hops: a rise of the flag starts them; an acknowledgement, or a state that no longer
    // waits on the user, ends them.
    if (inputs.bouncing && !old.bouncing)
        bounce();
    if (inputs.item.acknowledgedAt != old.item.acknowledgedAt)
        settle();
    if (inputs.item.state != old.item.state &&
        BounceTimeline::settlesOnStateChange(inputs.item.state))
        settle();

    if (inputs.item.state != old.item.state) {
        const TileLayout shown = layout();
        if (m_breath.show(purrlot::palette(inputs.item.state).stripe, float(shown.stripe.low),
                          shown.stripe.period))
            m_motionStart = m_clock.now();
    }
    if (inputs.catOut != old.catOut)
        m_away.set(inputs.catOut, m_clock.now());
    if (inputs.isRenaming && !old.isRenaming)
        startRename();
    else if (!inputs.isRenaming && old.isRenaming)
        endRename();
    if (inputs.scale != old.scale || inputs.dragOffset != old.dragOffset)
        reposition();
    if (m_rename.isRenaming())
        placeFields();
    updateClock();
    if (repaint && looksTheSame(old, inputs))
        repaintTexts();
    else if (repaint)
        repaintAll();
}

void TileView::setEnvironment(const TileEnvironment& environment)
{
    if (environment.reduceMotion == m_environment.reduceMotion &&
        environment.motion == m_environment.motion &&
        environment.lowPower == m_environment.lowPower)
        return;
    m_environment = environment;
    m_shownLayout.reset();
    updateClock();
    repaintAll();
}

void TileView::placeAt(const QPointF& cardTopLeft, bool gliding)
{
    const bool landed = m_gliding && !gliding;
    m_gliding = gliding;
    if (cardTopLeft != m_placedAt) {
        m_placedAt = cardTopLeft;
        reposition();
    }
    // At rest the card is drawn exactly where it lies, not where the last frame's images put it.
    if (landed)
        needsPaint(rect());
}

QRectF TileView::cardRect() const
{
    const TileLayout shown = layout();
    return QRectF(m_placedAt + shown.offset, shown.size);
}

void TileView::reposition()
{
    reposition(layout());
}

void TileView::reposition(const TileLayout& shown)
{
    const QPointF card = m_placedAt + shown.offset;
    const QPoint corner(int(std::floor(card.x())) - margin, int(std::floor(card.y())) - margin);
    const QSize size(int(std::ceil(shown.size.width())) + 2 * margin + 1,
                     int(std::ceil(shown.size.height())) + 2 * margin + 1);
    if (geometry() != QRect(corner, size)) {
        // A hidden widget leaves no trace where it was: the stage paints over it.
        if (m_stage && isHidden())
            m_stage->dirty(geometry());
        setGeometry(QRect(corner, size));
        // The card's fraction of a pixel moves with it.
        needsPaint(rect());
    }
    Q_EMIT moved();
}

void TileView::bounce()
{
    const double now = m_clock.now();
    if (m_hops)
        m_hops->cancel(now - m_hopsStart);
    // Reduce Motion or no hops: only whatever ran before eases back to rest.
    BounceTimeline next(m_inputs.bounceCount, m_inputs.scale, m_environment.reduceMotion);
    if (next.isEmpty())
        return;
    m_hops = next;
    m_hopsStart = now;
}

void TileView::settle()
{
    if (!m_hops)
        return;
    m_hops->cancel(m_clock.now() - m_hopsStart);
}

bool TileView::dotsShow(const TileLayout& shown) const
{
    if (m_inputs.item.state != TriageState::working)
        return false;
    return shown.dotsPulse && (shown.shown.header || !shown.shown.fullLayout);
}

void TileView::updateClock()
{
    updateClock(layout());
}

void TileView::updateClock(const TileLayout& shown)
{
    const bool away = m_away.isMoving(m_clock.now());
    const bool moving = shown.stripe.breathes || dotsShow(shown) || m_hops.has_value() || away;
    const AnimationClock::Pace pace = m_hops || away    ? AnimationClock::Pace::smooth
                                      : dotsShow(shown) ? AnimationClock::Pace::ambient
                                                        : AnimationClock::Pace::breath;
    if (moving && (!m_clock.has(this) || m_clock.pace(this) != pace))
        m_clock.add(
            this, [this](double now) { advance(now); }, pace);
    else if (!moving)
        m_clock.remove(this);
}

void TileView::advance(double now)
{
    bool hopped = false;
    bool landed = false;
    if (m_hops) {
        const double t = now - m_hopsStart;
        const double offset = t >= m_hops->endTime() ? 0 : m_hops->offsetAt(t);
        if (t >= m_hops->endTime()) {
            m_hops.reset();
            landed = true;
        }
        hopped = offset != m_bounceOffset;
        m_bounceOffset = offset;
    }
    // On its way out or back the whole tile changes every frame. Where it is follows the clock,
    // not the frames: on a busy machine the first frame may come after the whole fade, and
    // must still show the tile gone.
    const double away = m_away.progress(now);
    if (away != m_awayShown)
        needsPaint(rect());
    m_awayShown = away;
    // One layout for the whole frame: the hop's offset is the only thing a frame changes.
    const TileLayout shown = layout();
    if (hopped)
        reposition(shown);
    if (landed)
        needsPaint(rect());
    // A frame repaints only the stripe or the dots that would look different, each in a rect
    // of its own: every pixel repainted is a pixel sent to the display, and the card's header
    // between the two stands still.
    const double time = now - m_motionStart;
    if (shown.stripe.breathes) {
        const qint64 look = stripeLook(time);
        if (look != m_shownStripe) {
            m_shownStripe = look;
            needsPaint(stripeRect(shown));
        }
    }
    if (dotsShow(shown)) {
        const qint64 look = dotsLook(time);
        if (look != m_shownDots) {
            m_shownDots = look;
            needsPaint(markRect());
        }
    }
    updateClock(shown);
}

// Steps finer than the eye follows on a stripe a few pixels high and dots a few wide.
qint64 TileView::stripeLook(double time) const
{
    constexpr double opacitySteps = 32;
    return std::lround(m_breath.opacityAt(time) * opacitySteps);
}

qint64 TileView::dotsLook(double time)
{
    constexpr double dotSteps = 16;
    qint64 look = 0;
    for (int i = 0; i < 3; ++i) {
        const PulsingDots::Look dot = PulsingDots::lookAt(i, time);
        look = look * 64 + std::lround(dot.opacity * dotSteps);
        look = look * 64 + std::lround(dot.scale * dotSteps);
    }
    return look;
}

QRect TileView::stripeRect(const TileLayout& shown) const
{
    const QPointF card = m_placedAt + shown.offset - QPointF(pos());
    // At rest the stripe's image lies where the card does, its soft edges inside the pixels
    // the stripe touches; while the card moves the images follow it by whole pixels, half a
    // pixel either way.
    const int slack = moving() ? 1 : 0;
    return QRectF(card, QSizeF(shown.size.width(), shown.stripe.height))
        .toAlignedRect()
        .adjusted(-slack, -slack, slack, slack);
}

bool TileView::moving() const
{
    return m_hops.has_value() || m_gliding;
}

QRect TileView::markRect() const
{
    const TileLayout& shown = layout();
    const QRect tile = geometry();
    const bool isMoving = moving();
    // Compared exactly: QPointF's == forgives the fractions the rect is made of.
    if (m_markBox && m_markBox->layout == m_layoutsMade &&
        m_markBox->placedAt.x() == m_placedAt.x() && m_markBox->placedAt.y() == m_placedAt.y() &&
        m_markBox->tile == tile && m_markBox->moving == isMoving)
        return m_markBox->rect;
    m_markBox = MarkBox{m_layoutsMade, m_placedAt, tile, isMoving,
                        markRect(shown, tile.topLeft(), isMoving)};
    return m_markBox->rect;
}

QRect TileView::markRect(const TileLayout& shown, const QPoint& at, bool isMoving) const
{
    const std::optional<QRectF> frame = markFrameOf(shown);
    if (!frame || shown.liftScale != 1)
        return rect();
    // Only the dots at their largest: the rest of the mark's row stands still, and every
    // pixel repainted is a pixel sent to the display.
    const PulsingDots::Geometry dots = PulsingDots::geometry(frame->size());
    const double r = dots.diameter / 2;
    QRectF box;
    for (const QPointF& centre : dots.centres)
        box = box.united(QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)));
    const QPointF card = m_placedAt + shown.offset - QPointF(at);
    // A dot's sprite places the dot to a quarter of a pixel, which may reach into the next
    // pixel; while the card moves its images may lie half a pixel off too.
    const int slack = isMoving ? 2 : 1;
    return box.translated(card + frame->topLeft())
        .toAlignedRect()
        .adjusted(-slack, -slack, slack, slack);
}

void TileView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintTile(painter, event->region());
}

void TileView::setStage(TileStage* stage)
{
    m_stage = stage;
    if (m_stage && !m_rename.isRenaming()) {
        hide();
        m_stage->dirty(geometry());
    }
}

void TileView::needsPaint(const QRect& rect)
{
    if (m_stage && isHidden())
        m_stage->dirty(rect.translated(pos()));
    else
        update(rect);
}

void TileView::repaintAll()
{
    m_stillDirty = true;
    needsPaint(rect());
}

void TileView::repaintTexts()
{
    m_textsDirty = true;
    needsPaint(rect());
}

} // namespace purrlot
