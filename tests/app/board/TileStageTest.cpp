#include "app/board/TileStage.h"

#include "app/board/TileView.h"
#include "app/shell/AnimationClock.h"
#include "support/SessionBuilder.h"

#include <QBackingStore>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

namespace purrlot {
namespace {

// A board's part: the widget whose paint draws the tiles of its stage.
class Canvas : public QWidget {
public:
    explicit Canvas(AnimationClock& clock) : stage(new TileStage(*this, clock))
    {
        resize(460, 260);
    }
    TileStage* stage;
    int paints = 0;
    qint64 mostArea = 0; // the most pixels one paint's region held
    QRegion painted;
    QRegion lastRegion; // the last paint's region as it came
    // When set, paints go here and each leaves the pixels outside its region as they were, as
    // in a window's backing store: what the screen shows after a run of partial paints.
    QImage kept;
    bool keeping = false;
    // Paints the board's black under the tiles, as the board does without a compositor.
    bool backdrop = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        lastRegion = event->region();
        painted += event->region();
        qint64 area = 0;
        for (const QRect& rect : event->region())
            area += qint64(rect.width()) * rect.height();
        mostArea = std::max(mostArea, area);
        if (keeping) {
            // The region as the painter's system clip, where the tiles' own clips cannot
            // reach past it.
            kept.paintEngine()->setSystemClip(event->region());
            QPainter painter(&kept);
            painter.fillRect(rect(), Qt::black);
            stage->paint(painter, event->region());
            painter.end();
            kept.paintEngine()->setSystemClip(QRegion());
            return;
        }
        QPainter painter(this);
        stage->paint(painter, event->region(), backdrop);
    }
};

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Board {
    double time = 100;
    AnimationClock clock;
    Canvas canvas{clock};
    std::vector<TileView*> tiles;

    // Six tiles in two rows, overlapping by their margins as on the board; on the stage or
    // painting themselves.
    explicit Board(bool staged)
    {
        clock.setTimeSource([this] { return time; });
        const TriageState states[] = {TriageState::working, TriageState::blocked,
                                      TriageState::working, TriageState::done,
                                      TriageState::working, TriageState::recent};
        for (int i = 0; i < 6; ++i) {
            TileView::Inputs inputs;
            inputs.item.session = test::session(QStringLiteral("s%1").arg(i), SessionStatus::idle);
            inputs.item.state = states[i];
            inputs.item.age = 60.0 * (i + 1);
            inputs.name = CustomName{QStringLiteral("Tile %1").arg(i), QStringLiteral("repo")};
            inputs.isPinned = i == 1;
            inputs.isHighlighted = i == 2;
            auto* tile = new TileView(clock, inputs, {}, &canvas);
            tile->placeAt(QPointF(12 + (i % 3) * 148, 12 + (i / 3) * 116));
            if (staged)
                tile->setStage(canvas.stage);
            else
                tile->show();
            tiles.push_back(tile);
        }
    }

    QImage render()
    {
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        const bool keeping = std::exchange(canvas.keeping, false);
        canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        canvas.keeping = keeping;
        return image;
    }
};

TEST(TileStage, TilesOnTheStageLookAsTheyDoWhenTheyPaintThemselves)
{
    Board staged(true);
    Board alone(false);
    ASSERT_NE(QColor(alone.render().pixel(80, 60)), QColor(Qt::black)) << "a card is drawn";
    for (double at : {0.0, 0.3, 0.75, 1.6}) {
        staged.time = alone.time = 100 + at;
        EXPECT_EQ(staged.render(), alone.render()) << "at " << at << " s";
    }
    // A lifted tile, raised above its neighbours, still looks the same.
    for (Board* board : {&staged, &alone}) {
        TileView::Inputs inputs = board->tiles[0]->inputs();
        inputs.dragOffset = QSizeF(90, 40);
        board->tiles[0]->setInputs(inputs);
        board->tiles[0]->raise();
    }
    EXPECT_EQ(staged.render(), alone.render());
    // Half way out, fading over the tiles painted before it, whatever they were clipped to.
    for (Board* board : {&staged, &alone}) {
        TileView::Inputs inputs = board->tiles[4]->inputs();
        inputs.catOut = true;
        board->tiles[4]->setInputs(inputs);
        board->time += TileAway::duration / 2;
    }
    ASSERT_GT(staged.tiles[4]->awayOpacity(), 0);
    ASSERT_LT(staged.tiles[4]->awayOpacity(), 1);
    EXPECT_EQ(staged.render(), alone.render());
}

TEST(TileStage, AFrameIsOnePaintOfTheBoardAndNoneOfTheTiles)
{
    Board board(true);
    PaintCounter tilePaints;
    for (TileView* tile : board.tiles)
        tile->installEventFilter(&tilePaints);
    board.canvas.show();
    QCoreApplication::processEvents();
    board.canvas.paints = 0;
    board.canvas.mostArea = 0;

    int frames = 0;
    for (int i = 0; i < 30; ++i) {
        board.time += 1.0 / 15;
        const int before = board.canvas.paints;
        board.clock.tick();
        const int withTheFrame = board.canvas.paints - before;
        QCoreApplication::processEvents();
        EXPECT_EQ(board.canvas.paints - before, withTheFrame)
            << "a frame is painted as it ends, not on another pass of the event loop";
        ++frames;
    }
    EXPECT_EQ(tilePaints.paints, 0);
    EXPECT_GT(board.canvas.paints, 5) << "the tiles still move";
    EXPECT_LE(board.canvas.paints, frames);
    // Only the stripes and the dots, not the cards.
    EXPECT_LT(board.canvas.mostArea, qint64(board.canvas.width()) * board.canvas.height() / 4);
}

// Whatever rects a frame asks for, it paints their union within the canvas, as a region
// joined rect by rect holds it: the same rects, whether they came in rows of their own or not.
TEST(TileStage, AFramePaintsTheUnionOfWhatItAskedFor)
{
    const struct {
        const char* what;
        std::vector<QRect> rects;
    } cases[] = {
        {"rows apart", {{12, 20, 100, 3}, {160, 20, 100, 3}, {20, 30, 21, 8}, {168, 30, 21, 8}}},
        {"rows that touch", {{0, 0, 10, 3}, {0, 3, 10, 3}, {40, 6, 10, 2}}},
        {"rects that touch in a row", {{0, 0, 10, 3}, {10, 0, 5, 3}}},
        {"rects that overlap", {{0, 0, 10, 10}, {5, 5, 10, 10}}},
        {"the same rect twice", {{30, 40, 20, 8}, {30, 40, 20, 8}}},
        {"one row in another", {{0, 10, 50, 20}, {60, 12, 10, 4}}},
        {"the same top, other heights", {{0, 10, 10, 4}, {20, 10, 10, 6}}},
        {"in the clock's order", {{200, 90, 30, 5}, {10, 20, 30, 5}, {100, 20, 30, 5}}},
        {"beyond the canvas", {{440, 250, 40, 30}, {500, 300, 10, 10}, {10, 10, 5, 5}}},
        {"beyond it alone", {{600, 10, 10, 10}}},
    };
    Board board(true);
    board.canvas.show();
    QCoreApplication::processEvents();
    const std::vector<QRect>* asked = nullptr;
    QObject asker;
    board.clock.add(&asker, [&](double) {
        for (const QRect& rect : *asked)
            board.canvas.stage->dirty(rect);
    });
    for (const auto& c : cases) {
        // The tiles rest: only the case's rects are asked for. Still tiles ask for nothing.
        for (TileView* tile : board.tiles) {
            TileView::Inputs inputs = tile->inputs();
            inputs.item.state = TriageState::done;
            tile->setInputs(inputs);
        }
        QCoreApplication::processEvents();
        asked = &c.rects;
        board.canvas.lastRegion = QRegion();
        board.canvas.paints = 0;
        board.time += 1.0 / 15;
        board.clock.tick();
        QRegion expected;
        for (const QRect& rect : c.rects)
            expected += rect & board.canvas.rect();
        EXPECT_EQ(board.canvas.paints, expected.isEmpty() ? 0 : 1) << c.what;
        const std::vector<QRect> painted(board.canvas.lastRegion.begin(),
                                         board.canvas.lastRegion.end());
        EXPECT_EQ(painted, std::vector<QRect>(expected.begin(), expected.end())) << c.what;
    }
}

// Pixels of `kept` that differ from `inside` within `region` or from `outside` beyond it.
int differing(const QImage& kept, const QImage& inside, const QImage& outside,
              const QRegion& region)
{
    int count = 0;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
            const QImage& expected = region.contains(QPoint(x, y)) ? inside : outside;
            count += kept.pixel(x, y) != expected.pixel(x, y);
        }
    return count;
}

