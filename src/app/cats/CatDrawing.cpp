/*
 * Draws a cat with a QPainter as layered vector shapes, back to front. CatDrawing::paint picks a
 * pose method of Artist, which places legs, torso, tail and head on the canvas, so the order of
 * the calls in a pose decides what hides what. Artist reads the coat and flags from the drawing
 * and puts the painter's transform back after each part. Outlines come from the static functions
 * of CatDrawing. The ground tails and the haunch line also pass through trimmed(), which splits a
 * path into measured cubic pieces and cuts it by arc length.
 */
#include "app/cats/CatDrawing.h"

#include "app/board/TilePaint.h"
#include "core/cats/CatStride.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace purrlot {

namespace {

// Samples per curve when its length is measured: the cut ends fall within a hundredth of a
// point of where an exact arc length would put them.
constexpr int lengthSteps = 32;

constexpr QSizeF headSize{30, 36};
// Leg heights and the places in the poses belong together: standing legs start at 42 and sitting
// ones at 41, so both end at 59, where a near paw placed at 53 ends too.
constexpr QSizeF standingLegSize{7, 17};
constexpr QSizeF sittingLegSize{7, 18};
constexpr double pawHeight = 6;

Rgb grey(double level)
{
    return Rgb{level, level, level, 1};
}

constexpr Rgb yellowGreen{0.78, 0.86, 0.25, 1};
constexpr Rgb bellFill{1.0, 0.82, 0.25, 1};
constexpr Rgb bellEdge{0.75, 0.55, 0.1, 1};

// The radius is half the shorter side, so the ends are half circles: a 7 × 17 leg gets a radius of
// 3.5, and a square becomes a circle.
QPainterPath capsule(const QRectF& rect)
{
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// One piece of a path: a line (both controls on its ends) or a cubic curve, with the length
// along it at evenly spaced values of its parameter.
struct Piece {
    QPointF p0, p1, p2, p3;
    // Entry i is the length from p0 to parameter i / lengthSteps. The first stays 0 and the values
    // never fall, which the binary search in parameter() relies on.
    std::array<double, lengthSteps + 1> lengths{};

    QPointF at(double t) const
    {
        const double u = 1 - t;
        return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
    }

    // Adds up the chords between neighbouring samples. It has to run before length() or
    // parameter() is asked; the pieces that between() returns are not measured.
    void measure()
    {
        QPointF last = p0;
        for (int i = 1; i <= lengthSteps; ++i) {
            const QPointF next = at(double(i) / lengthSteps);
            lengths[std::size_t(i)] = lengths[std::size_t(i) - 1] + QLineF(last, next).length();
            last = next;
        }
    }

    double length() const { return lengths.back(); }

    // The parameter at a length along the piece.
    double parameter(double length) const
    {
        // Finds the first sample at or beyond the length, then interpolates from the one before. A
        // length halfway between samples 8 and 9 gives i = 9 and f = 0.5, so the parameter is 8.5
        // / 32. Lengths outside the piece give 0 or 1.
        const auto after = std::lower_bound(lengths.begin(), lengths.end(), length);
        if (after == lengths.begin())
            return 0;
        if (after == lengths.end())
            return 1;
        const auto i = std::size_t(after - lengths.begin());
        const double span = lengths[i] - lengths[i - 1];
        const double f = span > 0 ? (length - lengths[i - 1]) / span : 0;
        return (double(i - 1) + f) / lengthSteps;
    }

    // The part between two parameters, as a cubic curve of its own (de Casteljau).
    Piece between(double t0, double t1) const
    {
        const auto split = [](const Piece& c, double t) { // the part from t to 1
            const QPointF a = c.p0 + (c.p1 - c.p0) * t;
            const QPointF b = c.p1 + (c.p2 - c.p1) * t;
            const QPointF d = c.p2 + (c.p3 - c.p2) * t;
            const QPointF ab = a + (b - a) * t;
            const QPointF bd = b + (d - b) * t;
            Piece rest;
            rest.p0 = ab + (bd - ab) * t;
            rest.p1 = bd;
            rest.p2 = d;
            rest.p3 = c.p3;
            return rest;
        };
        const auto head = [](const Piece& c, double t) { // the part from 0 to t
            const QPointF a = c.p0 + (c.p1 - c.p0) * t;
            const QPointF b = c.p1 + (c.p2 - c.p1) * t;
            const QPointF d = c.p2 + (c.p3 - c.p2) * t;
            const QPointF ab = a + (b - a) * t;
            const QPointF bd = b + (d - b) * t;
            Piece first;
            first.p0 = c.p0;
            first.p1 = a;
            first.p2 = ab;
            first.p3 = ab + (bd - ab) * t;
            return first;
        };
        const Piece rest = t0 > 0 ? split(*this, t0) : *this;
        // The end is measured anew on what the first cut left: from 0.25 to 0.75, the rest covers
        // 0.75 of the parameter and the end falls at 0.5 / 0.75 = 2/3 of it. A start at 1 would
        // divide by zero, and leaves only the end point anyway.
        const double t = t0 < 1 ? (t1 - t0) / (1 - t0) : 1;
        return t < 1 ? head(rest, t) : rest;
    }
};

// The drawing's paths have one subpath; a second one would be joined to the first.
std::vector<Piece> piecesOf(const QPainterPath& path)
{
    std::vector<Piece> pieces;
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        Piece piece;
        piece.p0 = current;
        // QPainterPath stores a cubic as three elements in a row, two controls and the end point,
        // so the index skips the two that were read ahead.
        if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            piece.p1 = path.elementAt(i);
            piece.p2 = path.elementAt(i + 1);
            piece.p3 = path.elementAt(i + 2);
            i += 2;
        } else if (e.type == QPainterPath::MoveToElement) {
            // A move draws nothing: it only sets where the next piece starts.
            current = e;
            continue;
        } else {
            piece.p3 = e;
            // Controls at the thirds make the parameter run evenly along the line, so half the
            // parameter is half the length.
            piece.p1 = piece.p0 + (piece.p3 - piece.p0) / 3;
            piece.p2 = piece.p0 + (piece.p3 - piece.p0) * 2 / 3;
        }
        piece.measure();
        pieces.push_back(piece);
        current = piece.p3;
    }
    return pieces;
}

