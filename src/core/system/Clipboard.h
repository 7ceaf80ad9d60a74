#pragma once

#include <QString>

namespace purrlot {

// The desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with plain text. `secret` asks clipboard managers not
    // to keep it in their history or hand it to other machines.
    virtual void setText(const QString& text, bool secret) = 0;
};

} // namespace purrlot
