#include "app/board/CatAnchors.h"

#include "app/board/TileView.h"

namespace purrlot {

void CatAnchors::add(const QString& id, TileView* tile)
{
    m_tiles.insert(id, tile);
}

std::optional<QRect> CatAnchors::screenFrame(const QString& id) const
{
    if (whyNot(id) != QLatin1String("fine"))
        return std::nullopt;
    // The card is drawn in the board's coordinates.
    const QWidget* board = m_tiles.value(id)->parentWidget();
    const QRectF card = m_tiles.value(id)->cardRect();
    return QRect(board->mapToGlobal(card.topLeft().toPoint()), card.size().toSize());
}

QString CatAnchors::whyNot(const QString& id) const
{
    const TileView* tile = m_tiles.value(id);
    if (!tile)
        return QStringLiteral("no tile registered (%1 are)").arg(m_tiles.size());
    const QWidget* board = tile->parentWidget();
    const QWidget* window = tile->window();
    if (!board || !window || window == tile)
        return QStringLiteral("tile not in a window");
    if (!window->isVisible() || window->isMinimized() || !tile->isShown())
        return QStringLiteral("board window not visible");
    // On a board cut to the screen the grid scrolls: a tile out of sight is no way out.
    const QPointF centre = tile->cardRect().center();
    if (!window->rect().contains(board->mapTo(window, centre.toPoint())))
        return QStringLiteral("tile scrolled out of view");
    return QStringLiteral("fine");
}

} // namespace purrlot