QPen pen(const Rgb& colour, double width, Qt::PenCapStyle cap)
{
    return QPen(TilePaint::colour(colour), width, Qt::SolidLine, cap, Qt::MiterJoin);
}

// Moved first, then turned about an anchor of the unmoved rectangle.
void moveThenTurn(QPainter& p, QPointF offset, QPointF anchor, double degrees)
{
    // The painter applies the last call to the points first, so the offset itself is turned too.
    // The right ear, 12 × 13 and moved by (17, −1), would have its centre at (23, 5.5); the turn
    // of 12° about (6, 6.5) carries it to about (22.8, 9.1).
    p.translate(anchor);
    p.rotate(degrees);
    p.translate(-anchor);
    p.translate(offset);
}

// Turned about its own anchor, then moved.
void turnThenMove(QPainter& p, QPointF offset, QPointF anchor, double degrees)
{
    // Here the anchor lands exactly at offset + anchor whatever the angle: a leg at (22, 42)
    // swings about a hip that stays at (25.5, 42).
    p.translate(offset);
    p.translate(anchor);
    p.rotate(degrees);
    p.translate(-anchor);
}

// Paints the parts of one cat. It holds references to the drawing and the painter, so it must not
// outlive either; paint() keeps it on the stack for one call.
class Artist {
public:
    Artist(const CatDrawing& cat, QPainter& painter)
        : c(cat), p(painter), brightness(CatCoat::brightness(cat.coat.fur)), dark(brightness < 0.3)
    {
    }

    void fill(const QPainterPath& path, const Rgb& colour)
    {
        p.fillPath(path, TilePaint::colour(colour));
    }

    void stroke(const QPainterPath& path, const QPen& pen) { p.strokePath(path, pen); }

