#pragma once

#include "core/board/BounceTimeline.h"
#include "core/board/BreathingFill.h"
#include "core/board/TileAway.h"
#include "core/board/TileLayout.h"
#include "core/board/TileRename.h"
#include "core/board/TileTexts.h"
#include "core/marks/Nicknames.h"
#include "core/session/TrackedSession.h"

#include <QImage>
#include <QPointF>
#include <QRegion>
#include <QWidget>
#include <optional>
#include <span>

class QLineEdit;
class QPainter;

namespace purrlot {

class AnimationClock;
class TileStage;

// One session on the board: a rounded card in its state's colours with its mark, name, age and
// host, breathing while the session works and hopping when it newly wants the user. The board
// places it and feeds it; the tile paints what the tile rules compute and moves only itself.
// It takes no mouse input: the board owns every gesture.
class TileView : public QWidget {
    Q_OBJECT

public:
    // Room round the card for the highlight glow, the drag lift and its shadow.
    static constexpr int margin = 16;

    struct Inputs {
        TrackedSession item;
        double scale = 1;
        double transparency = 0;
        bool bouncing = false;
        qint64 bounceCount = 3;
        CustomName name;
        bool showsTag = false;
        bool isPinned = false;
        bool isHighlighted = false;
        QSizeF dragOffset{0, 0};
        bool isRenaming = false;
        // Its session's cat is out on the desktop: the tile fades away until the cat is home.
        bool catOut = false;
    };

    TileView(AnimationClock& clock, const Inputs& inputs, const TileEnvironment& environment,
             QWidget* parent = nullptr);
    ~TileView() override;

    const Inputs& inputs() const { return m_inputs; }
    // New inputs from the board. A rise of `bouncing` starts the hops; an acknowledgement, or
    // the session no longer waiting, ends them. Repaints only when something it shows changed.
    void setInputs(const Inputs& inputs);
    // How many inputs were taken that could change what the tile shows or does.
    int changes() const { return m_changes; }
    void setEnvironment(const TileEnvironment& environment);

    // Where the board puts the card's top-left corner (in the board's coordinates), before
    // the tile's own drag and hop offsets. `gliding`: a frame of a glide, with more to come;
    // the last frame places the tile without it.
    void placeAt(const QPointF& cardTopLeft, bool gliding = false);
    QPointF placedAt() const { return m_placedAt; }
    // The card as drawn now, in the board's coordinates.
    QRectF cardRect() const;

    // Where the hop has the tile now (negative is up).
    double bounceOffset() const { return m_bounceOffset; }
    bool isHopping() const { return m_hops.has_value(); }
    // How the tile shows while its cat is out: faded and shrunk about its centre, and deaf to
    // the pointer from the moment the cat goes out until it is home.
    double awayOpacity() const;
    double awayScale() const;
    bool takesPointer() const { return !m_inputs.catOut; }

    // The tile as the rules lay it out now.
    const TileLayout& layout() const;

    // Paints one tile's card with its top-left corner at the painter's origin; `motionTime`
    // is the time since the tile's breath and dots started.
    static void paintCard(QPainter& painter, const TileLayout& layout, const TileTexts& texts,
                          TriageState state, double motionTime, const BreathingFill& breath);

    // The card in three layers: what stands still under the moving parts (shadow, glow,
    // background, texts and a still mark), what moves (the stripe and the typing dots), and
    // what lies over both (the pin mark and the border).
    enum class Layer { still, moving, over };
    // Where the state mark is drawn in the card; none when the layout shows no mark.
    static std::optional<QRectF> markFrameOf(const TileLayout& layout);
    static void paintLayer(QPainter& painter, Layer layer, const TileLayout& layout,
                           const TileTexts& texts, TriageState state, double motionTime,
                           const BreathingFill& breath);

    // Painted by the board from now on, as one of the stage's tiles; the widget stays hidden
    // except while it renames, when its fields need a widget to lie on.
    void setStage(TileStage* stage);
    bool isOnStage(const TileStage& stage) const { return m_stage == &stage && isHidden(); }
    // Shown to the user: as a widget of its own, or painted by the board's stage.
    bool isShown() const
    {
        return isVisible() || (m_stage && parentWidget() && parentWidget()->isVisible());
    }
    // Paints the tile where `region` (in the tile's coordinates) needs it.
    void paintTile(QPainter& painter, const QRegion& region);
    // Whether the tile shows as paintParts paints it: whole, at one pixel a point. `ratio` is
    // the device pixel ratio of the board's window, which the tile, a widget in it, shares.
    bool paintsInParts(qreal ratio) const;
    // Paints the tile in `parts` (apart, in the tile's coordinates) through a painter whose
    // origin is the board's and which may have no clip (see PixelPainter): nothing is drawn
    // outside them. Only where paintsInParts.
    void paintParts(QPainter& pixels, std::span<const QRect> parts);

