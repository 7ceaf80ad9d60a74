/*
 * Shows one item as a card in a widget somewhat larger than the card, and animates its breathing
 * stripe, pulsing dots and hops. Placing and painting work out layout() afresh from the inputs,
 * the environment and the current bounce offset. New inputs start or end motions, and
 * updateClock() then keeps advance() registered with the shared AnimationClock for as long as
 * something moves. On a tick advance() moves the widget and marks small areas for repaint, which
 * paintEvent() hands to paintCard() with the time since the motion began.
 */
#include "TileView.h"

#include "AnimationClock.h"
#include "TilePaint.h"
#include "board/PulsingDots.h"
#include "board/StateMark.h"
#include "board/StatePalette.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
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
           a.isRenaming == b.isRenaming;
}

QPainterPath roundedCard(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A pin of the pin mark's glyph size, drawn upright about the origin.
void paintPin(QPainter& painter, double size, const QColor& colour)
{
    // About the origin, y grows downwards: at size 10 the head is 5.5 across and centred at -2.2,
    // the bar runs from -0.6 to 0.8, and the needle ends at 5.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double head = size * 0.55;
    painter.drawEllipse(QPointF(0, -size * 0.22), head / 2, head / 2);
    painter.drawRect(QRectF(-size * 0.32, -size * 0.06, size * 0.64, size * 0.14));
    painter.setPen(QPen(colour, std::max(0.8, size * 0.1), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, 0), QPointF(0, size * 0.5));
}

} // namespace

TileView::TileView(AnimationClock& clock, const Inputs& inputs, const TileEnvironment& environment,
                   QWidget* parent)
    : QWidget(parent), m_clock(clock), m_inputs(inputs), m_environment(environment)
{
    // Mouse events go to what lies under the tile, and Qt does not fill the background, so the
    // margin round the card shows the parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_texts = tileTexts(inputs.item, inputs.name);
    m_motionStart = clock.now();
    const TileLayout shown = layout();
    m_breath.show(purrlot::palette(inputs.item.state).stripe, float(shown.stripe.low),
                  shown.stripe.period);
    reposition();
    updateClock();
}

TileView::~TileView()
{
    // The registered step captures this, so it must leave the clock before the tile is gone.
    m_clock.remove(this);
}

TileLayout TileView::layout() const
{
    return tileLayout(ruleInputs(m_inputs), m_environment, m_bounceOffset);
}

void TileView::setInputs(const Inputs& inputs)
{
    const Inputs old = m_inputs;
    m_inputs = inputs;
    const TileTexts texts = tileTexts(inputs.item, inputs.name);
    const bool repaint = texts != m_texts || !looksTheSame(old, inputs);
    m_texts = texts;

    // The hops: a rise of the flag starts them; an acknowledgement, or a state that no longer
    // waits on the user, ends them.
    if (inputs.bouncing && !old.bouncing)
        bounce();
    // Comes after the start of the hops, so when one call both raises the flag and changes the
    // acknowledgement, the new hops are cancelled at once.
    if (inputs.item.acknowledgedAt != old.item.acknowledgedAt)
        settle();
    if (inputs.item.state != old.item.state &&
        BounceTimeline::settlesOnStateChange(inputs.item.state))
        settle();

    if (inputs.item.state != old.item.state) {
        // The stripe and the dots both count their time from m_motionStart. It restarts only when
        // show() returns true; otherwise both go on from where they are.
        const TileLayout shown = layout();
        if (m_breath.show(purrlot::palette(inputs.item.state).stripe, float(shown.stripe.low),
                          shown.stripe.period))
            m_motionStart = m_clock.now();
    }
    if (inputs.scale != old.scale || inputs.dragOffset != old.dragOffset)
        reposition();
    // Needed after the changes above: new hops get their first step only once the tile is
    // registered, and a tile that came to rest leaves the clock.
    updateClock();
    if (repaint)
        update();
}

void TileView::setEnvironment(const TileEnvironment& environment)
{
    if (environment.reduceMotion == m_environment.reduceMotion &&
        environment.motion == m_environment.motion &&
        environment.lowPower == m_environment.lowPower)
        return;
    // Hops under way keep the timeline they were built with; bounce() reads reduceMotion only when
    // it builds the next one.
    m_environment = environment;
    updateClock();
    update();
}

void TileView::placeAt(const QPointF& cardTopLeft)
{
    if (cardTopLeft == m_placedAt)
        return;
    m_placedAt = cardTopLeft;
    reposition();
}

QRectF TileView::cardRect() const
{
    const TileLayout shown = layout();
    return QRectF(m_placedAt + shown.offset, shown.size);
}

