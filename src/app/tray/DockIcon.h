#pragma once

#include "core/board/BoardSignature.h"
#include "core/session/TrackedSession.h"

#include <QIcon>
#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace purrlot {

// The program's taskbar icon as a live miniature of the board: the first six slots' states as
// cells on a 3 × 2 plate. It is drawn again only when one of those six states changes, so
// a quiet board costs nothing; a board that is empty at start keeps the program's own icon.
class DockIcon {
public:
    // The drawing's own size, at which `image()` shows it.
    static constexpr double size = 512;
    static constexpr int columns = 3;
    static constexpr int rows = 2;
    // The sizes the window system gets, each drawn at its size: every window of the program
    // is sent the whole set, and the full drawing would be a megabyte per window.
    static constexpr std::array<int, 5> sentSizes = {16, 32, 48, 64, 128};

    using Apply = std::function<void(const QIcon&)>;

    // By default the icon becomes the application's window icon, which every window of the
    // program (the board's taskbar entry among them) shows.
    explicit DockIcon(Apply apply = {});

    // `slots` is the board's whole arrangement; an empty slot is no value. True when the icon
    // was drawn and set.
    bool update(const std::vector<std::optional<TrackedSession>>& slots);

    const QString& lastSignature() const { return m_lastSignature; }
    // The last icon at the drawing's own size (drawn when first asked for); null before the
    // first.
    const QImage& image() const;
    int redraws() const { return m_redraws; }

private:
    Apply m_apply;
    QString m_lastSignature;
    SlotStates m_states;
    mutable QImage m_image;
    int m_redraws = 0;
};

} // namespace purrlot
