#include "app/search/SearchSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace purrlot::SearchSymbol {

namespace {

// Every drawing is made in a box one point of font size high, centred on the origin, and
// scaled to the font's size when painted: a symbol grows with its font like a glyph. Paths are
// built `grain` times larger, since cutting one path out of another flattens its curves to a
// tolerance of about one unit.
constexpr double grain = 100;
constexpr double line = 0.085;

QPainterPath rounded(double x, double y, double w, double h, double r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x * grain, y * grain, w * grain, h * grain), r * grain, r * grain);
    return path;
}

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre * grain, radius * grain, radius * grain);
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point * grain);
        else
            path.lineTo(point * grain);
        first = false;
    }
    return path;
}

// What a drawing makes, in the order it is painted: paths filled with the symbol's colour and
// paths stroked with it. A symbol's shapes are made once and kept, since cutting paths out of
// each other costs far more than painting them.
struct Shape {
    QPainterPath path;
    bool filled = false;
    double width = 0; // of the stroke, in points of font size
};
using Shapes = std::vector<Shape>;

void stroke(Shapes& p, const QPainterPath& path, double width = line)
{
    p.push_back({path, false, width});
}

void fill(Shapes& p, const QPainterPath& path)
{
    p.push_back({path, true, 0});
}

// A filled disc with `glyph` cut out of it.
void disc(Shapes& p, const QPainterPath& glyph)
{
    fill(p, circle({0, 0}, 0.47).subtracted(glyph));
}

QPainterPath stroked(const QPainterPath& path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width * grain);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

void terminal(Shapes& p)
{
    stroke(p, rounded(-0.55, -0.42, 1.1, 0.84, 0.14));
    stroke(p, polyline({{-0.33, -0.17}, {-0.15, 0}, {-0.33, 0.17}}));
    stroke(p, polyline({{-0.04, 0.18}, {0.22, 0.18}}));
}

void code(Shapes& p)
{
    stroke(p, polyline({{-0.36, -0.28}, {-0.6, 0}, {-0.36, 0.28}}));
    stroke(p, polyline({{0.36, -0.28}, {0.6, 0}, {0.36, 0.28}}));
    stroke(p, polyline({{0.11, -0.38}, {-0.11, 0.38}}));
}

void sidebar(Shapes& p)
{
    stroke(p, rounded(-0.57, -0.42, 1.14, 0.84, 0.14));
    stroke(p, polyline({{-0.17, -0.42}, {-0.17, 0.42}}));
    stroke(p, polyline({{-0.44, -0.22}, {-0.31, -0.22}}), line * 0.9);
    stroke(p, polyline({{-0.44, -0.06}, {-0.31, -0.06}}), line * 0.9);
}

void window(Shapes& p)
{
    stroke(p, rounded(-0.55, -0.42, 1.1, 0.84, 0.14));
    stroke(p, polyline({{-0.55, -0.2}, {0.55, -0.2}}));
}

void cloud(Shapes& p)
{
    QPainterPath shape = circle({-0.27, 0.1}, 0.24)
                             .united(circle({0.06, -0.07}, 0.32))
                             .united(circle({0.34, 0.13}, 0.21));
    QPainterPath base;
    base.addRect(QRectF(-0.27, 0.1, 0.61, 0.24));
    base = QTransform::fromScale(grain, grain).map(base);
    stroke(p, shape.united(base).simplified());
}

void briefcase(Shapes& p)
{
    stroke(p, rounded(-0.55, -0.24, 1.1, 0.64, 0.1));
    stroke(p, rounded(-0.19, -0.42, 0.38, 0.3, 0.06).subtracted(rounded(-0.3, -0.24, 0.6, 0.3, 0)));
    stroke(p, polyline({{-0.55, 0.04}, {0.55, 0.04}}));
}

void palette(Shapes& p)
{
    QPainterPath blob;
    blob.addEllipse(QRectF(-0.52, -0.42, 1.04, 0.84));
    blob = QTransform::fromScale(grain, grain).map(blob);
    stroke(p, blob);
    for (const QPointF dot : {QPointF(-0.24, -0.08), QPointF(-0.02, -0.24), QPointF(0.24, -0.12)})
        fill(p, circle(dot, 0.075));
    stroke(p, circle({0.1, 0.2}, 0.1), line * 0.9);
}

void bubble(Shapes& p)
{
    QPainterPath shape = rounded(-0.52, -0.4, 1.04, 0.66, 0.3);
    QPainterPath tail;
    tail.moveTo(-0.32, 0.18);
    tail.lineTo(-0.44, 0.42);
    tail.lineTo(-0.08, 0.24);
    tail.closeSubpath();
    tail = QTransform::fromScale(grain, grain).map(tail);
    stroke(p, shape.united(tail).simplified());
}

void eyeSlash(Shapes& p)
{
    QPainterPath eye;
    eye.moveTo(-0.56, 0);
    eye.quadTo(0, -0.62, 0.56, 0);
    eye.quadTo(0, 0.62, -0.56, 0);
    eye = QTransform::fromScale(grain, grain).map(eye);
    const QPainterPath slash = polyline({{-0.42, -0.42}, {0.42, 0.42}});
    // The slash stands clear of what it crosses, as the symbol draws it.
    const QPainterPath gap = stroked(slash, line * 2.6);
    fill(p, stroked(eye, line).subtracted(gap));
    fill(p, circle({0, 0}, 0.17).subtracted(gap));
    stroke(p, slash);
}

