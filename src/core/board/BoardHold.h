#pragma once

#include "core/board/BoardLayout.h"

#include <QString>
#include <optional>

namespace purrlot {

// When the board keeps still and solid. Under the pointer (on a see-through board) and during
// a rename the tiles hold their places, so that a tile the user aims at does not move away;
// the backdrop turns solid whenever the user works with the board, and stays so a moment
// after a rename so the new name can be read.
class BoardHold {
public:
    static constexpr double leaveDelay = 0.35;   // the pointer counts as gone this much later
    static constexpr double fadeDuration = 0.18; // hover and solidity changes ease out so long
    static constexpr double newNameHold = 3.0;   // solid after a rename ends

    // The pointer is watched only on a see-through board; a solid one reorders under it.
    static bool tracksPointer(double storedTransparency) { return storedTransparency > 0; }

    const std::optional<SlotIds>& held() const { return m_held; }
    bool pointerIsOver() const { return m_pointerIsOver; }
    bool isRenaming() const { return m_renaming; }
    bool showingNewName() const { return m_showingNewName; }

    // The pointer came over the board (after its leave delay when it left): hold the current
    // order, or release it unless a rename is in progress.
    void setPointerOver(bool over, const SlotIds& current);

    // A rename started: hold the order and drop a pending new-name moment. Returns the log line.
    QString startRename(const SlotIds& current);
    // The rename ended: release the order unless the pointer is over the board, and show the
    // new name solid for a while. Returns the log line; the caller then waits `newNameHold`.
    QString endRename();
    // The new-name moment is over. Returns the log line.
    QString newNameShown();

    // The arrangement was edited (hide, show, pin, unpin, a drop): a held board takes it.
    void adopt(const SlotIds& current);

    // The order the board draws now.
    SlotIds order(const SlotIds& current) const;

    // The backdrop's transparency now: solid while the user works with the board, else what
    // the settings say.
    double shownTransparency(double stored, bool isResizing, bool isMoving,
                             bool draggingATile) const;

private:
    std::optional<SlotIds> m_held;
    bool m_pointerIsOver = false;
    bool m_renaming = false;
    bool m_showingNewName = false;
};

} // namespace purrlot