    // The rename editor: its two fields while the board renames this tile.
    QLineEdit* titleField() const { return m_titleField; }
    QLineEdit* subtitleField() const { return m_subtitleField; }
    const TileRename& rename() const { return m_rename; }

Q_SIGNALS:
    // The card moved on the board (a hop, a new place).
    void moved();
    // The rename ended (committed, cancelled or abandoned): the board stops renaming it.
    void renameEnded();
    // A rename was committed with this name (both lines as typed).
    void renamed(const CustomName& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct FrameLook;
    FrameLook frameLook(qreal ratio);
    void paintShown(QPainter& painter, const QRegion& region);
    void paintParts(QPainter& painter, const QPoint& at, std::span<const QRect> parts,
                    const FrameLook& look);
    static void paintScaledMark(QPainter& painter, const FrameLook& look, const QPointF& card);
    void bounce();
    void settle();
    void advance(double now);
    void updateClock();
    void updateClock(const TileLayout& shown);
    void reposition();
    void reposition(const TileLayout& shown);
    void repaintAll();
    // Repaints the whole tile, whose texts alone changed.
    void repaintTexts();
    // `rect` of the tile needs painting again: by the widget, or by the stage.
    void needsPaint(const QRect& rect);
    void startRename();
    void endRename();
    void commitRename();
    void cancelRename();
    void focusMoved();
    void placeFields();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool dotsShow(const TileLayout& shown) const;
    // The stripe's opacity and the dots' looks at `time`, in the steps a frame must show; a
    // frame that would look the same paints nothing, and each part repaints on its own.
    qint64 stripeLook(double time) const;
    static qint64 dotsLook(double time);
    QRect stripeRect(const TileLayout& shown) const;
    // Hopping or gliding: the images follow the card by whole pixels.
    bool moving() const;
    // Where the typing dots paint, in the tile, under the layout shown now.
    QRect markRect() const;
    QRect markRect(const TileLayout& shown, const QPoint& at, bool isMoving) const;

    AnimationClock& m_clock;
    Inputs m_inputs;
    int m_changes = 0;
    TileEnvironment m_environment;
    TileTexts m_texts;
    BreathingFill m_breath;
    double m_motionStart = 0;
    // The stripe's and the dots' looks as last asked to be painted, in coarse steps.
    qint64 m_shownStripe = -1;
    qint64 m_shownDots = -1;
    mutable std::optional<TileLayout> m_shownLayout;
    mutable double m_shownLayoutOffset = 0;
    mutable quint64 m_layoutsMade = 0; // counts the layouts made, to tell them apart
    // The dots' rect as last worked out, and what it was worked out from: every frame of the
    // dots asks for it, and it changes only with the layout or the card's place.
    struct MarkBox {
        quint64 layout = 0;
        QPointF placedAt;
        QRect tile; // the widget's geometry
        bool moving = false;
        QRect rect;
    };
    mutable std::optional<MarkBox> m_markBox;
    QPointF m_placedAt;
    bool m_gliding = false;
    double m_bounceOffset = 0;
    std::optional<BounceTimeline> m_hops;
    TileAway m_away;
    double m_awayShown = 0; // how far away the tile was at the last frame that repainted it
    double m_hopsStart = 0;
    QImage m_still;
    QImage m_over;
    QImage m_stripe; // the stripe alone at full strength
    // Where each image holds a pixel, in the tile's coordinates when drawn at its origin: a
    // frame blends an image only there.
    QRect m_stillInk;
    QRect m_overInk;
    QRect m_stripeInk;
    // Where the over image holds pixels, exactly: its border leaves the card's inside empty,
    // where the dots are; kept only where an image pixel is a device pixel.
    QRegion m_overInkRegion;
    bool m_stillDirty = true;
    bool m_textsDirty = false; // the still image's texts alone are out of date
    QPointF m_stillAt;         // where the card lay in the images
    TileStage* m_stage = nullptr;
    TileRename m_rename;
    QLineEdit* m_titleField = nullptr;
    QLineEdit* m_subtitleField = nullptr;
};

} // namespace purrlot
