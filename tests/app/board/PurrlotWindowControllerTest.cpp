#include "app/board/PurrlotWindowController.h"

#include "app/board/ResizeHandles.h"
#include "core/base/Settings.h"
#include "core/board/BoardGrid.h"
#include "core/board/BoardSettings.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// Counts the events of one type its watched objects receive.
class EventCounter final : public QObject {
public:
    EventCounter(QEvent::Type type, int& count) : m_type(type), m_count(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int& m_count;
};

struct Window {
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    test::FakeOwnWindow ownWindow;
    PurrlotWindowController controller{settings, ownWindow};
    QWidget window{nullptr, Qt::Window | Qt::FramelessWindowHint};

    Window()
    {
        // Two screens side by side, the second one lower.
        controller.setScreens([] {
            return std::vector<QRectF>{QRectF(0, 0, 1440, 900), QRectF(1440, 200, 800, 600)};
        });
    }

    // The panel reports its moves; a plain widget is told by hand.
    void move(const QPoint& to)
    {
        window.move(to);
        controller.windowDidMove();
    }
};

// Without a saved place the board is placed when it is attached, still empty; at its first
// showing, with its sessions read, it takes its first place again for the size it has then:
// centred across and above the middle, inside the screen. Later fits keep its top edge.
TEST(PurrlotWindowController, AnUnplacedBoardTakesItsFirstPlaceWhenFirstShown)
{
    Window w;
    w.controller.attach(&w.window);
    w.controller.setTileCount(12);
    const QSize grown = w.window.size();
    ASSERT_EQ(grown, QSize(576, 274));
    w.window.show();
    // The first of the test's screens, where the window stands.
    const QRectF area(0, 0, 1440, 900);
    EXPECT_EQ(w.window.geometry(), BoardGrid::firstFrame(QSizeF(grown), area).toRect());
    EXPECT_FALSE(w.settings.contains(QStringLiteral("windowTopLeft"))) << "the user placed nothing";
    const QPoint top = w.window.pos();
    w.controller.setTileCount(20);
    EXPECT_EQ(w.window.pos(), top);
}

TEST(PurrlotWindowController, FitsTheWindowToTheGridKeepingItsTopEdge)
{
    Window w;
    w.window.setGeometry(100, 300, 50, 50);
    w.controller.attach(&w.window);
    w.controller.setTileCount(7);
    EXPECT_EQ(w.window.size(), QSize(576, 188));
    const QPoint top = w.window.pos();
    w.controller.setScale(0.5);
    EXPECT_EQ(w.window.pos(), top);
    EXPECT_EQ(w.window.size(), QSize(5 * 52 + 24 + 32, 2 * 39 + 24 + 8));
    // Within half a point nothing moves.
    w.window.resize(w.window.width(), w.window.height());
    w.controller.fit();
    EXPECT_EQ(w.window.size(), QSize(316, 110));
}

TEST(PurrlotWindowController, KeepsTheScaleWithinTheBoardsLimits)
{
    Window w;
    const struct {
        double asked;
        double kept;
    } cases[] = {{0.05, 0.2}, {0.2, 0.2}, {1.3, 1.3}, {2.2, 2.2}, {9.0, 2.2}};
    for (const auto& c : cases) {
        w.controller.setScale(c.asked);
        EXPECT_DOUBLE_EQ(w.controller.scale(), c.kept) << c.asked;
    }
}

TEST(PurrlotWindowController, RestoresTheSavedCornerOnlyWhereAScreenIsStill)
{
    struct Case {
        QVariant saved;
        bool restored;
    };
    const Case cases[] = {
        {QVariantList{300.0, 200.0}, true},
        // Overlapping the second screen by a single point.
        {QVariantList{2239.0, 700.0}, true},
        // A screen that was removed, and malformed values.
        {QVariantList{5000.0, 5000.0}, false},
        {QVariantList{300.0, 200.0, 1.0}, false},
        {QVariant(QStringLiteral("300,200")), false},
    };
    for (const Case& c : cases) {
        Window w;
        w.settings.setValue(QStringLiteral("windowTopLeft"), c.saved);
        w.controller.attach(&w.window);
        if (c.restored) {
            const QVariantList list = c.saved.toList();
            EXPECT_EQ(w.window.pos(), QPoint(list[0].toInt(), list[1].toInt()));
        } else {
            // Centred on the screen it is on, which is on screen whatever was saved.
            EXPECT_LT(w.window.pos().x(), 5000);
            EXPECT_GE(w.window.pos().x(), 0);
        }
    }
}

// A board put back on the second screen before it is first shown stays there as its tiles
// come: it is fitted to the screen it stands on, not to the one Qt gives a window not yet shown.
TEST(PurrlotWindowController, ABoardPutBackOnTheSecondScreenIsFittedThere)
{
    Window w;
    w.settings.setValue(QStringLiteral("windowTopLeft"), QVariantList{1700.0, 300.0});
    w.controller.attach(&w.window);
    ASSERT_EQ(w.window.pos(), QPoint(1700, 300));
    w.controller.setTileCount(3);
    EXPECT_EQ(w.window.pos(), QPoint(1700, 300));
    EXPECT_EQ(w.window.size(), QSize(3 * 104 + 24 + 2 * 8, 102));
    // Grown past the second screen's bottom and right edges, it moves up and left on it.
    w.controller.setTileCount(40);
    const QRect second(1440, 200, 800, 600);
    EXPECT_TRUE(second.contains(w.window.geometry()))
        << w.window.x() << "," << w.window.y() << " " << w.window.width() << "x"
        << w.window.height();
}

TEST(PurrlotWindowController, StoresTheUsersMovesNotItsOwnFits)
{
    Window w;
    w.controller.attach(&w.window);
    w.settings.remove(QStringLiteral("windowTopLeft"));
    w.controller.setTileCount(9); // a fit moves nothing that is stored
    EXPECT_FALSE(w.settings.contains(QStringLiteral("windowTopLeft")));
    w.move(QPoint(40, 60));
    EXPECT_EQ(w.settings.get(BoardSettings::windowTopLeft), QPointF(40, 60));
    EXPECT_TRUE(w.controller.isMoving());
    // The steps of a drag are stored once it comes to rest.
    w.move(QPoint(45, 65));
    w.move(QPoint(50, 70));
    EXPECT_EQ(w.settings.get(BoardSettings::windowTopLeft), QPointF(40, 60));
    QElapsedTimer timer;
    timer.start();
    test::pumpUntil([&] { return !w.controller.isMoving(); }, 2000);
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_FALSE(w.controller.isMoving());
    EXPECT_EQ(w.settings.get(BoardSettings::windowTopLeft), QPointF(50, 70));

    // A move the window had not finished when the program quit is kept too.
    {
        PurrlotWindowController leaving(w.settings, w.ownWindow);
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        leaving.attach(&window);
        window.move(QPoint(80, 90));
        leaving.windowDidMove();
        window.move(QPoint(90, 100));
        leaving.windowDidMove();
    }
    EXPECT_EQ(w.settings.get(BoardSettings::windowTopLeft), QPointF(90, 100));
}

TEST(PurrlotWindowController, FloatingIsAskedOfTheWindowManagerOnAttachAndAtEveryChange)
{
    Window w;
    w.controller.setAlwaysOnTop(true);
    EXPECT_TRUE(w.ownWindow.asked.isEmpty()) << "no window yet, nothing to ask";

    w.controller.attach(&w.window);
    EXPECT_EQ(w.ownWindow.asked, (QStringList{"above on", "every desktop on"}));
    ASSERT_NE(w.window.windowHandle(), nullptr);
    EXPECT_EQ(w.ownWindow.windows, std::vector<QWindow*>(2, w.window.windowHandle()));

    w.ownWindow.asked.clear();
    w.controller.setAlwaysOnTop(false);
    w.controller.setAlwaysOnTop(false);
    EXPECT_EQ(w.ownWindow.asked,
              (QStringList{"above off", "every desktop off", "above off", "every desktop off"}))
        << "an equal value is applied again";
}

TEST(ResizeHandles, TheEdgeBarChangesColumnsAndTheCornerGripTheScale)
{
    Window w;
    w.controller.attach(&w.window);
    w.controller.setTileCount(12);
    w.controller.setPreferredColumns(3);
    w.controller.applyColumns();
    ResizeHandles handles(w.controller, &w.window);
    ResizeHandle& edge = *handles.edge();

    // A press that does not move a point changes nothing; the first movement only marks
    // the start.
    edge.press(QPointF(500, 500));
    edge.moveTo(QPointF(500.5, 500));
    EXPECT_FALSE(w.controller.isResizing());
    edge.moveTo(QPointF(510, 500));
    EXPECT_TRUE(w.controller.isResizing());
    EXPECT_TRUE(edge.isHighlighted());
    EXPECT_EQ(w.controller.columns(), 3);
    edge.moveTo(QPointF(510 + 112, 500));
    EXPECT_EQ(w.controller.columns(), 4);
    edge.moveTo(QPointF(510, 500));
    EXPECT_EQ(w.controller.columns(), 3);
    edge.release();
    EXPECT_FALSE(w.controller.isResizing());
    EXPECT_FALSE(edge.isHighlighted());

    // A mainly vertical drag of the grip: the scale from the height (4 rows of 3 columns).
    ResizeHandle& corner = *handles.corner();
    corner.press(QPointF(0, 0));
    corner.moveTo(QPointF(0, 5));
    corner.moveTo(QPointF(10, 5 + 4 * 78 * 0.5));
    EXPECT_NEAR(w.controller.scale(), 1.5, 1e-9);
    corner.moveTo(QPointF(-5000, -5000));
    EXPECT_DOUBLE_EQ(w.controller.scale(), 0.2);
    corner.release();
    // Handles sit against the right edge and in the corner.
    handles.place(w.window.size());
    EXPECT_EQ(handles.corner()->geometry().bottomRight(), w.window.rect().bottomRight());
    EXPECT_EQ(handles.edge()->geometry().right(), w.window.rect().right());
}

TEST(ResizeHandles, APlaceRaisesThemOnlyOverWidgetsThatCameLater)
{
    Window w;
    ResizeHandles handles(w.controller, &w.window);
    int raises = 0;
    EventCounter counter(QEvent::ZOrderChange, raises);
    handles.edge()->installEventFilter(&counter);
    handles.corner()->installEventFilter(&counter);
    auto widgetsOnTop = [&] {
        QList<QWidget*> widgets;
        for (QObject* child : w.window.children()) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                widgets << widget;
        }
        return widgets.mid(widgets.size() - 2);
    };

