// catrig --out FILE.png [--time T] [--facing left|right] [--pose standing|sitting|lying|sleeping]
//        [--size small|medium|large] [--hop H --hop-height PT] [--petted] [--appear] [--cheer]
//        [--walk TOX] [--name TITLE] [--state blocked|done|...] [--scale S]
//
// Renders one cat rig at time T (seconds after its operations ran) to a PNG, offscreen. The
// window is the rig's reach at its size (112 × 132 points for a medium cat, its ground point at
// (56, 48)); --walk plays a walk from (56, 48) to (TOX, 48) in a window wide
// enough for it. --scale gives pixels per point (2).
#include "app/cats/CatLayerRig.h"
#include "app/cats/CatPictures.h"
#include "app/cats/CatRigPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <cstdio>
#include <optional>

using namespace purrlot;

namespace {

// Returns the exit code so that main can report and leave in one statement.
int fail(const char* message)
{
    std::fprintf(stderr, "catrig: %s\n", message);
    return 2;
}

} // namespace

// Reads the options into a look, builds a cat and its rig on a hand-driven clock, starts the
// operations at time 0, then moves the clock to the wanted time and paints one frame.
int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when it is
    // constructed. A platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    QString out;
    double time = 0;
    double scale = 2;
    std::optional<double> walkTo;
    bool appear = false, cheer = false;
    CatLayerRig::Look look;
    // A fixed text gives the same coat on each run, so pictures can be compared.
    look.coat = CatCoat::coat(CatCoat::fingerprint(u"catrig"));
    look.name = CustomName{QStringLiteral("purrlot"), QString()};
    look.pose = CatPose::sitting;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        const QString value = hasValue ? args[i + 1] : QString();
        bool ok = true;
        // The three flags without a value are handled first and skip the value check, so a flag
        // may stand last on the command line.
        if (arg == u"--petted") {
            look.petted = true;
            continue;
        }
        if (arg == u"--appear") {
            appear = true;
            continue;
        }
        if (arg == u"--cheer") {
            cheer = true;
            continue;
        }
        if (!hasValue)
            return fail("an option lacks its value");
        // Steps over the value, so the loop does not read it as the next option.
        ++i;
        if (arg == u"--out") {
            out = value;
        } else if (arg == u"--time") {
            time = value.toDouble(&ok);
        } else if (arg == u"--scale") {
            scale = value.toDouble(&ok);
            // The comparisons also turn away NaN, since both are false for it.
            ok = ok && scale > 0 && scale <= 8;
        } else if (arg == u"--facing") {
            const auto facing = fromString<CatFacing>(value);
            ok = facing.has_value();
            // The fallback only fills the field: ok is already false for an unknown word, and the
            // run ends below before the look is used.
            look.facing = facing.value_or(CatFacing::right);
        } else if (arg == u"--pose") {
            const auto pose = fromString<CatPose>(value);
            ok = pose.has_value();
            look.pose = pose.value_or(CatPose::sitting);
        } else if (arg == u"--size") {
            const auto size = fromString<CatSize>(value);
            ok = size.has_value();
            look.size = size.value_or(CatSize::medium);
        } else if (arg == u"--state") {
            const auto state = fromString<TriageState>(value);
            ok = state.has_value();
            look.state = state.value_or(TriageState::blocked);
        } else if (arg == u"--hop") {
            // A hop is drawn from the standing pose. Options apply in order, so a --pose given
            // after --hop replaces it.
            look.hop = value.toDouble(&ok);
            look.pose = CatPose::standing;
        } else if (arg == u"--hop-height") {
            look.hopHeight = value.toDouble(&ok);
        } else if (arg == u"--walk") {
            walkTo = value.toDouble(&ok);
            // The walk starts at x = 56 and goes right, so a goal further left is refused. The
            // upper limit bounds the width of the image.
            ok = ok && *walkTo >= 56 && *walkTo <= 4000;
        } else if (arg == u"--name") {
            look.name.title = value;
        } else {
            return fail("unknown option");
        }
        if (!ok)
            return fail("an option's value is not understood");
    }
    if (out.isEmpty())
        return fail("--out is missing");

    // Cat and rig read this variable by reference through their services. It stays 0 while the
    // operations are started and is set to the wanted time just before painting, so no real
    // waiting is needed. It is declared first because it has to outlive both.
    double clock = 0;
    Cat::Services services;
    services.mediaTime = [&clock] { return clock; };
    Cat cat(services, QStringLiteral("catrig"), look.coat, look.name, look.state, Date{0},
            look.size, QRectF(QPointF(56, 48) - QPointF(1, 1), QSizeF(2, 2)), std::nullopt);
    CatPictures pictures(scale);
    CatLayerRig::Services rigServices;
    rigServices.now = [&clock] { return clock; };
    // Fixed to false so that the picture does not depend on the desktop's motion setting.
    rigServices.reduceMotion = [] { return false; };
    rigServices.backing = scale;
    rigServices.pictures = &pictures;
    CatLayerRig rig(&cat, rigServices);
    rig.show(look);
    if (appear)
        rig.appear();
    if (cheer)
        rig.cheer();
    // The rig's reach at its size: a large cat reaches beyond the medium rig's bounds.
    const QRectF reach = CatLayerRig::reach(look.size).toAlignedRect();
    // Shifts the rig so that the top left corner of its reach falls on the window's origin.
    rig.moveTo(-reach.topLeft());
    QSizeF window = reach.size();
    if (walkTo) {
        WalkPlan::Start start;
        start.position = QPointF(56, 48);
        start.facing = CatFacing::right;
        start.energy = look.coat.energy;
        start.size = look.size;
        const WalkPlan plan = WalkPlan::simulate(start, QPointF(*walkTo, 48), std::nullopt);
        // A plan with fewer than two samples has no movement to play, and the rig then stays where
        // it is.
        if (plan.samples.size() >= 2)
            rig.play(plan, {0, qsizetype(plan.samples.size()) - 1}, reach.topLeft(), 0);
        // The reach's width plus the distance walked. For a medium cat and a goal at 300 this is
        // 112 + 244 = 356 points.
        window.setWidth(*walkTo - reach.left() + reach.right() - 56);
    }
    clock = time;

    QImage image((window * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved. The scale lets the rig be
        // painted in points, whatever the pixel density.
        QPainter painter(&image);
        painter.scale(scale, scale);
        CatRigPainter::paint(painter, rig, clock, window.height());
    }
    if (!image.save(out, "PNG"))
        return fail("the picture could not be written");
    return 0;
}
