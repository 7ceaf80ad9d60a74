#include "app/board/ImageInk.h"
#include "app/board/TilePaint.h"
#include "app/board/TileView.h"
#include "app/shell/AnimationClock.h"
#include "core/board/PulsingDots.h"
#include "core/board/StateMark.h"
#include "core/board/StatePalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <span>

namespace purrlot {

namespace {

// The smallest rect of `image`'s logical pixels holding every pixel that is not transparent,
// a pixel wider each way.
QRect inkOf(const QImage& image)
{
    const QRect pixels = ImageInk::bounds(image);
    if (pixels.isEmpty())
        return {};
    const qreal ratio = image.devicePixelRatio();
    return QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio,
                  pixels.height() / ratio)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

QPainterPath roundedCard(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// `a & b`, with a glance first: most parts of a frame lie beside most of what a tile draws,
// and rects apart give the empty rect the cut would.
inline QRect cut(const QRect& a, const QRect& b)
{
    if (a.right() < b.left() || b.right() < a.left() || a.bottom() < b.top() ||
        b.bottom() < a.top())
        return QRect();
    return a & b;
}

// A pin of the pin mark's glyph size, drawn upright about the origin.
void paintPin(QPainter& painter, double size, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double head = size * 0.55;
    painter.drawEllipse(QPointF(0, -size * 0.22), head / 2, head / 2);
    painter.drawRect(QRectF(-size * 0.32, -size * 0.06, size * 0.64, size * 0.14));
    painter.setPen(QPen(colour, std::max(0.8, size * 0.1), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, 0), QPointF(0, size * 0.5));
}

} // namespace

// What a paint of the tile shows now; its images drawn anew first where they are out of date.
struct TileView::FrameLook {
    TileLayout shown;
    QPointF card; // the card's corner in the tile
    double stripe = 1;
    std::optional<QRectF> frame;
    bool dotsMove = false;
    TilePaint::DotLook dots[3];
    QPointF imagesAt; // where the images lie, off where they were drawn
    StateMark mark;
};

TileView::FrameLook TileView::frameLook(qreal ratio)
{
    FrameLook look{layout()};
    const TileLayout& shown = look.shown;
    const QPointF card = look.card = m_placedAt + shown.offset - QPointF(pos());
    const double time = m_clock.now() - m_motionStart;
    // The still parts are painted once into images; a frame of the breath or the dots paints
    // only the stripe, at its opacity now, and the dots between them.
    bool redraw = m_still.isNull() || m_stillDirty || m_still.size() != size() * ratio;
    // New texts alone, on a card where the images were drawn, draw the still image alone:
    // the other two are as they would be drawn again. Anywhere else all three are drawn anew.
    if (m_textsDirty && (card.x() != m_stillAt.x() || card.y() != m_stillAt.y()))
        redraw = true;
    const bool textsOnly = !redraw && m_textsDirty;
    // While the card hops or glides its fraction of a pixel changes every frame: the images
    // follow it by whole pixels instead of being drawn again, and are redrawn once it rests.
    QPointF imagesAt(0, 0);
    if (!redraw && card != m_stillAt) {
        if (m_hops || m_gliding)
            imagesAt =
                QPointF(std::round(card.x() - m_stillAt.x()), std::round(card.y() - m_stillAt.y()));
        else
            redraw = true;
    }
    if (redraw || textsOnly) {
        m_stillAt = card;
        TileLayout opaqueStripe = shown;
        opaqueStripe.stripe.breathes = false;
        opaqueStripe.stripe.colour = purrlot::palette(m_inputs.item.state).stripe;
        opaqueStripe.contentOpacity = 1;
        opaqueStripe.shown.fullLayout = true; // no chip mark in the stripe's image
        opaqueStripe.shown.header = false;
        const QSize pixels = size() * ratio;
        for (auto [image, ink, layer] : {std::tuple{&m_still, &m_stillInk, Layer::still},
                                         {&m_over, &m_overInk, Layer::over},
                                         {&m_stripe, &m_stripeInk, Layer::moving}}) {
            if (textsOnly && layer != Layer::still)
                continue;
            // The images are kept from one drawing to the next: only where the last one left
            // pixels is cleared again.
            if (image->size() != pixels || image->devicePixelRatio() != ratio) {
                *image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                image->setDevicePixelRatio(ratio);
                image->fill(Qt::transparent);
            } else if (!ink->isEmpty()) {
                QPainter clear(image);
                clear.setCompositionMode(QPainter::CompositionMode_Source);
                clear.fillRect(*ink, Qt::transparent);
            }
            QPainter cache(image);
            cache.translate(card);
            paintLayer(cache, layer, layer == Layer::moving ? opaqueStripe : shown, m_texts,
                       m_inputs.item.state, time, m_breath);
            cache.end();
            *ink = inkOf(*image);
        }
        if (!textsOnly)
            m_overInkRegion = ratio == 1 ? ImageInk::region(m_over) : QRegion();
        m_stillDirty = false;
        m_textsDirty = false;
    }
    look.stripe = shown.stripe.breathes ? m_breath.opacityAt(time) * m_breath.colour().alpha
                                        : shown.stripe.colour.alpha;
    look.frame = markFrameOf(shown);
    look.dotsMove = look.frame && m_inputs.item.state == TriageState::working;
    if (look.dotsMove && shown.dotsPulse) {
        for (int i = 0; i < 3; ++i) {
            const PulsingDots::Look dot = PulsingDots::lookAt(i, time);
            look.dots[i] = {dot.opacity, dot.scale};
        }
    }
    look.imagesAt = imagesAt;
    look.mark = stateMark(m_inputs.item.state);
    return look;
}

bool TileView::paintsInParts(qreal ratio) const
{
    return ratio == 1 && m_away.opacity(m_clock.now()) >= 1;
}

void TileView::paintParts(QPainter& pixels, std::span<const QRect> parts)
{
    // A tile painted in parts has one pixel a point.
    paintParts(pixels, pos(), parts, frameLook(1));
}

void TileView::paintShown(QPainter& painter, const QRegion& region)
{
    const qreal ratio = devicePixelRatioF();
    const FrameLook look = frameLook(ratio);
    const TileLayout& shown = look.shown;
    const QPointF card = look.card;
    const std::optional<QRectF>& frame = look.frame;
    const bool dotsMove = look.dotsMove;
    const TilePaint::DotLook* dots = look.dots;
    const StateMark& mark = look.mark;
    const double stripe = look.stripe;
    const QPointF imagesAt = look.imagesAt;
    const QPoint inkAt = imagesAt.toPoint();
    if (ratio == 1 && painter.transform().type() <= QTransform::TxTranslate) {
        paintParts(painter, QPoint(0, 0), std::span<const QRect>(region.begin(), region.end()),
                   look);
        return;
    }
    // Otherwise rect by rect, each image clipped to its part.
    const QRect dotsBox = dotsMove && shown.liftScale == 1 ? markRect() : QRect();
    const bool sprites =
        !dotsBox.isEmpty() && painter.transform().type() <= QTransform::TxTranslate;
    for (const QRect& part : region) {
        const auto drawImage = [&](const QImage& image, const QRect& ink) {
            const QRect where = part & ink.translated(inkAt);
            if (where.isEmpty())
                return;
            painter.setClipRect(where);
            painter.drawImage(imagesAt, image);
        };
        drawImage(m_still, m_stillInk);
        painter.setOpacity(shown.contentOpacity * stripe);
        drawImage(m_stripe, m_stripeInk);
        painter.setOpacity(shown.contentOpacity);
        if (dotsMove && (!sprites || part.intersects(dotsBox))) {
            painter.setClipRect(part);
            if (sprites)
                TilePaint::paintTypingDots(painter, card, mark, *frame, dots);
            else
                paintScaledMark(painter, look, card);
        }
        painter.setOpacity(1);
        drawImage(m_over, m_overInk);
    }
    painter.setClipping(false);
}

// Where one image pixel is one device pixel, part by part, each image only where it holds
// pixels (the rest would blend nothing). Under a paint event's region (many rects) Qt blends
// every image span by span; under a clip of one rect it blends straight from the image's rows,
// which pays for setting the clip (the region cut to the rect) once a part has two things to
// draw. A part with one is drawn as a source rectangle that lies inside the part, with no clip
// of its own. The parts are apart, so every pixel is blended in the same order as in one paint
// of the whole tile. Nothing is drawn outside the parts: `painter` may have no clip but its own.
void TileView::paintParts(QPainter& painter, const QPoint& at, std::span<const QRect> parts,
                          const FrameLook& look)
{
    const TileLayout& shown = look.shown;
    const QPoint inkAt = look.imagesAt.toPoint();
    const QRect stillAt = m_stillInk.translated(inkAt);
    const QRect stripeAt = m_stripeInk.translated(inkAt);
    const QRect overAt = m_overInk.translated(inkAt);
    // Dots drawn from sprites lie in their rectangle; a lifted tile's scaled dots anywhere.
    const QRect dotsBox = !look.dotsMove ? QRect() : shown.liftScale == 1 ? markRect() : rect();
    const double stripeOpacity = shown.contentOpacity * look.stripe;
    const QPointF card = look.card + QPointF(at);
    for (const QRect& part : parts) {
        const QRect still = cut(part, stillAt);
        const QRect stripePart = cut(part, stripeAt);
        // The border leaves the card's inside, where the dots are, empty.
        QRect over = cut(part, overAt);
        if (!over.isEmpty() && !m_overInkRegion.intersects(over.translated(-inkAt)))
            over = QRect();
        const QRect dotsPart = cut(part, dotsBox);
        const int draws = !still.isEmpty() + !stripePart.isEmpty() + !over.isEmpty() +
                          (dotsPart.isEmpty() ? 0 : 3);
        if (draws == 0)
            continue;
        const bool clipped = draws >= 2;
        if (clipped)
            painter.setClipRect(part.translated(at));
        const auto drawImage = [&](const QImage& image, const QRect& where) {
            if (where.isEmpty())
                return;
            if (clipped)
                painter.drawImage(inkAt + at, image);
            else
                painter.drawImage(where.topLeft() + at, image, where.translated(-inkAt));
        };
        drawImage(m_still, still);
        // The moving layer as paintLayer draws it, from the stripe's image.
        painter.setOpacity(stripeOpacity);
        drawImage(m_stripe, stripePart);
        painter.setOpacity(shown.contentOpacity);
        if (!dotsPart.isEmpty()) {
            if (dotsPart != part)
                painter.setClipRect(dotsPart.translated(at));
            if (shown.liftScale == 1) {
                TilePaint::paintTypingDots(painter, card, look.mark, *look.frame, look.dots);
            } else {
                paintScaledMark(painter, look, card);
            }
            if (dotsPart != part && !over.isEmpty())
                painter.setClipRect(part.translated(at));
        }
        painter.setOpacity(1);
        drawImage(m_over, over);
        if (clipped || !dotsPart.isEmpty())
            painter.setClipping(false);
    }
}

// The state mark and its dots drawn as paths rather than from sprites, scaled with a lifted
// card about its middle; `card` is the card's corner in the painter's coordinates.
void TileView::paintScaledMark(QPainter& painter, const FrameLook& look, const QPointF& card)
{
    const TileLayout& shown = look.shown;
    painter.save();
    painter.translate(card);
    if (shown.liftScale != 1) {
        const QPointF centre(shown.size.width() / 2, shown.size.height() / 2);
        painter.translate(centre);
        painter.scale(shown.liftScale, shown.liftScale);
        painter.translate(-centre);
    }
    TilePaint::paintStateMark(painter, look.mark, *look.frame, look.dots);
    painter.restore();
}

std::optional<QRectF> TileView::markFrameOf(const TileLayout& shown)
{
    // Alone in the middle (the chip), or at the head of the header.
    if (!shown.shown.fullLayout) {
        const QSizeF f = shown.chipMarkFrame;
        return QRectF(
            QPointF((shown.size.width() - f.width()) / 2, (shown.size.height() - f.height()) / 2),
            f);
    }
    if (!shown.shown.header)
        return std::nullopt;
    const double row =
        std::max(shown.stateMarkFrame.height(), TilePaint::lineHeight(shown.smallFont));
    const QSizeF f = shown.stateMarkFrame;
    return QRectF(shown.sidePadding, shown.headerTopPadding + row / 2 - f.height() / 2, f.width(),
                  f.height());
}

namespace {

QRectF cardOf(const TileLayout& shown)
{
    return QRectF(QPointF(0, 0), shown.size);
}

// The typing dots move with the clock; every other mark stands still.
bool markMoves(const StateMark& mark)
{
    return mark.kind == StateMark::Kind::typingDots;
}

// Behind the card, unclipped: a lifted tile's shadow, in rings that fade outward.
void paintDragShadow(QPainter& painter, const TileLayout& shown)
{
    if (!shown.shown.dragLift)
        return;
    const QRectF card = cardOf(shown);
    const QColor shadow = TilePaint::colour(shown.dragShadow.colour);
    const int layers = 6;
    painter.setPen(Qt::NoPen);
    for (int i = layers; i >= 1; --i) {
        const double spread = shown.dragShadow.radius * i / layers;
        QColor ring = shadow;
        ring.setAlphaF(float(shadow.alphaF() / layers));
        painter.setBrush(ring);
        painter.drawPath(
            roundedCard(card.translated(shown.dragShadow.offset)
                            .adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                        shown.cornerRadius + spread / 2));
    }
}

// Around the card, unclipped: the highlight's strokes.
void paintGlow(QPainter& painter, const TileLayout& shown)
{
    if (!shown.shown.highlightGlow)
        return;
    painter.setOpacity(shown.contentOpacity);
    painter.setBrush(Qt::NoBrush);
    for (const TileLayout::Stroke& stroke : shown.glow) {
        painter.setPen(QPen(TilePaint::colour(stroke.colour), stroke.width));
        painter.drawPath(roundedCard(cardOf(shown), shown.cornerRadius));
    }
    painter.setOpacity(1);
}

// The title's font: it shrinks to fit the width, down to its minimum scale, before the line
// is cut short.
QFont fittedTitleFont(const TileLayout& shown, const QString& title, double width)
{
    QFont font = TilePaint::font(shown.titleFont);
    if (!shown.shown.title || title.isEmpty())
        return font;
    const double full = shown.titleFont.size;
    double size = full;
    while (size > full * shown.titleMinimumScale &&
           QFontMetricsF(font).horizontalAdvance(title) > width) {
        size = std::max(full * shown.titleMinimumScale, size * 0.92);
        font.setPixelSize(std::max(1, int(std::lround(size))));
        if (int(std::lround(size)) <= 1)
            break;
    }
    return font;
}

// The header row beside the mark: the host badge at the right, the tag between the two.
void paintHeader(QPainter& painter, const TileLayout& shown, const TileTexts& texts,
                 const QRectF& row)
{
    using TilePaint::paintLine;
    const QFont small = TilePaint::font(shown.smallFont);
    const QColor smallColour = TilePaint::colour(shown.smallColour);
    const double markWidth = shown.stateMarkFrame.width();
    const double badgeWidth = std::min(QFontMetricsF(small).horizontalAdvance(texts.hostBadge),
                                       std::max(0.0, row.width() - markWidth));
    paintLine(painter, texts.hostBadge, small, smallColour,
              QRectF(row.right() - badgeWidth, row.top(), badgeWidth, row.height()),
              Qt::AlignRight | Qt::AlignVCenter);
    if (shown.shown.tag) {
        const double tagLeft = row.left() + markWidth + shown.headerSpacing;
        const double tagRight = row.right() - badgeWidth - shown.headerSpacing;
        paintLine(painter, texts.tag, small, smallColour,
                  QRectF(tagLeft, row.top(), std::max(0.0, tagRight - tagLeft), row.height()));
    }
}

// The full layout's texts: the header, then the title, subtitle and age, with the height they
// leave split above and below the title and subtitle.
void paintTexts(QPainter& painter, const TileLayout& shown, const TileTexts& texts)
{
    using TilePaint::colour;
    using TilePaint::paintLine;
    const QRectF card = cardOf(shown);
    const double left = shown.sidePadding;
    const double width = card.width() - 2 * shown.sidePadding;
    const double top = shown.shown.header ? shown.headerTopPadding : 0;
    const double headerHeight =
        !shown.shown.header
            ? shown.headerStandIn
            : std::max(shown.stateMarkFrame.height(), TilePaint::lineHeight(shown.smallFont));
    const QFont subtitleFont = TilePaint::font(shown.subtitleFont);
    const QFont ageFont = TilePaint::font(shown.ageFont);
    const QFont title = fittedTitleFont(shown, texts.title, width);
    const double titleHeight = shown.shown.title ? QFontMetricsF(title).height() : 0;
    const double subtitleHeight = shown.shown.subtitle ? QFontMetricsF(subtitleFont).height() : 0;
    const double ageHeight = shown.shown.age ? QFontMetricsF(ageFont).height() : 0;
    const double fixed = top + headerHeight + titleHeight + subtitleHeight + ageHeight;
    const double spare = std::max(0.0, card.height() - shown.bottomPadding - fixed);

    if (shown.shown.header)
        paintHeader(painter, shown, texts, QRectF(left, top, width, headerHeight));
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

// What stands still: behind the card the drag shadow and the glow; then, clipped to the
// card, its background, a still mark and the texts.
void paintStillLayer(QPainter& painter, const TileLayout& shown, const TileTexts& texts,
                     TriageState state)
{
    paintDragShadow(painter, shown);
    paintGlow(painter, shown);
    const QRectF card = cardOf(shown);
    painter.setClipPath(roundedCard(card, shown.cornerRadius), Qt::IntersectClip);
    painter.fillRect(card, TilePaint::colour(shown.background));
    painter.setOpacity(shown.contentOpacity);
    const StateMark mark = stateMark(state);
    const std::optional<QRectF> markFrame = TileView::markFrameOf(shown);
    if (markFrame && !markMoves(mark))
        TilePaint::paintStateMark(painter, mark, *markFrame);
    if (shown.shown.fullLayout)
        paintTexts(painter, shown, texts);
}

// What moves, clipped to the card: the typing dots and the stripe along the top.
void paintMovingLayer(QPainter& painter, const TileLayout& shown, TriageState state,
                      double motionTime, const BreathingFill& breath)
{
    const QRectF card = cardOf(shown);
    painter.setClipPath(roundedCard(card, shown.cornerRadius), Qt::IntersectClip);
    painter.setOpacity(shown.contentOpacity);
    const StateMark mark = stateMark(state);
    const std::optional<QRectF> markFrame = TileView::markFrameOf(shown);
    if (markFrame && markMoves(mark)) {
        TilePaint::DotLook dots[3];
        if (shown.dotsPulse) {
            for (int i = 0; i < 3; ++i) {
                const PulsingDots::Look look = PulsingDots::lookAt(i, motionTime);
                dots[i] = {look.opacity, look.scale};
            }
        }
        TilePaint::paintStateMark(painter, mark, *markFrame, dots);
    }
    QColor stripe = TilePaint::colour(shown.stripe.colour);
    if (shown.stripe.breathes)
        stripe =
            TilePaint::colour(purrlot::palette(state).stripe.opacity(breath.opacityAt(motionTime)));
    painter.fillRect(QRectF(0, 0, card.width(), shown.stripe.height), stripe);
}

// What lies over both: the pin mark (clipped to the card), then the border inside its edge.
void paintOverLayer(QPainter& painter, const TileLayout& shown)
{
    const QRectF card = cardOf(shown);
    const double radius = shown.cornerRadius;
    if (shown.shown.pinMark) {
        painter.save();
        painter.setClipPath(roundedCard(card, radius), Qt::IntersectClip);
        painter.setOpacity(shown.contentOpacity);
        const double size = shown.pinMark.font.size;
        painter.translate(card.width() - shown.pinMark.trailingPadding - size / 2,
                          card.height() - shown.pinMark.bottomPadding - size / 2);
        painter.rotate(shown.pinMark.rotation);
        paintPin(painter, size, TilePaint::colour(shown.pinMark.colour));
        painter.restore();
    }
    painter.setOpacity(shown.contentOpacity);
    const double w = shown.border.width;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(TilePaint::colour(shown.border.colour), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(
        roundedCard(card.adjusted(w / 2, w / 2, -w / 2, -w / 2), std::max(0.0, radius - w / 2)));
}

} // namespace

void TileView::paintCard(QPainter& painter, const TileLayout& shown, const TileTexts& texts,
                         TriageState state, double motionTime, const BreathingFill& breath)
{
    paintLayer(painter, Layer::still, shown, texts, state, motionTime, breath);
    paintLayer(painter, Layer::moving, shown, texts, state, motionTime, breath);
    paintLayer(painter, Layer::over, shown, texts, state, motionTime, breath);
}

void TileView::paintLayer(QPainter& painter, Layer layer, const TileLayout& shown,
                          const TileTexts& texts, TriageState state, double motionTime,
                          const BreathingFill& breath)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (shown.liftScale != 1) {
        const QPointF centre = cardOf(shown).center();
        painter.translate(centre);
        painter.scale(shown.liftScale, shown.liftScale);
        painter.translate(-centre);
    }
    switch (layer) {
    case Layer::still:
        paintStillLayer(painter, shown, texts, state);
        break;
    case Layer::moving:
        paintMovingLayer(painter, shown, state, motionTime, breath);
        break;
    case Layer::over:
        paintOverLayer(painter, shown);
        break;
    }
    painter.restore();
}

} // namespace purrlot
