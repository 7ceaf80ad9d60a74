#include "app/board/ResizeHandles.h"

#include "app/board/ResizeHandle.h"

#include <QWidget>
#include <cmath>

namespace purrlot {

ResizeHandles::ResizeHandles(PurrlotWindowController& controller, QWidget* board)
    : QObject(board),
      m_edge(new ResizeHandle(PurrlotWindowController::Handle::columns, controller, board)),
      m_corner(new ResizeHandle(PurrlotWindowController::Handle::scale, controller, board))
{
    place(board->size());
    m_edge->show();
    m_corner->show();
}

void ResizeHandles::place(const QSize& board)
{
    const int strip = int(edgeStrip);
    const int grab = int(edgeGrabHeight);
    m_edge->setGeometry(board.width() - strip, int(std::lround((board.height() - grab) / 2.0)),
                        strip, grab);
    const int corner = int(cornerStrip);
    m_corner->setGeometry(board.width() - corner, board.height() - corner, corner, corner);
    m_edge->raise();
    m_corner->raise();
}

} // namespace purrlot
