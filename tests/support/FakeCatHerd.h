/*
 * Stands in for the herd behind the cat windows. Tests fill the two lists of cats, the windows
 * read them through catsOut and catsFading, and the requests that come back are kept as text to
 * compare.
 */
#pragma once

#include "core/cats/Cat.h"
#include "core/cats/CatClickModifier.h"
#include "core/cats/CatHerdActions.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace purrlot::test {

// A herd of hand-made cats that records what the cat windows asked of it, one line a call.
class FakeCatHerd final : public CatHerdActions {
public:
    std::vector<std::unique_ptr<Cat>> cats;
    std::vector<std::unique_ptr<Cat>> home; // taken in, perhaps still fading
    QStringList asked;

    // The pointers are borrowed: the herd still owns the cats, so they hold only while a cat stays
    // in its list.
    std::vector<Cat*> catsOut() const override
    {
        std::vector<Cat*> out;
        for (const auto& cat : cats)
            out.push_back(cat.get());
        return out;
    }
    std::vector<Cat*> catsFading() const override
    {
        std::vector<Cat*> fading;
        for (const auto& cat : home) {
            // A cat without a rig has nothing left to draw, and one whose rig is gone has finished
            // fading.
            if (cat->rig() && !cat->rig()->isGone())
                fading.push_back(cat.get());
        }
        return fading;
    }
    void click(Cat& cat, CatClickModifier modifier) override
    {
        asked << QStringLiteral("click %1 %2").arg(cat.id(), toString(modifier));
    }
    void snooze(const QString& id, int minutes) override
    {
        asked << QStringLiteral("snooze %1 %2").arg(id).arg(minutes);
    }
    void sendAllHome() override { asked << QStringLiteral("send all home"); }
    // Counted apart, so that pointer moves do not mix with the requests in asked.
    void pointerMoved() override { ++pointerMoves; }

    int pointerMoves = 0;
};

} // namespace purrlot::test
