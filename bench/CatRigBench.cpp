// One composed frame of ten walking cats on one cat window: each rig's old and new rectangle
// cleared and the rigs painted there as their walks show them at the frame's time, the way a
// window paints while a walk plays. A frame every 1/30 s should stay under 4 ms. The argument
// is the screen's backing scale: 1 (1920 × 1080 pixels) or 2 (3840 × 2160).
#include "GuiBenchMain.h"
#include "app/cats/CatLayerRig.h"
#include "app/cats/CatPictures.h"
#include "app/cats/CatRigPainter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace purrlot;

namespace {

constexpr QSizeF window(1920, 1080);

struct Walker {
    std::unique_ptr<Cat> cat;
    std::unique_ptr<CatLayerRig> rig;
};

void BM_ComposedFrame(benchmark::State& state)
{
    const qreal scale = qreal(state.range(0));
    double clock = 0;
    CatPictures pictures(scale);
    std::vector<Walker> walkers;
    double shortest = 1e9;
    for (int i = 0; i < 10; ++i) {
        Cat::Services services;
        services.mediaTime = [&clock] { return clock; };
        const QPointF from(100 + 170 * i, 150 + 70 * i);
        const CatCoat coat = CatCoat::coat(CatCoat::fingerprint(QString::number(i)));
        Walker walker;
        walker.cat =
            std::make_unique<Cat>(services, QString::number(i), coat,
                                  CustomName{QStringLiteral("cat %1").arg(i), QString()},
                                  i % 2 ? TriageState::done : TriageState::blocked, Date{0},
                                  CatSize::medium, QRectF(from, QSizeF(1, 1)), std::nullopt);
        CatLayerRig::Services rigServices;
        rigServices.now = [&clock] { return clock; };
        rigServices.backing = scale;
        rigServices.pictures = &pictures;
        walker.rig = std::make_unique<CatLayerRig>(walker.cat.get(), rigServices);
        walker.rig->refresh();
        WalkPlan::Start start;
        start.position = from;
        start.facing = i % 2 ? CatFacing::left : CatFacing::right;
        start.energy = coat.energy;
        const QPointF to(i % 2 ? from.x() - 600 : from.x() + 600, from.y() + 40);
        const WalkPlan plan = WalkPlan::simulate(start, to, std::nullopt);
        walker.rig->play(plan, {0, qsizetype(plan.samples.size()) - 1}, QPointF(), 0);
        shortest = std::min(shortest, plan.samples.back().time);
        walkers.push_back(std::move(walker));
    }

    QImage surface((window * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(scale);
    surface.fill(Qt::transparent);
    auto frame = [&](double before, double now) {
        QRegion dirty;
        for (const Walker& walker : walkers) {
            dirty += CatRigPainter::drawnRect(*walker.rig, before, window.height());
            dirty += CatRigPainter::drawnRect(*walker.rig, now, window.height());
        }
        QPainter painter(&surface);
        painter.setClipRegion(dirty);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& rect : dirty)
            painter.fillRect(rect, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const Walker& walker : walkers)
            CatRigPainter::paint(painter, *walker.rig, now, window.height());
    };
    // Every sprite of the walks drawn once: the cache serves them from then on.
    const int frames = int(shortest * 30);
    for (int i = 1; i < frames; ++i)
        frame((i - 1) / 30.0, i / 30.0);

    int i = 1;
    for (auto _ : state) {
        const double before = (i - 1) / 30.0;
        const double now = i / 30.0;
        clock = now;
        frame(before, now);
        benchmark::DoNotOptimize(surface.constBits());
        i = i + 1 < frames ? i + 1 : 1;
    }
}
BENCHMARK(BM_ComposedFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

PURRLOT_GUI_BENCH_MAIN(QGuiApplication)
