/*
 * Decides where the cats sit around an anchor point and when they get up to follow the pointer.
 * Each call of `decide` first matches the remembered places to the cats present and finds which
 * cats the pointer is on. Then the first case that applies gives the answer: a new layout round
 * the pointer, a reseating after a size change, or places for newcomers. The caller gets walks and
 * holds to carry out. Anchor, leash point, places and timers last from call to call, so the times
 * passed in should not run backwards.
 */
#include "core/cats/CatSeating.h"

#include "core/base/TextOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace purrlot {

namespace {

// Rectangles here have y growing upward; Qt's top() and bottom() name the other way round.
double minX(const QRectF& r)
{
    return r.x();
}
double maxX(const QRectF& r)
{
    return r.x() + r.width();
}
double minY(const QRectF& r)
{
    return r.y();
}
double maxY(const QRectF& r)
{
    return r.y() + r.height();
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QRectF grown(const QRectF& r, double by)
{
    return r.adjusted(-by, -by, by, by);
}

QRectF boxAt(QPointF centre, const QSizeF& size)
{
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                  size.height());
}

// The strip under a cat below the pointer where its name tag hangs: from the tag's sides
// (with the margin) and from below the body's bottom up to the tag's top.
bool inTagZone(QPointF p, const QRectF& frame, const QRectF& tag,
               const CatSeating::Measures& measures)
{
    return p.x() >= minX(tag) - measures.beside && p.x() <= maxX(tag) + measures.beside &&
           p.y() >= minY(frame) - measures.beside - measures.belowTag && p.y() <= maxY(tag);
}

// Places are 0 to 15; the ones of row 0 (below the pointer) are 0, 1, 4, 5, 8, 9 ...
bool inFirstRow(int place)
{
    return (place & 2) == 0;
}

} // namespace

// The distances grow with the cat, so being near a cat or leaving it behind means the same at each
// size.
CatSeating::Measures::Measures(CatSize size)
{
    const double s = CatSizes::scale(size);
    footprint = CatSeating::footprint * s;
    beside = CatSeating::beside * s;
    belowTag = CatSeating::belowTag * s;
    lingerWithin = CatSeating::lingerWithin * s;
    keepUpAfter = CatSeating::keepUpAfter * s;
    followAfter = CatSeating::followAfter * s;
    feet = 20 * s;
    belowMenuBar = 12 * s;
}

CatSeating::CatSeating(CatSize size) : m_size(size) {}

// Forgets anchor, places, gaps and timers and keeps just the size, so the next cat is treated as
// the first one out.
void CatSeating::reset()
{
    *this = CatSeating(m_size);
}

void CatSeating::resize(CatSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    // Without an anchor no cat has a place yet, so there is nothing to reseat. Otherwise the next
    // `decide` with the pointer off the cats sends them to their spots at the new size.
    m_resizing = m_anchor ? std::optional(Resizing::pending) : std::nullopt;
}

QSet<int> CatSeating::gaps() const
{
    QSet<int> places;
    for (auto it = m_vacated.cbegin(); it != m_vacated.cend(); ++it)
        places.insert(it.key());
    return places;
}

int CatSeating::room(double width, CatSize size)
{
    // Kept as a double: a screen too wide for an int still has a finite answer.
    const double fit = std::trunc(width / (footprint.width() * CatSizes::scale(size)) - 0.2);
    // Looks for the smallest n whose places 0 to n + 1 hold at least `fit` places of the first
    // row. A width of 5.5 footprints gives a fit of 5; places 0, 1, 4, 5 and 8 are the first five
    // in that row, so n is 7. The answer is at least 1, however narrow the screen.
    for (int n = 1; n < 64; ++n) {
        int inFirst = 0;
        for (int place = 0; place <= n + 1; ++place)
            inFirst += inFirstRow(place) ? 1 : 0;
        if (inFirst >= fit)
            return n;
    }
    return 64;
}