void exclamation(Shapes& p)
{
    disc(p, rounded(-0.055, -0.3, 0.11, 0.36, 0.055).united(circle({0, 0.2}, 0.065)));
}

void checkmark(Shapes& p)
{
    disc(p, stroked(polyline({{-0.2, 0.01}, {-0.05, 0.16}, {0.21, -0.17}}), 0.11));
}

void ellipsis(Shapes& p)
{
    disc(p,
         circle({-0.22, 0}, 0.065).united(circle({0, 0}, 0.065)).united(circle({0.22, 0}, 0.065)));
}

void ring(Shapes& p)
{
    stroke(p, circle({0, 0}, 0.47 - 0.045), 0.09);
}

void insetFilled(Shapes& p)
{
    ring(p);
    fill(p, circle({0, 0}, 0.27));
}

// The filter buttons' symbols: a clock, and three layers stacked seen from above.
void clock(Shapes& p)
{
    const double width = 0.092;
    stroke(p, circle({0, 0}, 0.45), width);
    stroke(p, polyline({{0, -0.28}, {0, 0}, {0.2, 0.12}}), width);
}

void stack(Shapes& p)
{
    const double width = 0.092;
    QPainterPath top = polyline({{0, -0.433}, {0.433, -0.217}, {0, 0}, {-0.433, -0.217}});
    top.closeSubpath();
    stroke(p, top, width);
    for (double dy : {0.225, 0.45})
        stroke(p, polyline({{-0.433, -0.217 + dy}, {0, dy}, {0.433, -0.217 + dy}}), width);
}

void chevronDown(Shapes& p)
{
    stroke(p, polyline({{-0.4375, -0.25}, {0, 0.25}, {0.4375, -0.25}}), 0.1875);
}

// A ring with its handle to the lower right.
void magnifier(Shapes& p)
{
    const QPointF centre(-0.08, -0.08);
    const double edge = 0.3 / std::sqrt(2.0);
    stroke(p, circle(centre, 0.3), 0.1);
    stroke(p, polyline({centre + QPointF(edge, edge), {0.38, 0.38}}), 0.1);
}

// A filled circle with a cross cut out of it.
void clear(Shapes& p)
{
    const double arm = 0.149;
    QPainterPath cross = polyline({{-arm, -arm}, {arm, arm}});
    cross.addPath(polyline({{arm, -arm}, {-arm, arm}}));
    fill(p, circle({0, 0}, 0.4375).subtracted(stroked(cross, 0.105)));
}

struct Drawing {
    const char* name;
    double width; // in points of font size
    void (*draw)(Shapes&);
};

constexpr std::array drawings = {
    Drawing{"terminal", 1.2, terminal},
    Drawing{"chevron.left.forwardslash.chevron.right", 1.3, code},
    Drawing{"sidebar.left", 1.24, sidebar},
    Drawing{"macwindow", 1.2, window},
    Drawing{"cloud", 1.24, cloud},
    Drawing{"briefcase", 1.2, briefcase},
    Drawing{"paintpalette", 1.12, palette},
    Drawing{"bubble.left", 1.12, bubble},
    Drawing{"eye.slash", 1.24, eyeSlash},
    Drawing{"exclamationmark.circle.fill", 1.0, exclamation},
    Drawing{"checkmark.circle.fill", 1.0, checkmark},
    Drawing{"ellipsis.circle.fill", 1.0, ellipsis},
    Drawing{"circle.inset.filled", 1.0, insetFilled},
    Drawing{"circle", 1.0, ring},
    Drawing{"clock", 1.0, clock},
    Drawing{"square.stack.3d.up", 1.0, stack},
    Drawing{"chevron.down", 0.875, chevronDown},
    Drawing{"magnifyingglass", 1.0, magnifier},
    Drawing{"xmark.circle.fill", 1.0, clear},
};

const Drawing* find(const QString& name)
{
    for (const Drawing& drawing : drawings) {
        if (name == QLatin1String(drawing.name))
            return &drawing;
    }
    return nullptr;
}

// The shapes of `drawing`, made at its first painting on each thread that paints it.
const Shapes& shapesOf(const Drawing& drawing)
{
    thread_local std::array<std::optional<Shapes>, drawings.size()> made;
    std::optional<Shapes>& shapes = made[std::size_t(&drawing - drawings.data())];
    if (!shapes) {
        shapes.emplace();
        drawing.draw(*shapes);
    }
    return *shapes;
}

} // namespace

bool known(const QString& name)
{
    return find(name) != nullptr;
}

void paint(QPainter& painter, const QString& name, const QPointF& centre, double size,
           const QColor& colour)
{
    const Drawing* drawing = find(name);
    if (!drawing || size <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    painter.scale(size / grain, size / grain);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const Shape& shape : shapesOf(*drawing)) {
        if (shape.filled)
            painter.fillPath(shape.path, painter.brush());
        else
            painter.strokePath(shape.path, QPen(colour, shape.width * grain, Qt::SolidLine,
                                                Qt::RoundCap, Qt::RoundJoin));
    }
    painter.restore();
}

double width(const QString& name, double size)
{
    const Drawing* drawing = find(name);
    return drawing ? drawing->width * size : 0;
}

} // namespace purrlot::SearchSymbol
