#pragma once

#include "core/cats/CatFields.h"
#include "core/cats/CatRig.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace purrlot::test {

// A rig that draws nothing and records what the cat asked of it, one line a call, in order.
class FakeCatRig final : public CatRig {
public:
    struct Play {
        WalkPlan::Range range;
        QPointF origin;
        double elapsed = 0;
        const CatField* field = nullptr; // the window it was on
    };

    QStringList calls;
    std::vector<Play> plays;
    std::vector<const CatField*> attached;
    std::optional<QPointF> position; // the layer's, in its window
    QRectF tag{16, -4, 80, 18};
    std::optional<CatSize> shown;
    QRectF hits; // where `contains` answers true, with or without the tag

    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }

    void refresh() override { calls << QStringLiteral("refresh"); }
    void appear() override { calls << QStringLiteral("appear"); }
    void grow(double scale) override { calls << QStringLiteral("grow %1").arg(scale); }
    void cheer() override { calls << QStringLiteral("cheer"); }
    void disappear() override { calls << QStringLiteral("disappear"); }
    void attach(CatField& field) override
    {
        calls << QStringLiteral("attach");
        attached.push_back(&field);
    }
    void moveTo(QPointF spot) override
    {
        calls << QStringLiteral("moveTo");
        position = spot;
    }
    void settle(QPointF spot) override
    {
        calls << QStringLiteral("settle");
        position = spot;
    }
    void play(const WalkPlan&, WalkPlan::Range range, QPointF origin, double elapsed) override
    {
        calls << QStringLiteral("play");
        plays.push_back({range, origin, elapsed, attached.empty() ? nullptr : attached.back()});
    }
    QRectF nameTagFrame() const override { return tag; }
    std::optional<CatSize> shownSize() const override { return shown; }
    bool contains(QPointF point, bool) const override { return hits.contains(point); }
};

// One cat window per screen rectangle (screen points, y up), the first screen that holds a
// point being its window.
class FakeCatFields final : public CatFields {
public:
    class Field final : public CatField {
    public:
        explicit Field(QRectF frame) : frame(frame) {}
        QPointF origin() const override { return frame.topLeft(); }
        QRectF frame;
    };

    FakeCatFields() = default;
    explicit FakeCatFields(const std::vector<QRectF>& screens)
    {
        for (const QRectF& screen : screens)
            fields.push_back(std::make_shared<Field>(screen));
    }

    std::shared_ptr<CatField> field(QPointF at) const override
    {
        for (const auto& field : fields) {
            if (field->frame.contains(at))
                return field;
        }
        return nullptr;
    }
    void updateClicks(QPointF pointer) override { clicksAt.push_back(pointer); }
    void closeAll() override { ++closeAlls; }
    bool reportsPointerMoves() const override { return reportsMoves; }

    std::vector<std::shared_ptr<Field>> fields;
    std::vector<QPointF> clicksAt;
    int closeAlls = 0;
    bool reportsMoves = false;
};

} // namespace purrlot::test