    void leg(QSizeF size, const Rgb& colour)
    {
        // The leg hangs from the origin, and the caller has already moved the painter. The sock
        // covers the lowest 5 points at the leg's full width of 7.
        fill(capsule(QRectF(QPointF(0, 0), size)), colour);
        if (c.coat.socks)
            fill(capsule(QRectF(size.width() / 2 - 3.5, size.height() - 5, 7, 5)), c.white);
    }

    void standingLeg(QPointF at, double degrees, const Rgb& colour)
    {
        p.save();
        turnThenMove(p, at, QPointF(standingLegSize.width() / 2, 0), degrees);
        leg(standingLegSize, colour);
        p.restore();
    }

    void uprightLeg(QPointF at, const Rgb& colour)
    {
        p.save();
        p.translate(at);
        leg(sittingLegSize, colour);
        p.restore();
    }

    void lyingPaw(QPointF at, double width, const Rgb& colour)
    {
        fill(capsule(QRectF(at, QSizeF(width, pawHeight))), colour);
        // The sock is a circle at the right end, the toes of a cat facing right: a paw 13 wide at
        // x = 35 has it from 42 to 48.
        if (c.coat.socks)
            fill(capsule(QRectF(at.x() + width - 6, at.y(), 6, 6)), c.white);
    }

    // The markings are in the torso's own coordinates, and so is the bib's corner. Only the
    // standing pose passes a bib; the sitting one gets its white from chest().
    void torso(QPointF at, double w, double h, std::optional<QPointF> bib = std::nullopt)
    {
        p.save();
        p.translate(at);
        const QPainterPath outline = capsule(QRectF(0, 0, w, h));
        fill(outline, c.coat.fur);
        // Markings are cut to the body's outline because some reach past it: the tabby stripes
        // start 3 points above the back.
        const auto clipped = [&](const QPainterPath& shape, const Rgb& colour) {
            fill(shape.intersected(outline), colour);
        };
        switch (c.coat.pattern) {
        case CatCoat::Pattern::tabby:
            // Stripes are 3 wide and 7 apart. On the standing torso, 46 × 26, they start at about
            // x = 10.1, 17.1 and 24.1 and end at y = 10.
            for (int i = 0; i < 3; ++i)
                clipped(capsule(QRectF(0.22 * w + 7 * i, -3, 3, h / 2)), c.coat.dark);
            break;
        case CatCoat::Pattern::patches:
            clipped(ellipse(QRectF(0.13 * w, 1, 16, 12)), c.coat.patch);
            clipped(ellipse(QRectF(0.37 * w, 0.38 * h, 9, 8)), c.coat.patch);
            break;
        case CatCoat::Pattern::tuxedo:
            if (bib)
                clipped(ellipse(QRectF(*bib, QSizeF(14, 16))), c.white);
            break;
        case CatCoat::Pattern::plain:
            break;
        }
        p.restore();
    }

    void chest(QPointF at)
    {
        fill(ellipse(QRectF(at, QSizeF(22, 30))), c.coat.fur);
        if (c.coat.pattern == CatCoat::Pattern::tuxedo)
            fill(ellipse(QRectF(at + QPointF(6, 6), QSizeF(12, 18))), c.white);
    }

    void haunch(QPointF at, QSizeF size)
    {
        p.save();
        p.translate(at);
        // The line has the coat's dark colour, which hardly stands out from dark fur, so there it
        // is drawn more opaque.
        stroke(CatDrawing::haunch(size),
               pen(c.coat.dark.opacity(dark ? 0.9 : 0.5), 1.3, Qt::RoundCap));
        p.restore();
    }

