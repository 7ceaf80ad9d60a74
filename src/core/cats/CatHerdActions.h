#pragma once

#include "core/cats/CatClickModifier.h"

#include <QString>
#include <vector>

namespace purrlot {

class Cat;

// What the cat windows ask of the herd: the cats that are out and what a click or a cat's menu
// does with them. The herd implements it. Main thread only.
class CatHerdActions {
public:
    virtual ~CatHerdActions() = default;

    // The cats that are out, walking home ones included, in the herd's order.
    virtual std::vector<Cat*> catsOut() const = 0;
    // The cats home whose fade into their tile still shows, oldest first.
    virtual std::vector<Cat*> catsFading() const { return {}; }
    // A click on a cat with a modifier held: the action the settings give that modifier.
    virtual void click(Cat& cat, CatClickModifier modifier) = 0;
    // Keeps the session's cat at home for that many minutes.
    virtual void snooze(const QString& id, int minutes) = 0;
    virtual void sendAllHome() = 0;
    // The pointer moved, anywhere on the desktop.
    virtual void pointerMoved() = 0;
};

} // namespace purrlot