void TileView::reposition()
{
    const TileLayout shown = layout();
    // The card's place in the parent's coordinates, fractions included. The widget itself can
    // stand only on whole pixels.
    const QPointF card = m_placedAt + shown.offset;
    const QPoint corner(int(std::floor(card.x())) - margin, int(std::floor(card.y())) - margin);
    // The extra pixel makes up for rounding the corner down. A card 100.5 wide at x 10.6 ends at
    // 111.1, and the widget at 10 + 101 + 1 + margin = 112 + margin, so the full margin stays free
    // on the right for what is painted outside the card.
    const QSize size(int(std::ceil(shown.size.width())) + 2 * margin + 1,
                     int(std::ceil(shown.size.height())) + 2 * margin + 1);
    if (geometry() != QRect(corner, size)) {
        setGeometry(QRect(corner, size));
        // The card's fraction of a pixel moves with it.
        update();
    }
    // Sent even when the widget's geometry stayed the same, because cardRect() may still have
    // moved by a fraction of a pixel.
    Q_EMIT moved();
}

void TileView::bounce()
{
    const double now = m_clock.now();
    // This cancelling matters only if the new timeline turns out empty, since otherwise the old
    // one is replaced below.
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
    // The timeline is kept, not reset: advance() plays it on to its endTime() and clears it there,
    // and until then updateClock() counts the tile as moving.
    m_hops->cancel(m_clock.now() - m_hopsStart);
}

bool TileView::dotsShow() const
{
    if (m_inputs.item.state != TriageState::working)
        return false;
    const TileLayout shown = layout();
    // The mark is painted in the header row or, without the full layout, in the middle of the
    // chip. A full layout with no header has no dots to animate.
    return shown.dotsPulse && (shown.shown.header || !shown.shown.fullLayout);
}

void TileView::updateClock()
{
    const TileLayout shown = layout();
    // Hops count as movement even while their offset is 0, as only a later tick can find their end
    // and clear them.
    const bool moving = shown.stripe.breathes || dotsShow() || m_hops.has_value();
    if (moving && !m_clock.has(this))
        m_clock.add(this, [this](double now) { advance(now); });
    else if (!moving)
        m_clock.remove(this);
}

void TileView::advance(double now)
{
    if (m_hops) {
        const double t = now - m_hopsStart;
        // From the end time on the offset is exactly 0, so the card lands on its resting place
        // however late the tick comes.
        const double offset = t >= m_hops->endTime() ? 0 : m_hops->offsetAt(t);
        if (t >= m_hops->endTime())
            m_hops.reset();
        if (offset != m_bounceOffset) {
            m_bounceOffset = offset;
            reposition();
        }
    }
    const TileLayout shown = layout();
    // Only the stripe and the mark are marked for repaint, so a tick does not redraw the texts of
    // the whole tile.
    if (shown.stripe.breathes)
        update(stripeRect());
    if (dotsShow())
        update(markRect());
    // May remove the very step that is running now; the clock calls it through a copy, so that
    // does no harm to the call.
    updateClock();
}

