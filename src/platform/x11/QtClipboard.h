#pragma once

#include "core/system/Clipboard.h"

#include <QString>
#include <memory>

class QMimeData;

namespace purrlot {

// The clipboard through Qt's connection to the X server. Secret text carries the hint that KDE's
// Klipper and other clipboard managers honour, so that it stays out of their history.
class QtClipboard final : public Clipboard {
public:
    // The MIME type of that hint, and its value for text that must not be kept.
    static constexpr char passwordHint[] = "x-kde-passwordManagerHint";

    void setText(const QString& text, bool secret) override;

    // What setText puts on the clipboard.
    static std::unique_ptr<QMimeData> content(const QString& text, bool secret);
};

} // namespace purrlot