TEST(TileStage, AFramePaintsItsRectsAsAWholePaintWouldAndNothingElse)
{
    Board board(true);
    // Cards a fraction of a pixel off the grid, as scales other than 1 place them.
    for (std::size_t i = 0; i < board.tiles.size(); ++i)
        board.tiles[i]->placeAt(board.tiles[i]->placedAt() + QPointF(0.3 * double(i), 0.45));
    board.canvas.kept = QImage(board.canvas.size(), QImage::Format_ARGB32_Premultiplied);
    board.canvas.keeping = true;
    board.canvas.show();
    board.canvas.repaint();
    int painting = 0; // frames that painted
    auto frames = [&](int count, const char* what) {
        for (int i = 1; i <= count; ++i) {
            const QImage before = board.canvas.kept.copy();
            board.canvas.painted = QRegion();
            board.time += 1.0 / 15;
            board.clock.tick();
            QCoreApplication::processEvents();
            // Rendered whole after the frame, which the canvas counts as one more paint.
            const QRegion painted = board.canvas.painted;
            painting += !painted.isEmpty();
            EXPECT_EQ(differing(board.canvas.kept, board.render(), before, painted), 0)
                << what << ", frame " << i;
        }
    };
    frames(32, "resting");
    EXPECT_GT(painting, 16) << "the tiles move";
    // A lifted tile, scaled up over its neighbours.
    TileView::Inputs inputs = board.tiles[2]->inputs();
    inputs.dragOffset = QSizeF(-30, 20);
    board.tiles[2]->setInputs(inputs);
    board.tiles[2]->raise();
    frames(16, "lifted");
}

