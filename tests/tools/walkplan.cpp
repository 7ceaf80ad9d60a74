// walkplan [--size small|medium|large] [--energy E] [--screen X,Y,W,H]... [--obstacle X,Y,W,H]...
//          [--home] [--brake-at T] FROMX,FROMY TOX,TOY
//
// Prints the walk a cat standing at FROM would make to TO, as CSV: one row per sample and
// cat window part, so the sample two parts share is printed twice, once for each part.
// Screen points, y up. Without --screen there is one 1920 × 1080 screen; each --screen is one
// cat window. --obstacle adds a rectangle whose borders make the cat hop; --home walks as on
// the way home. --brake-at brakes the walk T seconds after it starts and prints the plan that
// takes over, its times from the brake. The coat's energy is 0.5 unless given.
#include "core/cats/Cat.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace purrlot;

namespace {

// A clock moved by hand; nothing scheduled ever runs, the plan is only printed.
class StillTime final : public Clock, public Scheduler {
public:
    Date now() const override { return m_now; }
    std::unique_ptr<ScheduledTask> after(double, std::function<void()>) override
    {
        // The callback is dropped, but the caller still gets a real task object that it can keep
        // and cancel.
        return std::make_unique<Idle>();
    }
    std::unique_ptr<ScheduledTask> every(double, std::function<void()>) override
    {
        return std::make_unique<Idle>();
    }
    // The one way time passes here. Between calls, now() returns the same moment however often it
    // is asked.
    void advance(double seconds) { m_now = m_now + seconds; }

private:
    class Idle final : public ScheduledTask {
    public:
        void cancel() override {}
    };
    Date m_now{1000};
};

// Stands for one screen as a bare rectangle. The frame is public because Windows tests points
// against it.
class Window final : public CatField {
public:
    explicit Window(QRectF frame) : frame(frame) {}
    // topLeft() is the corner with the smallest x and y. As y points up here, that is the lower
    // left corner on screen.
    QPointF origin() const override { return frame.topLeft(); }
    QRectF frame;
};

class Windows final : public CatFields {
public:
    // Takes the first window that contains the point, in the order of the --screen options, so the
    // earlier one wins where two overlap. Edges count as inside: with screens 0,0,1920,1080 and
    // 1920,0,1920,1080 the point 1920,500 belongs to the first. A point outside all of them gives
    // null.
    std::shared_ptr<CatField> field(QPointF at) const override
    {
        for (const auto& window : windows) {
            if (window->frame.contains(at))
                return window;
        }
        return nullptr;
    }
    // A plan is made without windows on screen: nothing to click.
    void updateClicks(QPointF) override {}
    void closeAll() override {}
    bool reportsPointerMoves() const override { return false; }
    // Filled by main before the cat is made. field() hands out shared ownership, so a window lives
    // as long as anyone still holds it.
    std::vector<std::shared_ptr<Window>> windows;
};

// Takes the place of the drawn cat. Calls that would show something do nothing, and questions get
// an empty answer; main reads the plan from the cat itself, so nothing is lost by ignoring play().
class NoRig final : public CatRig {
public:
    void refresh() override {}
    void appear() override {}
    void grow(double) override {}
    void cheer() override {}
    void disappear() override {}
    void attach(CatField&) override {}
    void moveTo(QPointF) override {}
    void settle(QPointF) override {}
    void play(const WalkPlan&, WalkPlan::Range, QPointF, double) override {}
    QRectF nameTagFrame() const override { return {}; }
    std::optional<CatSize> shownSize() const override { return std::nullopt; }
    bool contains(QPointF, bool) const override { return false; }
};

// Reads exactly count numbers separated by commas, or nothing at all. Empty parts are kept by
// split(), so "10," has two parts and fails on the second, while "10,,20" fails a count of 2 at
// once.
std::optional<std::vector<double>> numbers(const QString& text, qsizetype count)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != count)
        return std::nullopt;
    std::vector<double> values;
    for (const QString& part : parts) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        values.push_back(value);
    }
    return values;
}

std::optional<QPointF> point(const QString& text)
{
    const auto v = numbers(text, 2);
    return v ? std::optional(QPointF((*v)[0], (*v)[1])) : std::nullopt;
}