QPointF CatSeating::spot(int place, QPointF c, const QRectF& screen, CatSize size)
{
    const double s = CatSizes::scale(size);
    const double w = footprint.width() * s;
    const double h = footprint.height() * s;
    const int n = std::max(place, 0);
    // Four places in a row share two columns, two places in each row. Place 7 comes to column 3 in
    // the second row, right above or below place 5.
    const int column = (n / 4) * 2 + (n % 2);
    const int row = inFirstRow(n) ? 0 : 1;

    // Columns spread right, left, right ... from the centre and flow to the other side at a
    // screen edge.
    const auto fits = [&](double x) {
        return x - w / 2 >= minX(screen) && x + w / 2 <= maxX(screen);
    };
    int toRight = 0;
    int toLeft = 0;
    double x = c.x();
    // All columns up to the wanted one are gone through, since one that had to change sides shifts
    // those after it. With room on both sides they lie at +0.6, -0.6, +1.6 and -1.6 footprints
    // from the centre, so neighbours on one side just touch.
    for (int choice = 0; choice <= column; ++choice) {
        const double right = c.x() + w * (toRight + 0.6);
        const double left = c.x() - w * (toLeft + 0.6);
        const bool preferRight = choice % 2 == 0;
        bool goRight = preferRight;
        // Changes sides just when the other side fits. If neither does, the preferred side stays
        // and the clamp below pulls the cat back in.
        if (!fits(preferRight ? right : left) && fits(preferRight ? left : right))
            goRight = !preferRight;
        if (goRight) {
            x = right;
            ++toRight;
        } else {
            x = left;
            ++toLeft;
        }
    }

    // A little unevenness, so the cats do not sit in a drilled line.
    static constexpr double jitter[] = {0, -10, 12, -6, 8};
    // At scale 1 place 0 sits 78 below the centre and place 1, with -10, 68 below. Place 2 is in
    // the second row and takes 12, which puts it 110 above.
    const double j = jitter[(column + 2 * row) % 5];
    const double below = c.y() - s * (j + 78);
    const double above = c.y() + s * (j + 98);
    const double step = 120 * s;
    // 90 and 110 are the offsets with the largest unevenness, 78 + 12 and 98 + 12. The test is
    // therefore the same for each column, and a row does not split between the two sides of the
    // pointer.
    const bool roomBelow = minY(screen) <= c.y() - 90 * s - h / 2;
    const bool roomAbove = c.y() + 110 * s + h / 2 <= maxY(screen);
    double y = 0;
    if (roomBelow)
        y = row == 0 ? below : (roomAbove ? above : below - step);
    else
        y = row == 0 ? above : above + step;

    // On a screen smaller than a footprint both limits cannot hold; the right and upper ones win.
    x = std::min(std::max(x, minX(screen) + w / 2), maxX(screen) - w / 2);
    y = std::min(std::max(y, minY(screen) + h / 2), maxY(screen) - h / 2);
    return QPointF(x, y);
}

bool CatSeating::isNear(QPointF p, const Seat& seat, const std::optional<QPointF>& anchor,
                        CatSize size)
{
    const Measures measures(size);
    if (grown(seat.frame, measures.beside).contains(p))
        return true;
    // A cat level with the anchor or above it counts by its body alone, without the strip round
    // its tag. Before there is an anchor, the strip counts for each cat.
    if (anchor && seat.frame.center().y() >= anchor->y())
        return false;
    return inTagZone(p, seat.frame, seat.tag, measures);
}

bool CatSeating::isFollowing(const std::vector<Seat>& seats)
{
    bool anyMoving = false;
    for (const Seat& seat : seats) {
        if (!seat.motion.isMoving())
            continue;
        anyMoving = true;
        if (!seat.arriving)
            return true;
    }
    if (!anyMoving)
        return false;
    // Only newcomers are on their way: that is following only when there is nobody else.
    return std::all_of(seats.begin(), seats.end(), [](const Seat& seat) { return seat.arriving; });
}

