/*
 * Freezes the order of the slots while the pointer is over the board or a rename runs, and decides
 * when the board is drawn solid. Either one takes the snapshot if there is none, and it is dropped
 * once both have ended. After a rename the board stays solid until newNameShown() is called, even
 * though the order may already be free.
 */
#include "core/board/BoardHold.h"

#include "core/board/BoardGrid.h"

namespace purrlot {

void BoardHold::setPointerOver(bool over, const SlotIds& current)
{
    m_pointerIsOver = over;
    if (over) {
        // A snapshot taken by a rename is kept, so the order doesn't jump when the pointer
        // arrives.
        if (!m_held)
            m_held = current;
    } else if (!m_renaming) {
        m_held.reset();
    }
}

QString BoardHold::startRename(const SlotIds& current)
{
    m_renaming = true;
    if (!m_held)
        m_held = current;
    m_showingNewName = false;
    return QStringLiteral("rename started: board held solid");
}

QString BoardHold::endRename()
{
    m_renaming = false;
    if (!m_pointerIsOver)
        m_held.reset();
    m_showingNewName = true;
    return QStringLiteral("rename ended: board held solid for ") +
           BoardGrid::formatNumber(newNameHold) + QStringLiteral(" seconds");
}

QString BoardHold::newNameShown()
{
    m_showingNewName = false;
    return QStringLiteral("rename hold over: board back to ") +
           (m_pointerIsOver ? QStringLiteral("solid, pointer over it")
                            : QStringLiteral("see-through"));
}

void BoardHold::adopt(const SlotIds& current)
{
    // Replaces a running hold's snapshot but never starts a hold.
    if (m_held)
        m_held = current;
}

SlotIds BoardHold::order(const SlotIds& current) const
{
    return m_held ? BoardOrder::heldOrder(*m_held, current) : current;
}

double BoardHold::shownTransparency(double stored, bool isResizing, bool isMoving,
                                    bool draggingATile) const
{
    if (m_pointerIsOver || isResizing || isMoving || draggingATile || m_renaming ||
        m_showingNewName)
        return 0;
    return stored;
}

} // namespace purrlot
