// What the board costs to draw: a full paint of 50 tiles at the smallest usual and the largest
// scale, one frame of the animation clock with 50 working tiles (their breathing stripes and
// pulsing dots), painted as the window system would after the frame, and a whole second of
// frames at the clock's own pace with 20 and 200 tiles of which a quarter work.
#include "GuiBenchMain.h"
#include "app/board/TileStage.h"
#include "app/board/TileView.h"
#include "app/shell/AnimationClock.h"
#include "core/board/BoardLayout.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace purrlot;

namespace {

constexpr int tileCount = 50;
constexpr int columns = 10;

// The board's part: a widget that paints its tiles from its stage, as the board does.
class Canvas : public QWidget {
public:
    explicit Canvas(AnimationClock& clock) : stage(new TileStage(*this, clock)) {}
    TileStage* stage;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        stage->paint(painter, event->region());
    }
};

struct Board {
    double time = 10;
    AnimationClock clock;
    Canvas window{clock};
    std::vector<TileView*> tiles;

    Board(double scale, bool allWorking, int count = tileCount)
    {
        clock.setTimeSource([this] { return time; });
        const BoardLayout layout(count, columns, scale);
        const QSizeF size = layout.contentSize();
        window.resize(size.toSize());
        window.setAttribute(Qt::WA_OpaquePaintEvent);
        const TriageState states[] = {TriageState::blocked, TriageState::done, TriageState::working,
                                      TriageState::recent, TriageState::stale};
        for (int i = 0; i < count; ++i) {
            TileView::Inputs inputs;
            inputs.item.session.providerID = QStringLiteral("claude-code");
            inputs.item.session.id = QStringLiteral("session-%1").arg(i);
            inputs.item.state = allWorking ? TriageState::working : states[i % 5];
            if (count != tileCount && !allWorking)
                inputs.item.state = i % 4 == 1 ? TriageState::working : states[i % 2];
            inputs.item.age = 60.0 * (i + 1);
            inputs.item.reason = QStringLiteral("approve?");
            inputs.scale = scale;
            inputs.name = CustomName{QStringLiteral("Session %1 & more").arg(i),
                                     QStringLiteral("project-%1").arg(i % 7)};
            inputs.isPinned = i % 9 == 0;
            inputs.isHighlighted = i % 11 == 0;
            auto* tile = new TileView(clock, inputs, TileEnvironment{}, &window);
            tile->placeAt(QPointF(12, 12) + layout.origin(i));
            tile->setStage(window.stage);
            tiles.push_back(tile);
        }
    }
};

// Every tile painted from its rules, as after a change of scale or of every tile's state.
void BM_FullPaint(benchmark::State& state)
{
    const double scale = state.range(0) / 10.0;
    Board board(scale, false);
    QImage image(board.window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        for (const TileView* tile : board.tiles) {
            const TileView::Inputs& inputs = tile->inputs();
            painter.save();
            painter.translate(tile->cardRect().topLeft());
            TileView::paintCard(painter, tile->layout(), tileTexts(inputs.item, inputs.name),
                                inputs.item.state, 0.3, BreathingFill());
            painter.restore();
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("scale " + std::to_string(scale).substr(0, 3));
}
BENCHMARK(BM_FullPaint)->Arg(10)->Arg(22)->Unit(benchmark::kMicrosecond);

// The board window repainted whole with its tiles' still parts already painted, as when it is
// uncovered.
void BM_WindowRepaint(benchmark::State& state)
{
    Board board(1.0, false);
    QImage image(board.window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        board.window.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMicrosecond);

void BM_AnimationFrameWorking(benchmark::State& state)
{
    Board board(1.0, true);
    board.window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        board.time += int(AnimationClock::Pace::ambient) / 1000.0;
        board.clock.tick();
        // The repaints the frame asked for.
        QCoreApplication::processEvents();
    }
    state.counters["movers"] = board.clock.movers();
}
BENCHMARK(BM_AnimationFrameWorking)->Unit(benchmark::kMicrosecond);

// One second of the board as the clock runs it: as many frames as its pace asks for, each
// painted. The time per iteration is the share of a core the board's motion takes, in
// microseconds per second.
void BM_AnimationSecond(benchmark::State& state)
{
    const int count = int(state.range(0));
    Board board(1.0, false, count);
    board.window.show();
    QCoreApplication::processEvents();
    int frames = 0;
    for (auto _ : state) {
        const double end = board.time + 1;
        while (board.time < end) {
            board.time += std::max(1, board.clock.interval()) / 1000.0;
            board.clock.tick();
            QCoreApplication::processEvents();
            ++frames;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames) / double(state.iterations()));
    state.counters["working"] = (count + 2) / 4;
}
BENCHMARK(BM_AnimationSecond)->Arg(20)->Arg(80)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

PURRLOT_GUI_BENCH_MAIN(QApplication)