CatSeating::Move CatSeating::decide(QPointF p, double now, const std::vector<Seat>& seats,
                                    const ScreenAt& screen)
{
    const Measures measures(m_size);

    // Departures leave gaps; a cat leaving from under the pointer moves the leash there.
    bool leftFromUnder = false;
    // At most a few cats: a look along them costs less than a set of their ids made at each
    // tick.
    const auto present = [&seats](const QString& id) {
        return std::any_of(seats.begin(), seats.end(),
                           [&id](const Seat& seat) { return seat.id == id; });
    };
    // `m_under` still holds the cats from the last call here, which is what tells whether a cat
    // left from under the pointer. This has to come before it is refilled below.
    for (auto it = m_places.begin(); it != m_places.end();) {
        if (present(it.key())) {
            ++it;
            continue;
        }
        m_vacated.insert(it.value(), now);
        leftFromUnder |= m_under.contains(it.key());
        it = m_places.erase(it);
    }

    // With nobody out, the gaps just noted and the anchor go too.
    if (seats.empty()) {
        reset();
        return {};
    }

    m_vacated.removeIf(
        [&](const QHash<int, double>::iterator& gap) { return !(now - gap.value() < gapsLast); });
    const std::optional<QPointF> previous = m_lastPointer;
    const bool moved = previous && distance(p, *previous) > 2;
    m_lastPointer = p;
    // Measured from the point of rest and not from the last call, so a slow drift adds up. At 1
    // per call the third call is 3 away and starts the stillness anew, though no single step
    // counted as a move.
    if (!m_restPoint || distance(p, *m_restPoint) > 2) {
        m_restPoint = p;
        m_stillSince = now;
    }
    if (leftFromUnder)
        m_leashFrom = p;

    // The seats in order, as pointers into `seats`: sorting copies of them would copy every
    // id at each tick. Kept from call to call, as the herd decides at every tick.
    thread_local std::vector<const Seat*> sorted;
    // The list outlives the call, and its old pointers lead into the seats of an earlier one.
    sorted.clear();
    for (const Seat& seat : seats)
        sorted.push_back(&seat);
    // The cat with the earliest `since` comes first and the id settles ties, so the order does not
    // depend on how the caller lists the seats. `layOut` hands out places in this order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Seat* a, const Seat* b) {
        if (a->since != b->since)
            return a->since < b->since;
        return codePointLess(a->id, b->id);
    });

    // The cats the pointer is on.
    std::vector<const Seat*> covered;
    for (const Seat* seat : sorted) {
        if (isNear(p, *seat, m_anchor, m_size))
            covered.push_back(seat);
    }
    const QSet<QString> wasUnder = m_under;
    m_under.clear();
    for (const Seat* seat : covered)
        m_under.insert(seat->id);

    // Once the pointer is on a cat it need not move to stay so. If that cat is no longer under it,
    // the first other one that is takes over; with none, the hold on the herd ends.
    if (m_near) {
        if (covered.empty())
            m_near.reset();
        else if (!m_under.contains(*m_near))
            m_near = covered.front()->id;
    } else if (moved) {
        // Only a cat the pointer comes onto, heading for it: one that walks in under a
        // passing pointer is not aimed at.
        const QPointF travel = p - *previous;
        for (const Seat* seat : covered) {
            const QPointF toCentre = seat->frame.center() - *previous;
            // A pointer going from (0, 0) to (10, 0) heads for a cat centred at (30, 5), as the
            // product is 300. For a cat at (-20, 0) it is -200, and that one is passed over.
            if (!wasUnder.contains(seat->id) && QPointF::dotProduct(travel, toCentre) > 0) {
                m_near = seat->id;
                break;
            }
        }
    }

    QHash<QString, Hold> holds;
    if (!m_near) {
        m_linger.reset();
    } else {
        // The user reaches for a cat: those that just got up stop and those about to stay.
        m_restPending = false;
        // While `m_near` is set the layout and the reseating below are skipped, so these holds do
        // reach the returned move. Newcomers are left to finish their way in.
        for (const Seat& seat : seats) {
            if (seat.arriving)
                continue;
            if (seat.motion.kind == Motion::Kind::gettingUp)
                holds.insert(seat.id, Hold::cancelGetUp);
            else if (seat.motion.kind == Motion::Kind::walking &&
                     seat.motion.walkingFor < brakeWithin)
                holds.insert(seat.id, Hold::brake);
        }
        // Staying within a small circle for long enough moves the leash to the pointer, so that
        // the distance to leave the cats behind is counted from there. A step out of the circle
        // starts the wait again.
        if (!m_linger) {
            m_linger = Linger{now, p};
        } else if (distance(p, m_linger->at) <= measures.lingerWithin) {
            if (now - m_linger->since >= lingerFor)
                m_leashFrom = p;
        } else {
            m_linger = Linger{now, p};
        }
    }

    // A gap left by a cat that went home is free ground: the pointer may go there.
    bool onGap = false;
    if (m_anchor && !m_vacated.isEmpty()) {
        const QRectF frame = screen(*m_anchor);
        for (auto it = m_vacated.cbegin(); it != m_vacated.cend(); ++it) {
            const QRectF box = boxAt(spot(it.key(), *m_anchor, frame, m_size), measures.footprint);
            if (grown(box, measures.beside).contains(p)) {
                // The leash goes along over the gap, so the way the pointer can go before the cats
                // follow starts where it leaves the gap.
                m_leashFrom = p;
                onGap = true;
                break;
            }
        }
    }

    // The nearer of the leash point and the anchor counts: a pointer 500 from the anchor but 40
    // from the leash point has gone 40. The cats get up once it is past the limit from both.
    if (!m_near && !onGap && (m_anchor || m_leashFrom)) {
        double d = std::numeric_limits<double>::infinity();
        if (m_leashFrom)
            d = std::min(d, distance(p, *m_leashFrom));
        if (m_anchor)
            d = std::min(d, distance(p, *m_anchor));
        // Cats walking to their spots for a new size would look like cats that follow, so the
        // limit for following is not used during a reseating.
        const double limit =
            !m_resizing && isFollowing(seats) ? measures.keepUpAfter : measures.followAfter;
        if (d > limit)
            return layOut(sorted, p, screen, Reason::pointerMoved(d, limit));
        // One try for each layout that a moving pointer caused: the flag is cleared whether or not
        // the cats get up again.
        if (m_restPending && now - m_stillSince >= restAfter) {
            m_restPending = false;
            // The cats close up to the stopped pointer just when it is off the anchor and a cat
            // sits, or is going to sit, under it.
            if (m_anchor && distance(p, *m_anchor) > 2 &&
                (!m_under.isEmpty() || headingUnder(p, seats, screen))) {
                return layOut(sorted, p, screen, Reason::pointerStopped(distance(p, *m_anchor)));
            }
        }
    }

    // A reseating waits while the pointer is on a cat. If it has no walks to give, newcomers still
    // get their turn in this call.
    if (m_resizing && !m_near) {
        Move move = reseat(sorted, p, screen);
        if (!move.walks.empty())
            return move;
    }

    std::vector<const Seat*> newcomers;
    for (const Seat* seat : sorted) {
        if (!m_places.contains(seat->id))
            newcomers.push_back(seat);
    }
    if (newcomers.empty())
        return Move{{}, std::nullopt, holds};

    Reason why = Reason::newcomer();
    // The first cat out fixes the centre where the pointer is. Later newcomers join round that
    // anchor, wherever the pointer has gone since.
    if (!m_anchor) {
        m_anchor = p;
        m_leashFrom = p;
        why = Reason::firstOut();
    }
    const QPointF centre = *m_anchor;
    const QRectF frame = screen(centre);
    const auto placeBox = [&](int place) {
        return boxAt(spot(place, centre, frame, m_size), measures.footprint);
    };

    // Where seated cats are, and where moving ones will be.
    std::vector<QRectF> occupied;
    for (const Seat* seat : sorted) {
        const auto place = m_places.constFind(seat->id);
        if (place == m_places.cend())
            continue;
        // A newcomer on its way blocks just the place it is going to. Another moving cat blocks
        // both where it is now and where it will sit.
        if (!(seat->arriving && seat->motion.isMoving()))
            occupied.push_back(seat->frame);
        if (seat->motion.isMoving())
            occupied.push_back(placeBox(*place));
    }
    const auto overlapsACat = [&](const QRectF& box) {
        // Both boxes shrink by 1 on each side, so neighbours that touch or overlap by up to 2 do
        // not count as being in each other's way.
        const QRectF inner = box.adjusted(1, 1, -1, -1);
        return std::any_of(occupied.begin(), occupied.end(), [&](const QRectF& other) {
            return inner.intersects(other.adjusted(1, 1, -1, -1));
        });
    };

    Move move{{}, why, holds};
    for (const Seat* seat : newcomers) {
        // Gathered anew for each newcomer, as the one before has just taken a place.
        QSet<int> taken;
        for (int place : std::as_const(m_places))
            taken.insert(place);
        std::vector<int> free;
        for (int place = 0; place < 16; ++place) {
            if (!taken.contains(place))
                free.push_back(place);
        }
        const auto underPointer = [&](int place) {
            return grown(placeBox(place), measures.beside).contains(p);
        };
        // Tries the lowest free place that is away from the pointer and clear of other cats, then
        // one that is just away from the pointer, then the lowest free one. With 0 to 15 all
        // taken, the next cat gets 16.
        std::optional<int> chosen;
        for (int place : free) {
            if (!underPointer(place) && !overlapsACat(placeBox(place))) {
                chosen = place;
                break;
            }
        }
        for (auto it = free.begin(); !chosen && it != free.end(); ++it) {
            if (!underPointer(*it))
                chosen = *it;
        }
        if (!chosen && !free.empty())
            chosen = free.front();
        const int place = chosen.value_or(int(taken.size()));

        m_places.insert(seat->id, place);
        m_vacated.remove(place);
        // Keeps the next newcomer in this loop off the same ground.
        occupied.push_back(placeBox(place));
        move.walks.push_back(Walk{seat->id, place, spot(place, centre, frame, m_size)});
    }
    return move;
}

