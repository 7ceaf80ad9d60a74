#pragma once

#include "app/cats/CatSprites.h"
#include "core/cats/Cat.h"
#include "core/cats/CatRig.h"
#include "core/cats/CatRigTimeline.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace purrlot {

class CatPictures;

// The rig of one desktop cat: its sprite, shadow, name tag, heart and sleep letters, placed,
// scaled, tilted and faded as layers of a `CatRigTimeline`. Every operation sets the layers'
// model values and adds its animations with their begin time on the monotonic clock; nothing
// is drawn here (`CatRigPainter` paints the timeline at a time). Main thread only.
class CatLayerRig final : public CatRig {
public:
    using Layer = CatRigTimeline::Layer;

    struct Services {
        std::function<double()> now;        // seconds on the monotonic clock
        std::function<bool()> reduceMotion; // read at each size change
        qreal backing = 2;                  // the screens' largest backing scale
        CatPictures* pictures = nullptr;    // the shared pictures when none
    };

    // What the rig shows of a cat, read from it at each refresh.
    struct Look {
        CatCoat coat;
        CustomName name;
        TriageState state = TriageState::blocked;
        CatSize size = CatSize::medium;
        CatFacing facing = CatFacing::right;
        CatPose pose = CatPose::standing;
        bool walking = false;
        double walkPhase = 0;
        std::optional<double> hop;
        double hopHeight = 0;
        bool petted = false;
        bool blinking = false;
        bool goingHome = false;
        double tailAngle = 0;
        int dozePhase = 0;
        double shrink = 1; // near its home or source
    };

    // The shown state: what each step last set, to do nothing when nothing changed.
    struct Shown {
        std::optional<CatSprites::Key> key;
        std::optional<CatFacing> facing;
        // The name tag's title, state and size.
        struct Tag {
            QString title;
            TriageState state;
            CatSize size;
            bool operator==(const Tag&) const = default;
        };
        std::optional<Tag> tag;
        std::optional<int> doze;
        std::optional<CatSize> zzzSize;
        std::optional<bool> petted;
        std::optional<QRectF> heart;
        std::optional<CatSize> heartSize;
        std::optional<CatSize> size;
    };

    // The walk animation keys.
    static const std::array<QString, 7> walkKeys;
    // The rig's bounds scaled about the ground point for each size, and all of them together.
    static QRectF reach(CatSize size);
    static QRectF anySizesReach();

    CatLayerRig(Cat* cat, Services services);

    static Look lookOf(const Cat& cat);
    // Shows a look as `refresh()` shows the cat's.
    void show(const Look& look);

    void refresh() override;
    void appear() override;
    void grow(double scale) override;
    void cheer() override;
    void disappear() override;
    void attach(CatField& field) override;
    void moveTo(QPointF spot) override;
    void settle(QPointF spot) override;
    void play(const WalkPlan& plan, WalkPlan::Range range, QPointF origin, double elapsed) override;
    QRectF nameTagFrame() const override;
    std::optional<CatSize> shownSize() const override { return m_shown.size; }
    bool contains(QPointF point, bool tag) const override;
    bool isGone() const override;

    const CatRigTimeline& timeline() const { return m_timeline; }
    // The picture a layer's contents number names; null for none.
    QImage image(int contents) const;
    bool hasImage(int contents) const
    {
        return contents >= 0 && contents < static_cast<int>(m_images.size()) &&
               !m_images[static_cast<size_t>(contents)].isNull();
    }
    // The rows of that picture that have drawn pixels, with two clear rows round them kept, so
    // that smooth scaling reads there what it reads over the whole picture; empty for none.
    // Painting only these rows paints the same pixels for less.
    QRect drawnPart(int contents) const;
    double now() const { return m_services.now(); }
    const Shown& shown() const { return m_shown; }
    const QImage& picture() const { return m_picture; }
    const QImage& walkPicture() const { return m_walkPicture; }
    CatField* field() const { return m_field; }
    qreal backing() const { return m_services.backing; }

    // The ground shadow's transform and opacity for a pose, a coat size factor and a lift.
    static std::pair<CatAffine, double> groundLook(CatPose pose, double size, double lift);
    // The top of the head in the sizer's coordinates.
    static QPointF headTop(const Look& look, double lift);
    // The box transform of a cat on the ground (`air` none) or in the air.
    static CatAffine boxTransform(double size, CatFacing facing, double bob,
                                  std::optional<double> air, double squash);

private:
    CatPictures& pictures() const;
    // The image's contents number; a slot no layer, animation or `taken` names is reused.
    int keep(const QImage& image, const std::vector<int>& taken = {});
    void setFrame(Layer layer, QPointF origin, QSizeF size);
    void fade(Layer layer, CatRigTimeline::Property property, const CatRigTimeline::Value& to,
              double duration);
    QPointF snapped(QPointF origin, CatSize size) const;
    // Whatever changed on the timeline shows without waiting for the herd's next tick.
    void askForFrame() const;

    void sizeStep(const Look& look, double t);
    void spriteStep(const Look& look, bool airborne);
    void facingStep(const Look& look);
    void tagStep(const Look& look);
    void heartStep(const Look& look, double lift);
    void zzzStep(const Look& look);

    QPointer<Cat> m_cat;
    Services m_services;
    CatRigTimeline m_timeline;
    Shown m_shown;
    QImage m_picture;
    QImage m_walkPicture;
    std::vector<QImage> m_images; // by contents number
    // drawnPart by contents number, with the cache key of the picture it was found for.
    mutable std::vector<std::pair<qint64, QRect>> m_drawnParts;
    // The drawn rows of the pictures seen lately, by the pictures' cache keys: a key names
    // pixels that never change.
    static constexpr size_t drawnKept = 64;
    mutable std::unordered_map<qint64, QRect> m_drawnByKey;
    CatField* m_field = nullptr;
};

} // namespace purrlot