    // With `from` at 0 the whole tail is drawn, to go behind the body. A pose may call it again
    // with a larger `from` to lay the rest of the same tail over the body, so both calls must use
    // the same path.
    void groundTail(const TailPath& tail, double from)
    {
        const QPainterPath path =
            CatDrawing::trimmed(CatDrawing::tailPath(tail.flicked(c.tail)), from, 1);
        const Rgb edge = c.coat.dark.opacity(0.55);
        // The edge is 7.4 wide under 6 of fur, which leaves a rim of 0.7 on each side. Where the
        // tail is cut, a round cap would put a dark ring on the body, so the edge ends flat and
        // the fur's round cap covers it.
        stroke(path, pen(edge, 7.4, from > 0 ? Qt::FlatCap : Qt::RoundCap));
        // The flat cap also left the tip without a rim, so the last tenth gets its round one here,
        // before the fur goes over it.
        if (from > 0)
            stroke(CatDrawing::trimmed(path, 0.9, 1), pen(edge, 7.4, Qt::RoundCap));
        stroke(path, pen(c.coat.fur, 6, Qt::RoundCap));
        if (c.coat.tailTip)
            stroke(CatDrawing::trimmed(path, from > 0 ? 0.7 : 0.8, 1),
                   pen(c.coat.dark, 6, Qt::RoundCap));
    }

    void raisedTail(double degrees)
    {
        p.save();
        // The anchor is the point where the raisedTail() path starts, so the root stays on the
        // body while the tail swings. The two must change together.
        moveThenTurn(p, QPointF(0, 0), QPointF(18, 36), degrees);
        stroke(CatDrawing::raisedTail(), pen(c.coat.fur, 6, Qt::RoundCap));
        if (c.coat.tailTip)
            stroke(CatDrawing::raisedTailTip(), pen(c.coat.dark, 6, Qt::RoundCap));
        p.restore();
    }

    void head(bool asleep)
    {
        const auto ear = [&](QPointF offset, QSizeF size, double degrees, const Rgb& colour) {
            p.save();
            moveThenTurn(p, offset, QPointF(size.width() / 2, size.height() / 2), degrees);
            fill(CatDrawing::triangle(QRectF(QPointF(0, 0), size)), colour);
            p.restore();
        };
        // The ears come before the face, whose circle then covers their lower parts.
        ear({2, 0}, {12, 13}, -12, c.coat.fur);
        ear({17, -1}, {12, 13}, 12, c.coat.fur);
        ear({5, 4}, {6, 7}, -12, c.pink);
        ear({20, 3}, {6, 7}, 12, c.pink);

        fill(ellipse(QRectF(1, 7, 28, 28)), c.coat.fur); // a circle in 30 × 28
        if (c.coat.pattern == CatCoat::Pattern::tuxedo)
            fill(ellipse(QRectF(8, 24, 14, 9)), c.white);

        eyes(asleep);

        p.save();
        // Half a turn points the triangle down. Its box stays at x 13 to 18 and y 23 to 27, as it
        // turns about its own centre.
        turnThenMove(p, QPointF(13, 23), QPointF(2.5, 2), 180);
        fill(CatDrawing::triangle(QRectF(0, 0, 5, 4)), c.pink);
        p.restore();

        // White whiskers would vanish on a very light coat, so those above 0.85 get grey ones.
        const QPen whisker =
            pen(brightness > 0.85 ? grey(0.45) : Rgb::white().opacity(0.8), 0.8, Qt::FlatCap);
        QPainterPath whiskers;
        for (const QLineF& line : {QLineF(4, 26, -6, 24), QLineF(4, 28, -6, 29),
                                   QLineF(26, 26, 36, 24), QLineF(26, 28, 36, 29)}) {
            whiskers.moveTo(line.p1());
            whiskers.lineTo(line.p2());
        }
        stroke(whiskers, whisker);

        // The collar shares the face's centre (15, 21), with a radius of 14.4 against 14, so it
        // follows the chin. Its lowest point, y = 35.4, lies under the bell, which is painted
        // last.
        stroke(CatDrawing::collar(), pen(c.accent, 2.2, Qt::RoundCap));
        const QPainterPath bell = ellipse(QRectF(13, 35, 4, 4));
        fill(bell, bellFill);
        stroke(bell, pen(bellEdge, 0.5, Qt::FlatCap));
    }

