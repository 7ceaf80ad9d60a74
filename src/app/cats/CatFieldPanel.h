#pragma once

#include "app/cats/CatRigPainter.h"
#include "core/cats/CatClickAction.h"
#include "core/cats/CatField.h"
#include "core/cats/CatRigTimeline.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace purrlot {

class Cat;
class CatFieldWindows;
class CatLayerRig;

// The cat window of one screen: a frameless, never focused window above every other, which
// the window manager leaves alone, covering the screen and painting the rigs of the cats on
// it. Where a compositing manager runs it is translucent; otherwise its shape is cut to the
// cats' pixels. It takes the mouse only while made clickable, and then only over its cats.
//
// Its points are y up from its bottom left corner. Main thread only.
class CatFieldPanel final : public QWidget, public CatField {
    Q_OBJECT

public:
    // `screen` in Qt's global coordinates; `origin` its bottom left in screen points.
    CatFieldPanel(CatFieldWindows& fields, QRect screen, QPointF origin);
    ~CatFieldPanel() override;

    QPointF origin() const override { return m_origin; }
    // How the window shows a fade: blended where it is translucent, else by its shape.
    CatRigPainter::Fades fades() const
    {
        return m_translucent ? CatRigPainter::Fades::blended : CatRigPainter::Fades::screenDoor;
    }
    QRect screenRect() const { return m_screen; }

