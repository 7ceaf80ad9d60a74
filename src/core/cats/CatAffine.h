#pragma once

#include <QPointF>
#include <QRectF>
#include <array>
#include <cmath>

namespace purrlot {

// A flat affine map, (x, y) to (a x + c y + tx, b x + d y + ty), in y-up coordinates. The
// builders compose the way layer transforms do: `translated`, `scaled` and `rotated` apply
// their step to a point before the map itself, so a chain reads from the outside in.
struct CatAffine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static CatAffine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static CatAffine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // A scale by s that keeps `about` in place.
    static CatAffine scaleAbout(double s, QPointF about)
    {
        return translation(about.x(), about.y()).scaled(s, s).translated(-about.x(), -about.y());
    }

    // This map after `first`.
    CatAffine operator*(const CatAffine& first) const
    {
        return {a * first.a + c * first.b,        b * first.a + d * first.b,
                a * first.c + c * first.d,        b * first.c + d * first.d,
                a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
    }
    CatAffine translated(double x, double y) const { return *this * translation(x, y); }
    CatAffine scaled(double sx, double sy) const { return *this * scale(sx, sy); }
    // Counter-clockwise by `radians` with y up.
    CatAffine rotated(double radians) const
    {
        const double cs = std::cos(radians);
        const double sn = std::sin(radians);
        return *this * CatAffine{cs, sn, -sn, cs, 0, 0};
    }

    QPointF map(QPointF p) const
    {
        return {a * p.x() + c * p.y() + tx, b * p.x() + d * p.y() + ty};
    }
    QRectF mapRect(const QRectF& r) const
    {
        const std::array<QPointF, 4> corners{map(r.topLeft()), map(r.topRight()),
                                             map(r.bottomLeft()), map(r.bottomRight())};
        double x0 = corners[0].x(), x1 = x0, y0 = corners[0].y(), y1 = y0;
        for (const QPointF& p : corners) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        return QRectF(x0, y0, x1 - x0, y1 - y0);
    }
    double determinant() const { return a * d - b * c; }
    bool invertible() const { return std::abs(determinant()) > 1e-12; }
    CatAffine inverted() const
    {
        const double det = determinant();
        const CatAffine m{d / det, -b / det, -c / det, a / det, 0, 0};
        const QPointF t = m.map(QPointF(tx, ty));
        return {m.a, m.b, m.c, m.d, -t.x(), -t.y()};
    }

    bool operator==(const CatAffine&) const = default;
};

} // namespace purrlot