// Starts over round the new centre, with places numbered from 0 in the order of the seats and no
// gaps. Newcomers are among them and need no place of their own later. A pending reseating is
// dropped, as the spots are already worked out at the new size.
CatSeating::Move CatSeating::layOut(const std::vector<const Seat*>& seats, QPointF centre,
                                    const ScreenAt& screen, Reason why)
{
    m_anchor = centre;
    m_leashFrom = centre;
    m_vacated.clear();
    m_places.clear();
    m_resizing.reset();
    // Set just for a layout that a moving pointer caused. One made after the pointer stopped does
    // not ask for another, or the cats could keep getting up.
    m_restPending = why.kind == Reason::Kind::pointerMoved;
    const QRectF frame = screen(centre);
    Move move{{}, why, {}};
    move.walks.reserve(seats.size());
    for (int place = 0; place < int(seats.size()); ++place) {
        m_places.insert(seats[place]->id, place);
        move.walks.push_back(Walk{seats[place]->id, place, spot(place, centre, frame, m_size)});
    }
    return move;
}

// Runs in two stages: the first call sends all cats with a place to their new spots, and later
// ones send again those that stopped elsewhere. It ends when all of them sit still on their spots.
CatSeating::Move CatSeating::reseat(const std::vector<const Seat*>& seats, QPointF pointer,
                                    const ScreenAt& screen)
{
    if (!m_anchor || !m_resizing)
        return {};
    const QRectF frame = screen(*m_anchor);
    Move move;
    bool allSettled = true;
    for (const Seat* seat : seats) {
        const auto place = m_places.constFind(seat->id);
        if (place == m_places.cend())
            continue;
        const QPointF to = spot(*place, *m_anchor, frame, m_size);
        // The stage changes after the loop, so that each cat here is treated alike. A cat already
        // on its spot gets a walk too.
        if (*m_resizing == Resizing::pending) {
            move.walks.push_back(Walk{seat->id, *place, to});
            continue;
        }
        const bool still = !seat->motion.isMoving();
        // A cat within 2 of its spot counts as being there.
        const bool off = distance(seat->frame.center(), to) > 2;
        if (still && off)
            move.walks.push_back(Walk{seat->id, *place, to});
        allSettled &= still && !off;
    }
    if (*m_resizing == Resizing::pending) {
        // The distance to follow the pointer starts from here again, so the new size does not at
        // once set off a new layout.
        m_leashFrom = pointer;
        m_resizing = Resizing::settling;
    } else if (allSettled) {
        m_resizing.reset();
    }
    if (!move.walks.empty())
        move.reason = Reason::resized();
    return move;
}

// Answers the question of `isNear` for the moving cats, but for where they will sit and not for
// where they are now.
bool CatSeating::headingUnder(QPointF p, const std::vector<Seat>& seats,
                              const ScreenAt& screen) const
{
    if (!m_anchor)
        return false;
    const Measures measures(m_size);
    std::optional<QRectF> frame;
    for (const Seat& seat : seats) {
        const auto place = m_places.constFind(seat.id);
        if (!seat.motion.isMoving() || place == m_places.cend())
            continue;
        // The screen is asked for at the first moving cat and then reused, as all the spots hang
        // on the same anchor.
        if (!frame)
            frame = screen(*m_anchor);
        // The cat as it will sit, once it reaches its place.
        const QPointF shift = spot(*place, *m_anchor, *frame, m_size) - seat.frame.center();
        const QRectF body = seat.frame.translated(shift);
        const QRectF tag = seat.tag.translated(shift);
        if (grown(body, measures.beside).contains(p))
            return true;
        // As in `isNear`, the strip round the tag counts just for a cat that will sit below the
        // anchor.
        if (body.center().y() < m_anchor->y() && inTagZone(p, body, tag, measures))
            return true;
    }
    return false;
}

} // namespace purrlot
