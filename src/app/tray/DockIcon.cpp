/*
 * Redraws the taskbar icon when the signature of the slot states changes, and hands it to
 * `m_apply`. `update` keeps the states, from which `image` draws the large picture on demand.
 */
#include "app/tray/DockIcon.h"

#include "app/tray/BoardImages.h"
#include "core/board/BoardSignature.h"

#include <QApplication>
#include <QPixmap>

namespace purrlot {

DockIcon::DockIcon(Apply apply) : m_apply(std::move(apply))
{
    if (!m_apply)
        m_apply = [](const QIcon& icon) { QApplication::setWindowIcon(icon); };
}

bool DockIcon::update(const std::vector<std::optional<TrackedSession>>& slots)
{
    const SlotStates states = BoardSignature::states(slots);
    const QString signature = BoardSignature::ofStates(states);
    // Starting from an empty signature leaves the program's own icon until a first slot exists.
    if (signature == m_lastSignature)
        return false;
    m_lastSignature = signature;
    m_states = states;
    // Drops the large picture of the old states; `image` draws the new one when asked.
    m_image = QImage();
    ++m_redraws;
    QIcon icon;
    for (const int side : sentSizes)
        icon.addPixmap(QPixmap::fromImage(BoardIcon::render(states, side, columns, rows)));
    m_apply(icon);
    return true;
}

const QImage& DockIcon::image() const
{
    // The redraw count tells a dropped picture from one that never existed, which stays null.
    if (m_image.isNull() && m_redraws > 0)
        m_image = BoardIcon::render(m_states, size, columns, rows);
    return m_image;
}

} // namespace purrlot
