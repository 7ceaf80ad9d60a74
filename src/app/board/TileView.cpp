#include "app/board/TileView.h"

#include "app/board/ImageInk.h"
#include "app/board/TilePaint.h"
#include "app/board/TileStage.h"
#include "app/shell/AnimationClock.h"
#include "core/board/PulsingDots.h"
#include "core/board/StateMark.h"
#include "core/board/StatePalette.h"
#include "core/session/SessionLabel.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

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

// Selects the whole text with the cursor at its start, so that a name longer than the field
// shows its beginning (selectAll leaves the cursor, and so the view, at the end).
void selectAllFromStart(QLineEdit* field)
{
    const qsizetype length = field->text().size();
    field->setSelection(int(length), -int(length));
}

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
    TrackedSession aged = a.item;
    aged.age = b.item.age;
    return aged == b.item && a.scale == b.scale && a.transparency == b.transparency &&
           a.bouncing == b.bouncing && a.bounceCount == b.bounceCount && a.name == b.name &&
           looksTheSame(a, b) && shortDuration(a.item.age) == shortDuration(b.item.age);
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
    if (repaint)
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
            needsPaint(markRect(shown));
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

QRect TileView::markRect(const TileLayout& shown) const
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
    const QPointF card = m_placedAt + shown.offset - QPointF(pos());
    // A dot's sprite places the dot to a quarter of a pixel, which may reach into the next
    // pixel; while the card moves its images may lie half a pixel off too.
    const int slack = moving() ? 2 : 1;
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

double TileView::awayOpacity() const
{
    return m_away.opacity(m_clock.now());
}

double TileView::awayScale() const
{
    return m_away.scale(m_clock.now());
}

void TileView::paintTile(QPainter& painter, const QRegion& region)
{
    const double now = m_clock.now();
    const double opacity = m_away.opacity(now);
    if (opacity >= 1) {
        paintShown(painter, region);
        return;
    }
    if (opacity <= 0)
        return;
    // Fading and shrinking: the tile as it shows at rest, drawn at its opacity and scaled
    // about the card's centre. Only for the moment the cat takes to go out or come back.
    const qreal ratio = devicePixelRatioF();
    QImage whole(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    whole.fill(Qt::transparent);
    {
        QPainter inner(&whole);
        paintShown(inner, QRegion(rect()));
    }
    const TileLayout& shown = layout();
    const QPointF centre = m_placedAt + shown.offset - QPointF(pos()) +
                           QPointF(shown.size.width() / 2, shown.size.height() / 2);
    const double scale = m_away.scale(now);
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.setOpacity(opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, 0), whole);
    painter.restore();
}

void TileView::paintShown(QPainter& painter, const QRegion& region)
{
    const TileLayout shown = layout();
    const QPointF card = m_placedAt + shown.offset - QPointF(pos());
    const double time = m_clock.now() - m_motionStart;
    // The still parts are painted once into images; a frame of the breath or the dots paints
    // only the stripe, at its opacity now, and the dots between them.
    const qreal ratio = devicePixelRatioF();
    bool redraw = m_still.isNull() || m_stillDirty || m_still.size() != size() * ratio;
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
    if (redraw) {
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
        m_stillDirty = false;
    }
    const double stripe = shown.stripe.breathes ? m_breath.opacityAt(time) * m_breath.colour().alpha
                                                : shown.stripe.colour.alpha;
    const std::optional<QRectF> frame = markFrameOf(shown);
    const bool dotsMove = frame && m_inputs.item.state == TriageState::working;
    TilePaint::DotLook dots[3];
    if (dotsMove && shown.dotsPulse) {
        for (int i = 0; i < 3; ++i) {
            const PulsingDots::Look look = PulsingDots::lookAt(i, time);
            dots[i] = {look.opacity, look.scale};
        }
    }
    // Rect by rect: under a clip of one rect the images are blended only where it lies, where
    // a clip of many rects (the frame's whole region, as the window's own clip) has every blend
    // walk them all. Each image only where it holds pixels: the rest of it would blend nothing.
    // Where one image pixel is one device pixel, that part of an image is drawn as a source
    // rectangle under the one clip of the rect; other ratios clip to each image's part.
    const QPoint inkAt = imagesAt.toPoint();
    const bool bySource = ratio == 1 && painter.transform().type() <= QTransform::TxTranslate;
    const StateMark mark = stateMark(m_inputs.item.state);
    // Dots drawn from sprites lie in their rectangle: a part beside it (a stripe) paints none.
    const QRect dotsBox = dotsMove && shown.liftScale == 1 ? markRect(shown) : QRect();
    const bool sprites =
        !dotsBox.isEmpty() && painter.transform().type() <= QTransform::TxTranslate;
    for (const QRect& part : region) {
        if (bySource)
            painter.setClipRect(part);
        const auto drawImage = [&](const QImage& image, const QRect& ink) {
            const QRect where = part & ink.translated(inkAt);
            if (where.isEmpty())
                return;
            if (bySource) {
                painter.drawImage(where.topLeft(), image, where.translated(-inkAt));
                return;
            }
            painter.setClipRect(where);
            painter.drawImage(imagesAt, image);
        };
        drawImage(m_still, m_stillInk);
        // The moving layer as paintLayer draws it, from the stripe's image.
        painter.setOpacity(shown.contentOpacity * stripe);
        drawImage(m_stripe, m_stripeInk);
        painter.setOpacity(shown.contentOpacity);
        if (dotsMove && (!sprites || part.intersects(dotsBox))) {
            if (!bySource)
                painter.setClipRect(part);
            if (sprites) {
                TilePaint::paintTypingDots(painter, card, mark, *frame, dots);
            } else {
                painter.save();
                painter.translate(card);
                if (shown.liftScale != 1) {
                    const QPointF centre(shown.size.width() / 2, shown.size.height() / 2);
                    painter.translate(centre);
                    painter.scale(shown.liftScale, shown.liftScale);
                    painter.translate(-centre);
                }
                TilePaint::paintStateMark(painter, mark, *frame, dots);
                painter.restore();
            }
        }
        painter.setOpacity(1);
        drawImage(m_over, m_overInk);
    }
}

