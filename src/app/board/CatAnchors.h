#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <optional>

namespace purrlot {

class TileView;

// Where each session's tile is on screen, for the cats that come out of their tile and go home
// into it. The board registers a tile whenever it builds or updates it; an entry is replaced,
// never removed, and one whose tile has gone counts as missing. Main thread only.
class CatAnchors {
public:
    void add(const QString& id, TileView* tile);

    // The tile's card in Qt's global logical pixels, when the tile still exists, is in a
    // shown board window and is scrolled into view (its centre within the window).
    std::optional<QRect> screenFrame(const QString& id) const;
    // Why there is no frame, for the log; "fine" when there is one.
    QString whyNot(const QString& id) const;

    qsizetype count() const { return m_tiles.size(); }

private:
    QHash<QString, QPointer<TileView>> m_tiles;
};

} // namespace purrlot
