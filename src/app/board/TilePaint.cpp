#include "app/board/TilePaint.h"

#include "core/board/PulsingDots.h"

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace purrlot::TilePaint {

QColor colour(const Rgb& rgb)
{
    return QColor::fromRgbF(
        float(std::clamp(rgb.red, 0.0, 1.0)), float(std::clamp(rgb.green, 0.0, 1.0)),
        float(std::clamp(rgb.blue, 0.0, 1.0)), float(std::clamp(rgb.alpha, 0.0, 1.0)));
}

QFont font(const TileFont& tileFont)
{
    QFont result;
    // QFont sizes in points follow the screen's resolution; the board's sizes are pixels.
    result.setPixelSize(std::max(1, int(std::lround(tileFont.size))));
    switch (tileFont.weight) {
    case TileFont::Weight::regular:
        result.setWeight(QFont::Normal);
        break;
    case TileFont::Weight::semibold:
        result.setWeight(QFont::DemiBold);
        break;
    case TileFont::Weight::bold:
        result.setWeight(QFont::Bold);
        break;
    case TileFont::Weight::black:
        result.setWeight(QFont::Black);
        break;
    }
    return result;
}

double lineHeight(const TileFont& tileFont)
{
    // A board uses a handful of fonts; a short list beats building a key each frame.
    static std::vector<std::pair<TileFont, double>> heights;
    for (const auto& [known, height] : heights) {
        if (known == tileFont)
            return height;
    }
    if (heights.size() >= 64)
        heights.clear();
    const double height = QFontMetricsF(font(tileFont)).height();
    heights.emplace_back(tileFont, height);
    return height;
}

namespace {

QRectF centredSquare(const QRectF& frame)
{
    const double side = std::min(frame.width(), frame.height());
    return QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
}

void ring(QPainter& painter, const QRectF& circle, const QColor& colour, double width)
{
    // The stroke lies inside the circle's edge.
    const double half = std::min(width, circle.width()) / 2;
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(half, half, -half, -half));
}

// Quarters of a pixel: finer than a dot's edge shows.
constexpr double spriteSteps = 4;

// One dot of `diameter` whose box starts `offset` (under a pixel) into the sprite's first
// pixel, antialiased once at `ratio` and kept: a frame of the typing dots then copies three
// small images instead of filling three curves.
const QImage& dotSprite(QRgb colour, int diameterSteps, int offsetX, int offsetY, qreal ratio)
{
    struct Key {
        QRgb colour;
        int diameter, x, y;
        qreal ratio;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return qHashMulti(0, key.colour, key.diameter, key.x, key.y, key.ratio);
        }
    };
    // Found by hash: every frame of a pulse asks for three, for each working tile, among the
    // few dozen a size and colour makes.
    static std::unordered_map<Key, QImage, KeyHash> sprites;
    const Key key{colour, diameterSteps, offsetX, offsetY, ratio};
    if (const auto found = sprites.find(key); found != sprites.end())
        return found->second;
    // Each tile size and colour needs only a few dozen; a board rescaled over and over starts
    // afresh rather than growing.
    if (sprites.size() >= 512)
        sprites.clear();
    const double diameter = diameterSteps / spriteSteps;
    const int side = int(std::ceil(diameter + 1)) + 1;
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(colour));
    painter.drawEllipse(QRectF(offsetX / spriteSteps, offsetY / spriteSteps, diameter, diameter));
    painter.end();
    return sprites.emplace(key, std::move(image)).first->second;
}

// Where a painter that only moves puts its dots, worked out once for all of them.
struct DotPlacing {
    QPointF placed; // the moves of the transform the dots' centres are given in
    QPointF moved;  // the painter's own moves
    qreal ratio;

    DotPlacing(const QPainter& painter, const QTransform& placedBy)
        : placed(placedBy.dx(), placedBy.dy()),
          moved(painter.transform().dx(), painter.transform().dy()),
          ratio(painter.device()->devicePixelRatio())
    {
    }
};

// A filled dot from a sprite, `centre` placed by the transform `at` was made with, one that
// only moves; drawn at the whole pixel through the painter's own translation: saving and
// restoring the painter for each dot costs more than the dot.
void paintDotSprite(QPainter& painter, const DotPlacing& at, const QPointF& centre, double diameter,
                    QRgb colour)
{
    const int diameterSteps = int(std::lround(diameter * spriteSteps));
    // As the transform maps the centre: its moves added to the centre's coordinates.
    const QPointF mapped(centre.x() + at.placed.x(), centre.y() + at.placed.y());
    const QPointF corner = mapped - QPointF(diameter, diameter) / 2;
    const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
    int x = int(std::lround((corner.x() - whole.x()) * spriteSteps));
    int y = int(std::lround((corner.y() - whole.y()) * spriteSteps));
    const QImage& sprite = dotSprite(colour, diameterSteps, x, y, at.ratio);
    painter.drawImage(whole - at.moved, sprite);
}