void TileView::repaintAll()
{
    m_stillDirty = true;
    needsPaint(rect());
}

void TileView::startRename()
{
    // The program takes the keyboard for typing, as the board panel does not on its own.
    window()->activateWindow();
    m_rename.start(m_inputs.name);
    if (!m_titleField) {
        m_titleField = new QLineEdit(this);
        m_subtitleField = new QLineEdit(this);
        for (QLineEdit* field : {m_titleField, m_subtitleField}) {
            field->setFrame(false);
            field->setAttribute(Qt::WA_MacShowFocusRect, false);
            field->installEventFilter(this);
            connect(field, &QLineEdit::returnPressed, this, &TileView::commitRename);
        }
        connect(m_titleField, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_rename.edit(TileRename::Line::title, text); });
        connect(m_subtitleField, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_rename.edit(TileRename::Line::subtitle, text); });
    }
    // The fields lie on the tile: while they show, the tile paints itself above the stage.
    if (m_stage)
        show();
    m_titleField->setText(m_rename.draft().title);
    m_subtitleField->setText(m_rename.draft().subtitle);
    // A field shows the start of what it holds, not the end a new text puts the cursor at: the
    // end of a long subtitle reads as what is left of the old one cut off.
    m_subtitleField->setCursorPosition(0);
    // The fields take clicks while they show.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    placeFields();
    m_titleField->show();
    m_subtitleField->show();
    m_rename.focus(TileRename::Line::title);
    m_titleField->setFocus(Qt::OtherFocusReason);
    // Entering a field selects all of it, once the focus has settled.
    QTimer::singleShot(0, m_titleField, [field = m_titleField] { selectAllFromStart(field); });
    repaintAll();
}

void TileView::endRename()
{
    if (m_rename.isRenaming())
        m_rename.cancel(m_inputs.name);
    m_rename.focus(std::nullopt);
    if (m_titleField) {
        m_titleField->hide();
        m_subtitleField->hide();
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (m_stage)
        hide();
    repaintAll();
}

void TileView::commitRename()
{
    const std::optional<CustomName> name = m_rename.commit();
    if (!name)
        return;
    endRename();
    Q_EMIT renameEnded();
    Q_EMIT renamed(*name);
}

void TileView::cancelRename()
{
    if (!m_rename.isRenaming())
        return;
    m_rename.cancel(m_inputs.name);
    endRename();
    Q_EMIT renameEnded();
}

void TileView::focusMoved()
{
    if (!m_rename.isRenaming())
        return;
    if (m_titleField->hasFocus())
        m_rename.focus(TileRename::Line::title);
    else if (m_subtitleField->hasFocus())
        m_rename.focus(TileRename::Line::subtitle);
    else
        m_rename.focus(std::nullopt);
    // Focus that left both fields without Return or Escape keeps what was typed.
    if (const std::optional<CustomName> name = m_rename.commitIfAbandoned()) {
        endRename();
        Q_EMIT renameEnded();
        Q_EMIT renamed(*name);
    }
}

bool TileView::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && (field == m_titleField || field == m_subtitleField)) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelRename();
            return true;
        }
        if (event->type() == QEvent::FocusIn) {
            m_rename.focus(field == m_titleField ? TileRename::Line::title
                                                 : TileRename::Line::subtitle);
            QTimer::singleShot(0, field, [field] { selectAllFromStart(field); });
        } else if (event->type() == QEvent::FocusOut) {
            // Checked on the next turn, when the focus has arrived wherever it went.
            QTimer::singleShot(0, this, &TileView::focusMoved);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TileView::placeFields()
{
    if (!m_titleField)
        return;
    const TileLayout shown = layout();
    const QFont titleFont = TilePaint::font(shown.renameTitleFont);
    const QFont subtitleFont = TilePaint::font(shown.renameSubtitleFont);
    const double titleHeight = QFontMetricsF(titleFont).height() + 2;
    const double subtitleHeight = QFontMetricsF(subtitleFont).height() + 2;
    double top = 0;
    double header = shown.headerStandIn;
    if (shown.shown.header) {
        top = shown.headerTopPadding;
        header = std::max(shown.stateMarkFrame.height(), TilePaint::lineHeight(shown.smallFont));
    }
    const double spare = std::max(0.0, shown.size.height() - shown.bottomPadding - top - header -
                                           titleHeight - subtitleHeight);
    const QPointF card = m_placedAt + shown.offset - QPointF(pos());
    const double left = card.x() + shown.sidePadding;
    const double width = shown.size.width() - 2 * shown.sidePadding;
    const double y = card.y() + top + header + spare / 2;
    auto style = [](QLineEdit* field, const QFont& font, const Rgb& colour) {
        field->setFont(font);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, TilePaint::colour(colour));
        palette.setColor(QPalette::Base, Qt::transparent);
        field->setPalette(palette);
        field->setTextMargins(0, 0, 0, 0);
    };
    style(m_titleField, titleFont, shown.titleColour);
    style(m_subtitleField, subtitleFont, shown.subtitleColour);
    m_titleField->setGeometry(QRectF(left, y, width, titleHeight).toAlignedRect());
    m_subtitleField->setGeometry(
        QRectF(left, y + titleHeight, width, subtitleHeight).toAlignedRect());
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