// The board's view lies in its window where the grid is scrolled to: a frame lands on the
// window's pixels where the view shows them, as a paint of the whole view would, and nowhere
// else.
TEST(TileStage, AFrameOfAScrolledBoardLandsWhereTheBoardShowsIt)
{
    QWidget window;
    window.resize(440, 200);
    Board board(true);
    board.canvas.backdrop = true;
    board.canvas.setAttribute(Qt::WA_OpaquePaintEvent);
    board.canvas.setParent(&window);
    const QPoint at(-7, -50);
    board.canvas.move(at);
    window.show();
    QCoreApplication::processEvents();
    auto* pixels = dynamic_cast<QImage*>(window.backingStore()->paintDevice());
    ASSERT_TRUE(pixels);
    int painting = 0;
    for (int i = 1; i <= 20; ++i) {
        const QImage before = pixels->copy();
        board.time += 1.0 / 15;
        board.canvas.painted = QRegion();
        board.clock.tick();
        const QRegion painted = board.canvas.painted.translated(at);
        painting += !painted.isEmpty();
        const QImage whole = board.render();
        int wrong = 0;
        for (int y = 0; y < window.height(); ++y)
            for (int x = 0; x < window.width(); ++x) {
                const QRgb expected = painted.contains(QPoint(x, y))
                                          ? whole.pixel(QPoint(x, y) - at)
                                          : before.pixel(x, y);
                wrong += pixels->pixel(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "frame " << i;
    }
    EXPECT_GT(painting, 10) << "the tiles move";
}

TEST(TileStage, TilesScrolledOutOfSightPaintNothing)
{
    // The grid in a window a row high, as on a board cut to the screen.
    QWidget window;
    window.resize(460, 120);
    Board board(true);
    board.canvas.setParent(&window);
    board.canvas.move(0, -250); // below the last row: no tile in sight
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(TileStage::shownPart(board.canvas), QRect(0, 250, 460, 10));

    auto frames = [&board] {
        board.canvas.paints = 0;
        board.canvas.painted = QRegion();
        for (int i = 0; i < 30; ++i) {
            board.time += 1.0 / 15;
            board.clock.tick();
        }
    };
    // Nor does the window go through its painting for them.
    struct Requests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::UpdateRequest;
            return false;
        }
    } requests;
    window.installEventFilter(&requests);
    frames();
    EXPECT_EQ(board.canvas.paints, 0);
    EXPECT_EQ(requests.count, 0);

    // The first row in sight: only it paints, and its working tiles still move.
    board.canvas.move(0, 0);
    QCoreApplication::processEvents();
    frames();
    EXPECT_GT(board.canvas.paints, 5);
    EXPECT_TRUE(board.canvas.painted.subtracted(QRegion(0, 0, 460, 120)).isEmpty())
        << "painted beyond the window";
}

TEST(TileStage, ARenamedTilePaintsItselfWithItsFieldsAndReturnsToTheStage)
{
    Board board(true);
    board.canvas.show();
    TileView* tile = board.tiles[3];
    TileView::Inputs inputs = tile->inputs();
    inputs.isRenaming = true;
    tile->setInputs(inputs);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tile->isOnStage(*board.canvas.stage));
    ASSERT_TRUE(tile->titleField());
    EXPECT_TRUE(tile->titleField()->isVisible());
    const QImage renaming = board.render();

    inputs.isRenaming = false;
    tile->setInputs(inputs);
    EXPECT_TRUE(tile->isOnStage(*board.canvas.stage));
    EXPECT_FALSE(tile->titleField()->isVisible());
    // The card shows again, drawn by the stage, where the fields were.
    EXPECT_NE(board.render(), renaming);
}

} // namespace
} // namespace purrlot