std::optional<QRectF> rect(const QString& text)
{
    const auto v = numbers(text, 4);
    // A width or height of 0 is let through, a negative one is not. The corner may be negative, as
    // for a screen left of the main one.
    if (!v || (*v)[2] < 0 || (*v)[3] < 0)
        return std::nullopt;
    return QRectF((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

// Returns the exit status as well, so main can print the reason and leave in one statement.
int usage(const char* why)
{
    std::fprintf(stderr,
                 "walkplan: %s\nusage: walkplan [--size small|medium|large] [--energy E] "
                 "[--screen X,Y,W,H]... [--obstacle X,Y,W,H]... [--home] [--brake-at T] "
                 "FROMX,FROMY TOX,TOY\n",
                 why);
    return 2;
}

QByteArray optional(const std::optional<double>& value)
{
    // A missing value becomes an empty column, which keeps it apart from a real 0.
    return value ? QByteArray::number(*value, 'g', 10) : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    CatSize size = CatSize::medium;
    double energy = 0.5;
    bool home = false;
    std::optional<double> brakeAt;
    Windows windows;
    std::vector<QRectF> obstacles;
    std::vector<QPointF> ends;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Fetches the argument that belongs to an option and moves i onto it, so the loop does not
        // take it for an argument of its own. At the end of the list it returns nothing, and the
        // option is refused like one with a bad value.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == u"--home") {
            home = true;
        } else if (arg == u"--size") {
            const auto v = value();
            const auto parsed = v ? fromString<CatSize>(*v) : std::nullopt;
            if (!parsed)
                return usage("--size takes small, medium or large");
            size = *parsed;
        } else if (arg == u"--energy" || arg == u"--brake-at") {
            const auto v = value();
            const auto parsed = v ? numbers(*v, 1) : std::nullopt;
            // Both options share the lower bound of 0; the upper bound of 1 holds for the energy
            // alone. In the assignment below, emplace() runs only for --brake-at, so --energy
            // leaves brakeAt empty.
            if (!parsed || (*parsed)[0] < 0 || (arg == u"--energy" && (*parsed)[0] > 1))
                return usage("--energy takes 0 to 1, --brake-at a time in seconds");
            (arg == u"--energy" ? energy : brakeAt.emplace()) = (*parsed)[0];
        } else if (arg == u"--screen" || arg == u"--obstacle") {
            const auto v = value();
            const auto parsed = v ? rect(*v) : std::nullopt;
            if (!parsed)
                return usage("a rectangle is X,Y,W,H");
            if (arg == u"--screen")
                windows.windows.push_back(std::make_shared<Window>(*parsed));
            else
                obstacles.push_back(*parsed);
        } else if (const auto p = point(arg)) {
            // Reached by whatever is not a known option, so negative coordinates such as -100,50
            // work although they begin with a dash. The order counts: the first point is the
            // start, the second the goal.
            ends.push_back(*p);
        } else {
            return usage(qPrintable(QStringLiteral("unknown argument ") + arg));
        }
    }
    if (ends.size() != 2)
        return usage("a start and a goal are needed");
    if (windows.windows.empty())
        windows.windows.push_back(std::make_shared<Window>(QRectF(0, 0, 1920, 1080)));

    // The services take the addresses of time, windows and random. All three are declared before
    // the cat and therefore outlive it.
    StillTime time;
    CatRandom random(1);
    Cat::Services services;
    services.wallClock = &time;
    services.scheduler = &time;
    // Reads the same clock as wallClock, so one advance() moves both and they cannot drift apart.
    services.mediaTime = [&time] { return time.now().seconds; };
    services.fields = &windows;
    services.random = &random;
    // The coat comes from a fixed text, and only its energy is then replaced by the one asked for.
    CatCoat coat = CatCoat::coat(CatCoat::fingerprint(u"walkplan"));
    coat.energy = energy;
    Cat cat(services, QStringLiteral("walkplan"), coat, {}, TriageState::blocked, Date{}, size,
            QRectF(ends[0] - QPointF(1, 1), QSizeF(2, 2)), std::nullopt);
    cat.setRig(std::make_unique<NoRig>());
    // Set before the cat is sent off, so the obstacles are known by the time a plan is made.
    cat.setObstacles(obstacles);
    cat.place();
    if (home) {
        // Home is a tile as big as the cat, so it does not shrink on the way.
        const double s = CatSizes::scale(size);
        // The box is centred on the goal by taking half its size off each coordinate: a box of 60
        // × 40 around 500,300 has its corner at 470,280.
        const QSizeF box(Cat::bodyWidth * s, Cat::bodyHeight * s);
        cat.goHome(QRectF(ends[1] - QPointF(box.width() / 2, box.height() / 2), box), std::nullopt,
                   [] {});
    } else {
        cat.walk(ends[1], 0);
    }
    // The plan is looked at only after this one step, both for braking and for printing.
    cat.advance(WalkPlan::step, 0);
    if (brakeAt && cat.plan()) {
        // The clock has to move first, because the cat learns from it how far the walk has come.
        // With --brake-at 1.5 it goes from 1000 to 1001.5 and brake() finds that time.
        time.advance(*brakeAt);
        cat.brake();
    }
    if (!cat.plan()) {
        std::fprintf(stderr, "walkplan: no cat window under the start\n");
        return 1;
    }

    QByteArray out("index,part,time,x,y,phase,speed,hop,hopHeight,air,squash,lift\n");
    // Fetched after the braking, so the reference is to the plan that holds now and not to one
    // that was replaced.
    const WalkPlan& plan = *cat.plan();
    for (size_t part = 0; part < cat.parts().size(); ++part) {
        const WalkPlan::Range range = cat.parts()[part].range;
        // The range includes its last index, hence <=. With parts 0 to 40 and 40 to 75, sample 40
        // appears under part 0 and again under part 1.
        for (qsizetype i = range.first; i <= range.last; ++i) {
            const WalkPlan::Sample& s = plan.samples[static_cast<size_t>(i)];
            // The columns must stay in the order of the header line above. The index counts
            // through the whole plan and does not start again with each part.
            out += QByteArray::number(i) + ',' + QByteArray::number(part) + ',' +
                   QByteArray::number(s.time, 'g', 10) + ',' +
                   QByteArray::number(s.point.x(), 'g', 10) + ',' +
                   QByteArray::number(s.point.y(), 'g', 10) + ',' +
                   QByteArray::number(s.phase, 'g', 10) + ',' +
                   QByteArray::number(s.speed, 'g', 10) + ',' + optional(s.hop) + ',' +
                   QByteArray::number(s.hopHeight, 'g', 10) + ',' + optional(s.air) + ',' +
                   QByteArray::number(s.squash, 'g', 10) + ',' +
                   QByteArray::number(s.lift, 'g', 10) + '\n';
        }
    }
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
}