    // The frontmost cat under a point of the window (name tag counting), not one walking home.
    Cat* cat(QPointF at) const;
    // Takes the mouse over its cats' reach, or only over the drawn pixels of its seated cats;
    // the shape follows the cats either way. The seated cats' pixels take the mouse before the
    // program has heard of the pointer at all: the first click on a cat is the cat's, however
    // the pointer came there and whatever the clock does.
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }
    // The parts of the window that take the mouse now, in Qt's window coordinates.
    const std::vector<QRect>& inputShape() const { return m_shape; }
    void showCursor(std::optional<CatClickAction> action);
    // Paints again what moved since the last frame, and keeps painting while a rig animates.
    void frame();
    // A frame once the work under way is done, unless the frames run anyway: a rig changed
    // between the herd's ticks (a blink that ends, a swish's next step) shows at once, and the
    // changes a tick makes wait for the tick's own frame instead of each painting one.
    void requestFrame();
    // The herd's clock ticked: a frame now, and while the frames run the next a whole interval
    // later.
    void frameInStep();
    // Whether the window's own frames run: something on it moves between the herd's ticks.
    bool framesRunning() const { return m_frames.isActive(); }
    // Whether a frame was asked for and is yet to come.
    bool frameRequested() const { return m_requested.isActive(); }
    // The cat's menu; its actions find the cat by its id when chosen.
    QMenu* menuFor(const Cat& cat, QWidget* parent = nullptr);
    // The cats on this window, first attached first.
    std::vector<Cat*> catsHere() const;
    // The pixels of an image whose alpha is at least half, as the window's shape cuts them,
    // placed with the image's top left corner at `at`; only those in `area` when given.
    static QRegion shapeOf(const QImage& image, QPoint at, QRect area = {});
    // The shapes together, as adding them up as regions would give them.
    static QRegion joined(const std::vector<QRegion>& shapes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    QPointF toPoints(QPointF widget) const;
    std::vector<QRect> reach() const;
    // The pixels of the seated cats that are surely on a cat, as the window's shape cuts them.
    std::vector<QRect> seatedPixels() const;
    // While not clickable: the input shape follows the seated cats.
    void followSeatedCats(const std::vector<Cat*>& here, bool reshaped);
    void applyInputShape(std::vector<QRect> shape);
    Cat* catById(const QString& id) const;
    void openMenu(Cat& cat, QPoint global);
    void updateMask();
    // Puts what `region` shows now into the pixels the display keeps for the window.
    void putPixels(const QRegion& region, const std::vector<Cat*>& here);

    CatFieldWindows& m_fields;
    QRect m_screen;
    QPointF m_origin;
    bool m_translucent = false;
    // The display keeps the window's pixels: frames put what changed, and no expose comes.
    bool m_keptPixels = false;
    bool m_clickable = false;
    std::vector<QRect> m_shape;
    mutable std::vector<QPointer<Cat>> m_order;
    // What each cat's rig showed at the last frame: where, and its pictures and opacities.
    struct Shown {
        QRect rect;
        std::array<QRect, 6> layers; // CatRigPainter::shownRects
        std::array<double, 12> look{};
        bool operator==(const Shown&) const = default;
    };
    // All that painting a cat's picture reads, layer by layer: equal keys paint the same
    // pixels. A layer's picture number alone would not do, as the rig gives a free number to
    // the next picture it makes.
    struct PaintKey {
        struct Layer {
            qint64 image = 0; // the picture's cache key; 0 for a layer that paints nothing
            QRectF bounds;
            std::array<double, 6> toWindow{};
            double opacity = 0;
            bool operator==(const Layer&) const = default;
        };
        QRect rect;
        qreal ratio = 0;
        int height = 0;
        std::array<Layer, 6> layers{};
        bool operator==(const PaintKey&) const = default;
    };
    PaintKey keyOf(const CatLayerRig& rig, const CatRigTimeline::Shown& shown, QRect rect,
                   qreal ratio) const;
    // A picture painted earlier, with what it was painted from.
    struct Kept {
        PaintKey key;
        QImage image;
        QRegion shape;
    };
    // Each cat as the window shows it, painted once whenever what it shows changes: the
    // window's paints and its shape read this instead of painting the rig again.
    struct Picture {
        Shown shown;
        PaintKey key;  // what `image` was painted from
        QImage image;  // shown.rect's size, transparent round the cat
        // The painter on `image` while the cat walks and its picture is painted at every
        // frame: beginning a painter costs about as much as painting a cat. Ended before
        // `image` is replaced, shared with a kept picture or painted by another painter.
        std::unique_ptr<QPainter> painter;
        QRegion shape; // its drawn pixels in the window, when the window is shaped
        // `shape` less the heart and the sleep letters, once asked for.
        mutable std::optional<QRegion> onCat;
        // The rig and the window as they were at the last frame, when nothing on the rig was
        // moving then; none otherwise.
        struct Source {
            const CatLayerRig* rig = nullptr;
            std::uint64_t revision = 0;
            int height = 0;
            qreal ratio = 0;
            bool operator==(const Source&) const = default;
        };
        Source stillAt;
        // While the cat stays seated, the pictures it showed lately, the latest last: a seated
        // cat goes back to the same few looks (eyes open after a blink, a swish's end, the
        // sleep letters' round), and each would otherwise be painted again every time.
        std::vector<Kept> kept;
    };
    // Takes the kept picture painted from `key` as the one shown, keeping the one it replaces;
    // false when none was.
    bool takeKept(Picture& picture, const PaintKey& key);
    // Keeps the picture shown before another is painted over it; a picture to paint on that
    // is free again, or a null one.
    QImage keepShown(Picture& picture, bool shared);
    void forgetKept(Picture& picture);
    // At `ratio`, the window's device pixel ratio; `walking` keeps the picture's painter for
    // the next frame.
    void paintPicture(Picture& picture, const CatLayerRig& rig, const CatRigTimeline::Shown& shown,
                      qreal ratio, bool walking);
    // The pictures of the cats on this window, in the order they are painted.
    std::vector<const Picture*> shownPictures() const { return shownPictures(catsHere()); }
    // The same for the cats on this window, as `catsHere` gives them.
    std::vector<const Picture*> shownPictures(const std::vector<Cat*>& here) const;
    // Paints those of `shown` that meet `rect`, strip by strip.
    static void paintPictures(QPainter& painter, QRect rect,
                              const std::vector<const Picture*>& shown);
    // Paints again the rows of a picture that only some layers changed in; where it painted.
    QRect paintPart(Picture& picture, const CatLayerRig& rig, double t, QRect part);
    static QRegion simplified(std::vector<QRect> rects);
    std::map<const Cat*, Picture> m_pictures;
    // The bytes of the kept pictures of all cats here.
    qsizetype m_keptBytes = 0;
    // The cats whose pixels took the mouse at the last frame.
    std::vector<const Cat*> m_seated;
    QTimer m_frames;
    QTimer m_requested;
};

} // namespace purrlot
