// What one cat sprite costs to draw, shadow included, at the scales a desktop cat meets: a
// medium cat on a 1x and a 2x screen, and a large one on a 2x screen (2.7). A cat draws each
// look once and then reads it from the sprite cache; the walk of a new cat draws a handful in a
// frame, so one sprite should stay well under 3 ms. The cache look-up is measured beside it.
#include "GuiBenchMain.h"
#include "app/cats/CatDrawing.h"
#include "app/cats/CatShadow.h"
#include "app/cats/CatSpriteCache.h"
#include "app/cats/CatSprites.h"
#include "core/board/StatePalette.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace purrlot;

namespace {

// A tabby with socks and a dark tail tip: every part of the drawing is painted.
const CatCoat& coat()
{
    static const CatCoat coat = [] {
        for (int i = 0;; ++i) {
            CatCoat c =
                CatCoat::coat(CatCoat::fingerprint(QStringLiteral("bench-") + QString::number(i)));
            if (c.pattern == CatCoat::Pattern::tabby && c.socks && c.tailTip)
                return c;
        }
    }();
    return coat;
}

CatSprites::Key keyOf(CatPose pose, int legFrame)
{
    CatSprites::Key key;
    key.coat = coat().key;
    key.accent = QStringLiteral("blocked");
    key.pose = pose;
    key.legFrame = legFrame;
    key.tail = 8;
    return key;
}

void BM_DrawSprite(benchmark::State& state)
{
    const qreal scale = qreal(state.range(0)) / 10;
    const CatPose pose = CatPose(state.range(1));
    const Rgb accent = palette(TriageState::blocked).accent;
    const CatSprites::Key key = keyOf(pose, 1);
    for (auto _ : state) {
        QImage sprite = CatSprites::render(key, coat(), accent, scale);
        benchmark::DoNotOptimize(sprite);
    }
    state.SetLabel(QStringLiteral("scale %1, %2").arg(scale).arg(toString(pose)).toStdString());
}
BENCHMARK(BM_DrawSprite)
    ->ArgsProduct({{10, 20, 27},
                   {int(CatPose::standing), int(CatPose::sitting), int(CatPose::sleeping)}})
    ->Unit(benchmark::kMillisecond);

// The two halves of a sprite: the vector drawing alone, and its shadow.
void BM_DrawingOnly(benchmark::State& state)
{
    const qreal scale = qreal(state.range(0)) / 10;
    CatDrawing drawing;
    drawing.coat = coat();
    drawing.accent = palette(TriageState::blocked).accent;
    drawing.pose = CatPose::sitting;
    drawing.pink = Rgb{1, 0.62, 0.68, 1};
    drawing.white = CatCoat::white;
    QImage image(int(108 * scale) + 1, int(90 * scale) + 1, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.translate(12, 12);
        drawing.paint(painter);
    }
}
BENCHMARK(BM_DrawingOnly)->Arg(10)->Arg(20)->Arg(27)->Unit(benchmark::kMillisecond);

void BM_ShadowOnly(benchmark::State& state)
{
    const qreal scale = qreal(state.range(0)) / 10;
    const QImage sprite = CatSprites::render(keyOf(CatPose::sitting, 0), coat(),
                                             palette(TriageState::blocked).accent, scale);
    for (auto _ : state) {
        QImage shadowed = CatShadow::beneath(sprite, 3 * scale, Qt::black, 2);
        benchmark::DoNotOptimize(shadowed);
    }
}
BENCHMARK(BM_ShadowOnly)->Arg(10)->Arg(20)->Arg(27)->Unit(benchmark::kMillisecond);

void BM_CachedSprite(benchmark::State& state)
{
    CatSpriteCache cache([](const CatSprites::Key& key, const CatCoat& c, const Rgb& a) {
        return CatSprites::render(key, c, a, 2);
    });
    const Rgb accent = palette(TriageState::blocked).accent;
    for (int frame = 0; frame < 4; ++frame)
        cache.image(keyOf(CatPose::standing, frame), coat(), accent);
    int frame = 0;
    for (auto _ : state) {
        QImage sprite = cache.image(keyOf(CatPose::standing, frame), coat(), accent);
        benchmark::DoNotOptimize(sprite);
        frame = (frame + 1) % 4;
    }
}
BENCHMARK(BM_CachedSprite)->Unit(benchmark::kNanosecond);

} // namespace

PURRLOT_GUI_BENCH_MAIN(QGuiApplication)
