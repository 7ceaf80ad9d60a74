/*
 * Builds and opens the right-click menus of the board. A click on a tile gets a menu made afresh
 * from that tile's session, and a click elsewhere gets the shared board menu if one was set. The
 * tile menu turns the model's items into actions that hold only the session's two ids, so a choice
 * acts on the session as it is then, or does nothing if it has gone. The nag toggle is built
 * apart, because it has a state to show.
 */
#include "app/board/PurrlotWindow.h"
#include "app/board/TileView.h"
#include "app/cats/CatNags.h"
#include "core/board/TileMenu.h"
#include "core/model/PurrlotModel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <functional>

namespace purrlot {

QAction* PurrlotWindow::makeNagToggle(const Session& session, QObject* parent) const
{
    if (!m_nags)
        return nullptr;
    auto* toggle = new QAction(QStringLiteral("Doz Ava"), parent);
    toggle->setCheckable(true);
    // Set before the connection below, so that showing the current state does not write it back
    // through setNags().
    toggle->setChecked(m_nags->nags(session));
    CatNags* nags = m_nags;
    connect(toggle, &QAction::toggled, toggle,
            [nags, session](bool on) { nags->setNags(on, session); });
    return toggle;
}

void PurrlotWindow::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(event->pos());
    event->accept();
}

void PurrlotWindow::setBoardMenu(QMenu* menu)
{
    // Null is allowed: a click beside the tiles then opens nothing.
    m_boardMenu = menu;
}

void PurrlotWindow::showContextMenu(const QPoint& point)
{
    const QPoint global = mapToGlobal(point);
    if (const TileView* view = tileAt(point)) {
        const Session& session = view->inputs().item.session;
        QMenu* menu = tileMenu(session, drawnSlot(session.id), this);
        // popup() returns at once, so the menu has to outlive this call; it deletes itself on
        // closing, and its actions go with it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(global);
        return;
    }
    if (m_boardMenu)
        m_boardMenu->popup(global);
}

QMenu* PurrlotWindow::tileMenu(const Session& shown, qint64 slot, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QString providerID = shown.providerID;
    const QString id = shown.id;
    // Each action finds its session again when chosen: the board may have changed meanwhile.
    auto act = [this, providerID, id](const std::function<void(const Session&)>& work) {
        return [this, providerID, id, work] {
            if (const std::optional<Session> session = currentSession(providerID, id))
                work(*session);
        };
    };
    using TileMenu::Action;
    for (const TileMenu::Item& item :
         TileMenu::items(shown, m_model.nicknames(), m_model.pins(), m_model.highlights())) {
        if (!item.action) {
            menu->addSeparator();
            continue;
        }
        std::function<void(const Session&)> work;
        switch (*item.action) {
        case Action::rename:
            work = [this](const Session& s) { startRename(s.id); };
            break;
        case Action::useOriginalName:
            work = [this](const Session& s) { m_model.rename(s, std::nullopt); };
            break;
        case Action::unpin:
            work = [this](const Session& s) { m_model.unpin(s); };
            break;
        case Action::pinHere:
            // The slot is the one drawn when the menu was built: opened on slot 4, it pins to 4
            // even if the tile has moved since.
            work = [this, slot](const Session& s) { m_model.pin(s, slot); };
            break;
        case Action::removeHighlight:
            work = [this](const Session& s) { m_model.removeHighlight(s); };
            break;
        case Action::highlight:
            work = [this](const Session& s) { m_model.highlight(s); };
            break;
        case Action::revealWindow:
            work = [this](const Session& s) { m_model.open(s); };
            break;
        case Action::nagToggle:
            if (QAction* toggle = makeNagToggle(shown, menu))
                menu->addAction(toggle);
            // Goes on to the next item, past the shared code below: the toggle has its own
            // connection and leaves `work` empty.
            continue;
        case Action::hide:
            work = [this](const Session& s) { m_model.hide(s); };
            break;
        case Action::hideProject:
            work = [this](const Session& s) { m_model.hideProject(s); };
            break;
        }
        QAction* action = menu->addAction(item.text);
        connect(action, &QAction::triggered, this, act(work));
    }
    return menu;
}
} // namespace purrlot
