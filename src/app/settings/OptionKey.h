#pragma once

#include "core/settings/OptionKeyState.h"

#include <functional>

namespace purrlot {

// The option key (Alt) as this program sees it: read from the keyboard when made, then
// followed through the key events that reach this program. Alt pressed while another program
// has the keyboard changes nothing until a key event reaches us.
class OptionKey : public OptionKeyState {
    Q_OBJECT

public:
    using ModifierQuery = std::function<Qt::KeyboardModifiers()>;

    // `query` reads the modifiers down right now; the keyboard's when empty.
    explicit OptionKey(const ModifierQuery& query = {}, QObject* parent = nullptr);
    ~OptionKey() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace purrlot