QRect TileView::stripeRect() const
{
    const TileLayout shown = layout();
    // Subtracting pos() turns the parent's coordinates into the widget's own, which update()
    // expects. The pixel added on each side below takes in antialiased edges.
    const QPointF card = m_placedAt + shown.offset - QPointF(pos());
    return QRectF(card, QSizeF(shown.size.width(), shown.stripe.height))
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

QRect TileView::markRect() const
{
    const TileLayout shown = layout();
    const QPointF card = m_placedAt + shown.offset - QPointF(pos());
    if (!shown.shown.fullLayout) {
        const QSizeF f = shown.chipMarkFrame;
        return QRectF(card + QPointF((shown.size.width() - f.width()) / 2,
                                     (shown.size.height() - f.height()) / 2),
                      f)
            .toAlignedRect()
            .adjusted(-2, -2, 2, 2);
    }
    // The header's row: wide enough for the dots, which may run a little past their frame.
    const double rowTop = shown.headerTopPadding;
    // Must follow the same rule as the header row in paintCard(). If the two drift apart, part of
    // the moving dots falls outside the repainted area and stays stale.
    const double rowHeight = std::max(shown.stateMarkFrame.height(),
                                      QFontMetricsF(TilePaint::font(shown.smallFont)).height());
    return QRectF(card + QPointF(shown.sidePadding, rowTop),
                  QSizeF(shown.stateMarkFrame.width() * 1.5, rowHeight))
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

void TileView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const TileLayout shown = layout();
    // Puts the origin on the card's top left corner with its fraction kept: for a card at x 10.6
    // the widget starts at 10 - margin, so the origin lies at margin + 0.6.
    painter.translate(m_placedAt + shown.offset - QPointF(pos()));
    paintCard(painter, shown, m_texts, m_inputs.item.state, m_clock.now() - m_motionStart,
              m_breath);
}

// Draws from its arguments alone and reads no member of the tile. The caller sets the origin to
// the card's corner; the painter's state is restored at the end. Later parts cover earlier ones,
// so the order is shadow, glow, background, body, stripe, pin and border.
void TileView::paintCard(QPainter& painter, const TileLayout& shown, const TileTexts& texts,
                         TriageState state, double motionTime, const BreathingFill& breath)
{
    using namespace TilePaint;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(QPointF(0, 0), shown.size);
    const double radius = shown.cornerRadius;
    const double content = shown.contentOpacity;

    if (shown.liftScale != 1) {
        // Scales about the centre, so a card 100 wide lifted by 1.04 reaches from -2 to 102 and
        // grows evenly into the margin.
        painter.translate(card.center());
        painter.scale(shown.liftScale, shown.liftScale);
        painter.translate(-card.center());
    }

    // Behind the card, unclipped: the drag shadow, then the glow.
    if (shown.shown.dragLift) {
        const QColor shadow = colour(shown.dragShadow.colour);
        const int layers = 6;
        painter.setPen(Qt::NoPen);
        for (int i = layers; i >= 1; --i) {
            // Stacked translucent cards stand in for a blur. With a radius of 12 the spreads run
            // 12, 10, 8 down to 2, which is 6 to 1 pixels on each side. Where all six overlap the
            // shadow is darkest: an alpha of 0.3 gives 0.05 a layer and about 0.26 together.
            const double spread = shown.dragShadow.radius * i / layers;
            QColor layer = shadow;
            layer.setAlphaF(float(shadow.alphaF() / layers));
            painter.setBrush(layer);
            painter.drawPath(
                roundedCard(card.translated(shown.dragShadow.offset)
                                .adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                            radius + spread / 2));
        }
    }
    if (shown.shown.highlightGlow) {
        painter.setOpacity(content);
        painter.setBrush(Qt::NoBrush);
        for (const TileLayout::Stroke& stroke : shown.glow) {
            // The strokes are centred on the card's edge; the background, painted later, goes over
            // their inner half.
            painter.setPen(QPen(colour(stroke.colour), stroke.width));
            painter.drawPath(roundedCard(card, radius));
        }
        // The content opacity must not reach the background, which is filled next.
        painter.setOpacity(1);
    }

    painter.save();
    // The background and the stripe are plain rectangles; this clip gives them the card's round
    // corners and cuts off rows that do not fit.
    painter.setClipPath(roundedCard(card, radius), Qt::IntersectClip);
    painter.fillRect(card, colour(shown.background));

    const StatePalette colours = purrlot::palette(state);
    const StateMark mark = stateMark(state);
    TilePaint::DotLook dots[3];
    // Dots that do not pulse keep the look a default DotLook has.
    const bool pulsing = shown.dotsPulse;
    for (int i = 0; i < 3; ++i) {
        if (pulsing) {
            const PulsingDots::Look look = PulsingDots::lookAt(i, motionTime);
            dots[i] = {look.opacity, look.scale};
        }
    }

    // The body.
    painter.setOpacity(content);
    if (!shown.shown.fullLayout) {
        const QSizeF f = shown.chipMarkFrame;
        paintStateMark(
            painter, mark,
            QRectF(QPointF((card.width() - f.width()) / 2, (card.height() - f.height()) / 2), f),
            dots);
    } else {
        const double left = shown.sidePadding;
        const double width = card.width() - 2 * shown.sidePadding;
        const QFont small = TilePaint::font(shown.smallFont);
        const QFont titleFont = TilePaint::font(shown.titleFont);
        const QFont subtitleFont = TilePaint::font(shown.subtitleFont);
        const QFont ageFont = TilePaint::font(shown.ageFont);

        double headerHeight = 0;
        double top = 0;
        if (shown.shown.header) {
            top = shown.headerTopPadding;
            headerHeight = std::max(shown.stateMarkFrame.height(), QFontMetricsF(small).height());
        } else {
            // Without a header this height keeps its place above the title, and top stays 0.
            headerHeight = shown.headerStandIn;
        }
        // The title shrinks to half its size before it is cut short.
        QFont title = titleFont;
        if (shown.shown.title && !texts.title.isEmpty()) {
            const double full = shown.titleFont.size;
            double size = full;
            // With a full size of 20 and a minimum scale of 0.5 the sizes run 18.4, 16.9, 15.6 and
            // so on, and stop at 10. The fraction is carried in size, since 6 * 0.92 rounds back
            // to 6 pixels and a rounded size would never shrink further.
            while (size > full * shown.titleMinimumScale &&
                   QFontMetricsF(title).horizontalAdvance(texts.title) > width) {
                size = std::max(full * shown.titleMinimumScale, size * 0.92);
                title.setPixelSize(std::max(1, int(std::lround(size))));
                if (int(std::lround(size)) <= 1)
                    break;
            }
        }
        // Measured after the shrinking, so a smaller title leaves more spare room. Rows that are
        // not shown count as 0.
        const double titleHeight = shown.shown.title ? QFontMetricsF(title).height() : 0;
        const double subtitleHeight =
            shown.shown.subtitle ? QFontMetricsF(subtitleFont).height() : 0;
        const double ageHeight = shown.shown.age ? QFontMetricsF(ageFont).height() : 0;
        const double fixed = top + headerHeight + titleHeight + subtitleHeight + ageHeight;
        // Half of the spare height goes above the title and half below the subtitle. In a card 100
        // high with a bottom padding of 6 and 64 of fixed rows, 30 is spare, 15 in each place, and
        // the age ends at 94. When the rows do not fit, spare is 0 and they run on downwards.
        const double spare = std::max(0.0, card.height() - shown.bottomPadding - fixed);

        if (shown.shown.header) {
            const QRectF row(left, top, width, headerHeight);
            const QSizeF f = shown.stateMarkFrame;
            const QRectF markFrame(row.left(), row.center().y() - f.height() / 2, f.width(),
                                   f.height());
            paintStateMark(painter, mark, markFrame, dots);
            const QColor smallColour = colour(shown.smallColour);
            const QFontMetricsF metrics(small);
            // The badge may take the row's width less the mark, so a long one never covers the
            // mark.
            const double badgeWidth = std::min(metrics.horizontalAdvance(texts.hostBadge),
                                               std::max(0.0, width - f.width()));
            paintLine(painter, texts.hostBadge, small, smallColour,
                      QRectF(row.right() - badgeWidth, row.top(), badgeWidth, row.height()),
                      Qt::AlignRight | Qt::AlignVCenter);
            if (shown.shown.tag) {
                // The tag gets what is left between mark and badge. In a row 100 wide with a mark
                // of 12, a badge of 30 and a spacing of 4 it runs from 16 to 66; with no room left
                // its width is 0.
                const double tagLeft = markFrame.right() + shown.headerSpacing;
                const double tagRight = row.right() - badgeWidth - shown.headerSpacing;
                paintLine(
                    painter, texts.tag, small, smallColour,
                    QRectF(tagLeft, row.top(), std::max(0.0, tagRight - tagLeft), row.height()));
            }
        }
        double y = top + headerHeight + spare / 2;
        if (shown.shown.title) {
            paintLine(painter, texts.title, title, colour(shown.titleColour),
                      QRectF(left, y, width, titleHeight));
            y += titleHeight;
        }
        if (shown.shown.subtitle) {
            paintLine(painter, texts.subtitle, subtitleFont, colour(shown.subtitleColour),
                      QRectF(left, y, width, subtitleHeight));
            y += subtitleHeight;
        }
        y += spare / 2;
        if (shown.shown.age)
            paintLine(painter, texts.age, ageFont, colour(shown.ageColour),
                      QRectF(left, y, width, ageHeight));
    }

    // Over the body: the stripe across the top, then the pin mark in the corner.
    QColor stripe = colour(shown.stripe.colour);
    // While breathing, the colour is the state's own stripe colour at the opacity of this moment,
    // in place of the layout's fixed one.
    if (shown.stripe.breathes)
        stripe = colour(colours.stripe.opacity(breath.opacityAt(motionTime)));
    painter.fillRect(QRectF(0, 0, card.width(), shown.stripe.height), stripe);
    if (shown.shown.pinMark) {
        const double size = shown.pinMark.font.size;
        painter.save();
        // Moves the origin to the pin's centre before turning it, so the pin rotates about itself
        // and not about the card's corner.
        painter.translate(card.width() - shown.pinMark.trailingPadding - size / 2,
                          card.height() - shown.pinMark.bottomPadding - size / 2);
        painter.rotate(shown.pinMark.rotation);
        paintPin(painter, size, colour(shown.pinMark.colour));
        painter.restore();
    }
    // Drops the clip and the content opacity together, which is why the opacity is set again for
    // the border.
    painter.restore();

    // The border, inside the card's edge.
    painter.setOpacity(content);
    const double w = shown.border.width;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour(shown.border.colour), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // A pen paints half its width on each side of the path. Moving the path in by w / 2 keeps the
    // border within the card: at a width of 2 and a radius of 8 the path lies 1 inside with a
    // radius of 7.
    painter.drawPath(
        roundedCard(card.adjusted(w / 2, w / 2, -w / 2, -w / 2), std::max(0.0, radius - w / 2)));
    painter.restore();
}

} // namespace purrlot