// A filled dot, from a sprite where the painter only moves (the board's frames), else drawn.
void paintDot(QPainter& painter, const QPointF& centre, double diameter, const QColor& colour)
{
    if (diameter <= 0)
        return;
    if (painter.transform().type() > QTransform::TxTranslate) {
        painter.drawEllipse(centre, diameter / 2, diameter / 2);
        return;
    }
    paintDotSprite(painter, DotPlacing(painter, painter.transform()), centre, diameter,
                   colour.rgba());
}

} // namespace

void paintStateMark(QPainter& painter, const StateMark& mark, const QRectF& frame,
                    const DotLook* dots)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = colour(mark.colour);
    const QRectF circle = centredSquare(frame);
    switch (mark.kind) {
    case StateMark::Kind::exclamation: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(circle);
        painter.setFont(font(mark.font));
        painter.setPen(colour(mark.glyphColour));
        painter.drawText(circle, Qt::AlignCenter, mark.glyph);
        break;
    }
    case StateMark::Kind::checkmark: {
        // A check of the glyph's size, centred in the frame.
        const double size = mark.font.size;
        const QPointF c = frame.center();
        QPainterPath check;
        check.moveTo(c.x() - size * 0.38, c.y() + size * 0.02);
        check.lineTo(c.x() - size * 0.1, c.y() + size * 0.3);
        check.lineTo(c.x() + size * 0.4, c.y() - size * 0.32);
        painter.setPen(
            QPen(accent, std::max(1.0, size * 0.16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
        break;
    }
    case StateMark::Kind::typingDots: {
        const PulsingDots::Geometry geometry = PulsingDots::geometry(frame.size());
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        const double baseOpacity = painter.opacity();
        for (int i = 0; i < 3; ++i) {
            const DotLook look = dots ? dots[i] : DotLook{};
            const double d = geometry.diameter * look.scale;
            const QPointF centre = frame.topLeft() + geometry.centres[std::size_t(i)];
            painter.setOpacity(baseOpacity * look.opacity);
            paintDot(painter, centre, d, accent);
        }
        painter.setOpacity(baseOpacity);
        break;
    }
    case StateMark::Kind::ringAndDot: {
        ring(painter, circle, accent, mark.ringWidth);
        const QRectF inner =
            circle.adjusted(mark.dotInset, mark.dotInset, -mark.dotInset, -mark.dotInset);
        if (inner.width() > 0 && inner.height() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(inner);
        }
        break;
    }
    case StateMark::Kind::ring:
        ring(painter, circle, accent, mark.ringWidth);
        break;
    }
    painter.restore();
}

void paintTypingDots(QPainter& painter, const QPointF& offset, const StateMark& mark,
                     const QRectF& frame, const DotLook* dots)
{
    // The transform paintStateMark's dots see once the painter is moved by `offset`.
    QTransform placed = painter.transform();
    placed.translate(offset.x(), offset.y());
    const QRgb accent = colour(mark.colour).rgba();
    const PulsingDots::Geometry geometry = PulsingDots::geometry(frame.size());
    const double baseOpacity = painter.opacity();
    const DotPlacing at(painter, placed);
    for (int i = 0; i < 3; ++i) {
        const DotLook look = dots ? dots[i] : DotLook{};
        const double d = geometry.diameter * look.scale;
        if (d <= 0)
            continue;
        painter.setOpacity(baseOpacity * look.opacity);
        paintDotSprite(painter, at, frame.topLeft() + geometry.centres[std::size_t(i)], d, accent);
    }
    painter.setOpacity(baseOpacity);
}

void paintLine(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
               const QRectF& rect, Qt::Alignment alignment)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    const QFontMetricsF metrics(font);
    QString shown = text;
    shown.replace(u'\n', u' ');
    shown = metrics.elidedText(shown, Qt::ElideRight, rect.width());
    painter.setFont(font);
    painter.setPen(colour);
    // drawText with a rectangle takes no mnemonics or markup; the text is drawn as it is.
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
}

} // namespace purrlot::TilePaint