    void eyes(bool asleep)
    {
        // Sleep wins over a blink. The curves are centred on x = 10 and 20, the same as the open
        // eyes.
        if (asleep) {
            QPainterPath curve;
            curve.moveTo(0, 1);
            curve.quadTo(2.5, 3.6, 5, 1);
            const QPen line = pen(dark ? grey(0.6) : grey(0.1), 1.1, Qt::RoundCap);
            for (const QPointF at : {QPointF(7.5, 18), QPointF(17.5, 18)})
                stroke(curve.translated(at), line);
            return;
        }
        for (const QPointF at : {QPointF(8, 16), QPointF(18, 16)}) {
            if (c.eyesShut)
                fill(capsule(QRectF(at.x(), at.y() + (6 - 0.9) / 2, 4, 0.9)),
                     dark ? grey(0.6) : grey(0.1));
            else
                fill(capsule(QRectF(at, QSizeF(4, 6))), dark ? yellowGreen : grey(0.1));
        }
    }

    void headAt(QPointF at, bool asleep)
    {
        p.save();
        p.translate(at);
        head(asleep);
        p.restore();
    }

    void standing()
    {
        // The stride turns the swing, the leap and the tail's angle into one angle for each leg
        // and one for the tail.
        const CatStride stride = CatStride::of(c.legSwing, c.leaping, c.tail);
        raisedTail(stride.tail);
        standingLeg({22, 42}, stride.farHind, c.coat.dark);
        standingLeg({50, 42}, stride.farFront, c.coat.dark);
        // The far legs are already painted, so the torso hides their tops; the near legs go over
        // it.
        torso({16, 26}, 46, 26, QPointF(30, 4));
        standingLeg({27, 42}, stride.nearHind, c.coat.fur);
        standingLeg({55, 42}, stride.nearFront, c.coat.fur);
        headAt({46, 4}, false);
    }

    void sitting()
    {
        groundTail(TailPath::sitting, 0);
        uprightLeg({50, 41}, c.coat.dark);
        torso({22, 31}, 32, 28);
        chest({44, 28});
        haunch({27, 36}, {22, 20});
        lyingPaw({35, 53}, 13, c.coat.fur);
        uprightLeg({56, 41}, c.coat.fur);
        headAt({46, 4}, false);
        // The tail's second pass, from 30 % on, comes last and so lies over the paws, while its
        // root stays behind the body.
        groundTail(TailPath::sitting, 0.3);
    }

    void sphinx()
    {
        groundTail(TailPath::lying, 0);
        lyingPaw({51, 51}, 17, c.coat.dark);
        torso({14, 37}, 48, 22);
        haunch({18, 40}, {22, 17});
        lyingPaw({34, 53}, 11, c.coat.fur);
        // Unlike in sitting(), the near front paw and the head follow the tail's second pass and
        // so cover it where they meet.
        groundTail(TailPath::lying, 0.3);
        lyingPaw({56, 53}, 18, c.coat.fur);
        headAt({46, 13}, false);
    }

    void crescent()
    {
        torso({12, 34}, 50, 26);
        haunch({17, 38}, {22, 18});
        lyingPaw({52, 54}, 14, c.coat.fur);
        p.save();
        // The head tilts about the bottom middle of its box, which lands at (42 + 15, 22 + 36) =
        // (57, 58) whatever the angle.
        turnThenMove(p, QPointF(42, 22), QPointF(headSize.width() / 2, headSize.height()), -14);
        head(true);
        p.restore();
        // One pass is enough: the whole tail lies over the body and the head.
        groundTail(TailPath::sleeping, 0);
    }

private:
    const CatDrawing& c;
    QPainter& p;
    // Has to be declared before `dark`, as members are initialised in the order of declaration and
    // `dark` is worked out from it.
    const double brightness;
    const bool dark; // a black coat: light eyes, a stronger haunch line
};

} // namespace