    handles.place(w.window.size());
    handles.place(w.window.size());
    EXPECT_EQ(raises, 0) << "already on top: each raise would repaint a handle";
    auto* tile = new QWidget(&w.window);
    tile->show();
    handles.place(w.window.size());
    EXPECT_EQ(raises, 2);
    EXPECT_EQ(widgetsOnTop(), (QList<QWidget*>{handles.edge(), handles.corner()}));
}

TEST(ResizeHandles, TheGlyphBrightensUnderThePointerAndWhileDragged)
{
    Window w;
    w.controller.attach(&w.window);
    ResizeHandles handles(w.controller, &w.window);
    ResizeHandle& corner = *handles.corner();
    EXPECT_DOUBLE_EQ(corner.glyphOpacity(), ResizeHandle::idleOpacity);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&corner, &enter);
    test::pumpFor(300);
    EXPECT_DOUBLE_EQ(corner.glyphOpacity(), ResizeHandle::litOpacity);
    // Leaving during a drag keeps it lit until the drag ends.
    corner.press(QPointF(0, 0));
    corner.moveTo(QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&corner, &leave);
    EXPECT_DOUBLE_EQ(corner.glyphOpacity(), ResizeHandle::litOpacity);
    corner.release();
    test::pumpFor(300);
    EXPECT_DOUBLE_EQ(corner.glyphOpacity(), ResizeHandle::idleOpacity);
}

// A handle over the tiles is repainted in part with them: any part of it shows what a paint of
// the whole handle shows there.
TEST(ResizeHandles, APaintOfAPartShowsTheGlyphAsAWholePaintDoes)
{
    Window w;
    w.window.resize(300, 200);
    ResizeHandles handles(w.controller, &w.window);
    handles.place(w.window.size());
    for (ResizeHandle* handle : {handles.edge(), handles.corner()}) {
        const auto render = [handle](const QRegion& region) {
            QImage image(handle->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // The region's corner lands at the target's offset: each pixel in its place.
            handle->render(&image, region.boundingRect().topLeft(), region, QWidget::RenderFlags());
            return image;
        };
        const QImage whole = render(QRegion(handle->rect()));
        int inked = 0;
        int wrong = 0;
        for (int y = 0; y < handle->height(); ++y) {
            for (int x = 0; x < handle->width(); ++x) {
                inked += whole.pixel(x, y) != 0;
                wrong += render(QRegion(x, y, 1, 1)).pixel(x, y) != whole.pixel(x, y);
            }
        }
        EXPECT_GT(inked, 10) << "the glyph is drawn";
        EXPECT_EQ(wrong, 0) << int(handle->kind());
    }
}

} // namespace
} // namespace purrlot