void CatDrawing::paint(QPainter& painter) const
{
    // Saved so that the antialiasing hint does not stay on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Artist artist(*this, painter);
    switch (pose) {
    case CatPose::standing:
        artist.standing();
        break;
    case CatPose::sitting:
        artist.sitting();
        break;
    case CatPose::lying:
        artist.sphinx();
        break;
    case CatPose::sleeping:
        artist.crescent();
        break;
    }
    painter.restore();
}

QPainterPath CatDrawing::triangle(const QRectF& rect)
{
    QPainterPath path;
    path.moveTo(rect.center().x(), rect.top());
    path.lineTo(rect.bottomRight());
    path.lineTo(rect.bottomLeft());
    path.closeSubpath();
    return path;
}

QPainterPath CatDrawing::raisedTail()
{
    QPainterPath path;
    path.moveTo(18, 36);
    path.cubicTo(4, 34, 2, 18, 8, 10);
    return path;
}

QPainterPath CatDrawing::raisedTailTip()
{
    QPainterPath path;
    // A curve of its own, not a cut of raisedTail(), but it ends at the same point (8, 10). If the
    // tail's end moves, this one has to follow.
    path.moveTo(4, 17);
    path.quadTo(4, 12, 8, 10);
    return path;
}

QPainterPath CatDrawing::collar()
{
    constexpr QPointF centre{15, 21};
    constexpr double radius = 14.4;
    constexpr double from = 0.9050;
    constexpr double to = 2.2130;
    constexpr double degrees = 180 / std::numbers::pi;
    // Qt's arcs count angles counter-clockwise on screen, ours clockwise: both signs flip.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // Moves to the arc's start first; otherwise arcTo would join it to the origin with a line. The
    // start is at about 51.9° and the sweep about 74.9°.
    path.arcMoveTo(box, -from * degrees);
    path.arcTo(box, -from * degrees, -(to - from) * degrees);
    return path;
}

QPainterPath CatDrawing::tailPath(const TailPath& tail)
{
    QPainterPath path;
    path.moveTo(tail.start);
    path.cubicTo(tail.control1, tail.control2, tail.joint);
    path.quadTo(tail.tipControl, tail.tip);
    return path;
}

QPainterPath CatDrawing::trimmed(const QPainterPath& path, double from, double to)
{
    const std::vector<Piece> pieces = piecesOf(path);
    QPainterPath cut;
    double total = 0;
    for (const Piece& piece : pieces)
        total += piece.length();
    // Nothing to cut gives an empty path, which draws nothing when stroked.
    if (pieces.empty() || from >= to || total <= 0)
        return cut;
    const double start = std::clamp(from, 0.0, 1.0) * total;
    const double end = std::clamp(to, 0.0, 1.0) * total;
    double along = 0;
    for (const Piece& piece : pieces) {
        const double first = along;
        along += piece.length();
        if (along < start || first > end || piece.length() <= 0)
            continue;
        // Each piece gives the part of it inside the range. With pieces of 60 and 40 and a cut
        // from 0.3 to 0.9, the range is 30 to 90: the first gives 30 to 60, the second its own 0
        // to 30.
        const Piece part = piece.between(piece.parameter(std::max(start - first, 0.0)),
                                         piece.parameter(std::min(end - first, piece.length())));
        // Only the first part needs a move; the later ones go on from where the last ended, which
        // keeps the result one subpath.
        if (cut.elementCount() == 0)
            cut.moveTo(part.p0);
        cut.cubicTo(part.p1, part.p2, part.p3);
    }
    return cut;
}

QPainterPath CatDrawing::haunch(const QSizeF& size)
{
    // Qt's arcs count angles counter-clockwise on screen: a negative sweep from 0° runs down
    // from the rightmost point first, clockwise.
    const QRectF box(QPointF(0, 0), size);
    QPainterPath outline;
    outline.arcMoveTo(box, 0);
    outline.arcTo(box, 0, -360);
    // By symmetry each quarter of the outline is a quarter of its length: 0.5 is the leftmost
    // point and 0.75 the top. The line so starts just above the left end and stops just short of
    // the right one.
    return trimmed(outline, 0.55, 0.98);
}

} // namespace purrlot
