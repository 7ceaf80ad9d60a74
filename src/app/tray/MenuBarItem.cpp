#include "app/tray/MenuBarItem.h"

#include "app/board/TilePaint.h"
#include "app/cats/CatNags.h"
#include "app/menus/HiddenMenu.h"
#include "app/tray/BoardImages.h"
#include "core/base/KeyNames.h"
#include "core/board/BoardSignature.h"
#include "core/board/MenuText.h"
#include "core/board/StatePalette.h"
#include "core/board/TileLayout.h"
#include "core/board/TrayIcon.h"
#include "core/board/TileMenu.h"
#include "core/model/PurrlotModel.h"
#include "core/session/SessionLabel.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QSystemTrayIcon>
#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace purrlot {

namespace {

// A 13-point dot in the state's accent, ringed for a highlighted session.
QIcon drawSessionDot(TriageState state, bool highlighted, qreal ratio)
{
    QPixmap pixmap(int(std::ceil(13 * ratio)), int(std::ceil(13 * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted) {
        painter.setPen(QPen(TilePaint::colour(TileLayout::highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(0.75, 0.75, 11.5, 11.5), 3.5, 3.5);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(TilePaint::colour(palette(state).accent));
    painter.drawRoundedRect(QRectF(2, 2, 9, 9), 2, 2);
    return QIcon(pixmap);
}

// A menu taller than the screen scrolls in one column, rather than spreading over the screen
// in several.
class ScrollingMenuStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Which session a menu item acts on: both ids, since two sources may report the same id.
QVariant tagOf(const Session& session)
{
    return QStringList{session.providerID, session.id};
}

} // namespace

MenuBarItem::MenuBarItem(PurrlotModel& model, SettingsWatch& settings, const Clock& clock,
                         Hooks hooks, QObject* parent)
    : QObject(parent), m_model(model), m_hooks(std::move(hooks)),
      m_hidden(new HiddenMenu(model, settings, clock, this)), m_menu(new QMenu),
      m_menuStyle(new ScrollingMenuStyle)
{
    m_menuStyle->setParent(this);
    m_menu->setStyle(m_menuStyle);
    m_menu->installEventFilter(this);
    auto hook = [this](const QString& text, const std::function<void()>& work) {
        QAction* item = m_menu->addAction(text);
        item->setEnabled(bool(work));
        if (work)
            connect(item, &QAction::triggered, this, [work] { work(); });
        return item;
    };
    m_firstSeparator = m_menu->addSeparator();
    hook(QStringLiteral("Show Board"), m_hooks.showBoard);
    hook(QStringLiteral("Find Session…"), m_hooks.findSession);
    m_unhide = m_menu->addAction(QStringLiteral("Hidden"));
    m_unhide->setMenu(m_hidden->menu());
    hook(QStringLiteral("Settings…"), m_hooks.showSettings);
    m_menu->addSeparator();
    // Offered only by a build with an update feed, a site and a feedback address.
    if (m_hooks.checkForUpdates)
        hook(QStringLiteral("Check for Updates…"), m_hooks.checkForUpdates);
    if (m_hooks.openChangelog)
        hook(QStringLiteral("What's New"), m_hooks.openChangelog);
    if (m_hooks.sendFeedback)
        hook(QStringLiteral("Send Feedback…"), m_hooks.sendFeedback);
    if (m_hooks.checkForUpdates || m_hooks.openChangelog || m_hooks.sendFeedback)
        m_menu->addSeparator();
    hook(QStringLiteral("Quit Purrlot"),
         m_hooks.quit ? m_hooks.quit : std::function<void()>([] { QApplication::quit(); }));

    connect(m_menu, &QMenu::aboutToShow, this, &MenuBarItem::menuNeedsUpdate);
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(rebuildDelayMs);
    connect(&m_rebuild, &QTimer::timeout, this, [this] {
        // Not while the user reads it: the rows would move under the pointer.
        if (m_item && !m_menu->isVisible())
            rebuildRows(false);
    });
    for (auto signal : {&PurrlotModel::sessionsChanged, &PurrlotModel::pinsChanged,
                        &PurrlotModel::nicknamesChanged, &PurrlotModel::highlightsChanged,
                        &PurrlotModel::hiddenChanged})
        connect(&m_model, signal, this, &MenuBarItem::scheduleRebuild);
}

MenuBarItem::~MenuBarItem()
{
    delete m_item;
    delete m_menu;
}

void MenuBarItem::apply(Presence presence)
{
    if (Presences::showsMenuBar(presence)) {
        install();
        return;
    }
    // The menu, its rows and the signature serve the next install.
    delete m_item;
    m_item = nullptr;
}

void MenuBarItem::install()
{
    if (m_item)
        return;
    m_item = new QSystemTrayIcon(this);
    m_item->setContextMenu(m_menu);
    m_item->setToolTip(QStringLiteral("Purrlot"));
    // A click shows the menu too: most trays give the context menu to the right button only.
    connect(m_item, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && m_item && !m_menu->isVisible())
                    m_menu->popup(m_item->geometry().isValid() ? m_item->geometry().center()
                                                               : QCursor::pos());
            });
    m_lastSignature.clear();
    update();
    rebuildRows(false);
    m_item->show();
}

bool MenuBarItem::update()
{
    if (!m_item)
        return false;
    const BoardSignature::MenuBar bar = BoardSignature::menuBar(m_model.board());
    const QString signature = bar.signature();
    if (signature == m_lastSignature)
        return false;
    m_lastSignature = signature;
    m_image = TrayIcon::render(bar.states, bar.overflow, bar.waiting, iconSize);
    ++m_redraws;
    // One picture per size a tray shows, each with a count it can show legibly.
    QIcon icon;
    for (int size : TrayIcon::sizes) {
        icon.addPixmap(QPixmap::fromImage(
            size == int(iconSize) ? m_image
                                  : TrayIcon::render(bar.states, bar.overflow, bar.waiting, size)));
    }
    m_item->setIcon(icon);
    return true;
}

void MenuBarItem::scheduleRebuild()
{
    // A menu that pops up as our own window says when it opens and is built then. One the tray
    // host shows through the platform may never say so, and follows the board all along.
    if (m_item && m_menu->platformMenu())
        m_rebuild.start();
}

void MenuBarItem::menuNeedsUpdate()
{
    m_rebuild.stop();
    rebuildRows(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

bool MenuBarItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_menu)
        return QObject::eventFilter(watched, event);
    // A session row carries its actions as a submenu, which a pointer resting on it or the
    // right arrow opens; a click or Return still opens the session, unless Alt was held as
    // the menu opened.
    QAction* chosen = nullptr;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Show) {
        // Only a click made in the menu counts: not the release of the press that opened it.
        m_pressedInMenu = event->type() == QEvent::MouseButtonPress;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && std::exchange(m_pressedInMenu, false))
            chosen = m_menu->actionAt(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            chosen = m_menu->activeAction();
    }
    if (!chosen || m_alternateRows || !chosen->menu() ||
        std::find(m_rows.begin(), m_rows.end(), chosen) == m_rows.end())
        return QObject::eventFilter(watched, event);
    m_menu->hide();
    chosen->trigger();
    return true;
}

void MenuBarItem::rebuildRows(bool alternates)
{
    // The ages tick every second, so most calls find the rows as they are: those are kept.
    struct Shown {
        const TrackedSession* slot;
        QString text;
        bool highlighted;
    };
    const std::vector<std::optional<TrackedSession>> board = m_model.board();
    std::vector<Shown> shown;
    // Which rows there are and how their dots look; the texts apart, since an age that moves
    // on a minute only needs its row's text set.
    QStringList signature{QString::number(m_model.hidden().count())};
    for (const std::optional<TrackedSession>& slot : board) {
        if (!slot)
            continue;
        const Shown row{&*slot, rowText(slot->session, qint64(slot->age)),
                        m_model.highlights().contains(slot->session)};
        signature << slot->session.providerID << slot->session.id << toString(slot->state)
                  << (row.highlighted ? QStringLiteral("1") : QStringLiteral("0"));
        shown.push_back(row);
    }
    m_alternateRows = alternates;
    const bool unchanged = !m_rows.empty() && signature == m_rowSignature;
    m_rowSignature = signature;
    if (unchanged) {
        for (std::size_t i = 0; i < shown.size() && i < m_rows.size(); ++i) {
            if (m_rows[i]->text() != shown[i].text)
                m_rows[i]->setText(shown[i].text);
        }
    } else {
        for (QAction* row : m_rows) {
            m_menu->removeAction(row);
            if (QMenu* actions = row->menu())
                actions->deleteLater();
            row->deleteLater();
        }
        m_rows.clear();
        for (const Shown& row : shown)
            m_rows.push_back(sessionRow(*row.slot, row.text, row.highlighted));
        // Every row opens its actions as a submenu: no key needs holding, and no hint says so.
        if (m_rows.empty()) {
            m_rows.push_back(new QAction(QStringLiteral("No sessions"), m_menu));
            m_rows.back()->setEnabled(false);
        }
        m_menu->insertActions(m_firstSeparator, QList<QAction*>(m_rows.begin(), m_rows.end()));
        // The submenu fills itself as it opens, where the tray says so; some trays never do.
        m_hidden->rebuild();
    }

    HiddenMenu::update(m_unhide, m_model);
    m_unhide->setVisible(!m_model.hidden().keys.isEmpty());
}

QString MenuBarItem::rowText(const Session& session, qint64 age) const
{
    const CustomName name = m_model.displayName(session);
    QStringList details;
    for (const QString& part : {name.subtitle, session.hostBadge(), shortDuration(double(age))}) {
        if (!part.isEmpty())
            details << part;
    }
    return MenuText::withSubtitle(name.title, details.join(QStringLiteral("  ")));
}

QIcon MenuBarItem::sessionDot(TriageState state, bool highlighted)
{
    // The dots come in ten looks: each is drawn once, not for every row each time rows are made.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1;
    const auto key = std::tuple(int(state), highlighted, ratio);
    auto found = m_dots.find(key);
    if (found == m_dots.end())
        found = m_dots.emplace(key, drawSessionDot(state, highlighted, ratio)).first;
    return found->second;
}

QAction* MenuBarItem::sessionRow(const TrackedSession& slot, const QString& text, bool highlighted)
{
    const Session& session = slot.session;
    auto* row = new QAction(text, m_menu);
    row->setIcon(sessionDot(slot.state, highlighted));
    row->setData(tagOf(session));
    // A menu does not own the submenu of its action: it goes with the row.
    QMenu* actions = sessionMenu(session, nullptr);
    row->setMenu(actions);
    connect(row, &QObject::destroyed, actions, &QObject::deleteLater);
    // Menus never trigger a row with a submenu themselves: the click and Return do, through
    // the event filter.
    connect(row, &QAction::triggered, this, [this, row] {
        if (const std::optional<Session> found = sessionOf(row))
            m_model.open(*found);
    });
    return row;
}

QMenu* MenuBarItem::sessionMenu(const Session& session, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // Built as it opens, from the session as it is then (its pins, name and highlight may
    // have changed since the row was made): a long board builds no actions up front.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, session] {
        for (QMenu* old : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            old->deleteLater();
        menu->clear();
        fillSessionMenu(menu, sessionOf(session).value_or(session));
    });
    return menu;
}

QAction* MenuBarItem::sessionAction(QMenu* menu, const QString& text, const Session& session,
                                    std::function<void(const Session&)> work)
{
    QAction* action = menu->addAction(text);
    action->setData(tagOf(session));
    connect(action, &QAction::triggered, this, [this, action, work] {
        if (const std::optional<Session> found = sessionOf(action))
            work(*found);
    });
    return action;
}

void MenuBarItem::fillSessionMenu(QMenu* menu, const Session& session)
{
    // The tile's context menu decides which items a session has; the tray orders them its way.
    const std::vector<TileMenu::Item> tileItems =
        TileMenu::items(session, m_model.nicknames(), m_model.pins(), m_model.highlights());
    auto textOf = [&tileItems](TileMenu::Action action) -> std::optional<QString> {
        for (const TileMenu::Item& item : tileItems) {
            if (item.action == action)
                return item.text;
        }
        return std::nullopt;
    };
    using TileMenu::Action;
    sessionAction(menu, QStringLiteral("Open"), session,
                  [this](const Session& s) { m_model.open(s); });
    if (m_nags && textOf(Action::nagToggle)) {
        QAction* nag =
            sessionAction(menu, *textOf(Action::nagToggle), session, [this](const Session& s) {
                if (m_nags)
                    m_nags->setNags(!m_nags->nags(s), s);
            });
        nag->setCheckable(true);
        nag->setChecked(m_nags->nags(session));
    }
    menu->addSeparator();
    sessionAction(menu, *textOf(Action::rename), session,
                  [this](const Session& s) { RenamePrompt::show(s, m_model, m_renameAsk); });
    if (const auto text = textOf(Action::useOriginalName))
        sessionAction(menu, *text, session,
                      [this](const Session& s) { m_model.rename(s, std::nullopt); });
    if (const auto text = textOf(Action::unpin)) {
        sessionAction(menu, *text, session, [this](const Session& s) { m_model.unpin(s); });
    } else if (const auto here = textOf(Action::pinHere)) {
        const std::vector<std::optional<TrackedSession>> board = m_model.board();
        // Both ids: two sources may report the same session id.
        const auto at = std::find_if(board.begin(), board.end(), [&session](const auto& slot) {
            return slot && slot->session.providerID == session.providerID &&
                   slot->session.id == session.id;
        });
        if (at != board.end()) {
            const qint64 slot = qint64(at - board.begin());
            sessionAction(menu, *here, session,
                          [this, slot](const Session& s) { m_model.pin(s, slot); });
        }
    }
    QMenu* moveTo = moveToMenu(session, menu);
    menu->addMenu(moveTo);
    if (const auto text = textOf(Action::removeHighlight)) {
        sessionAction(menu, *text, session,
                      [this](const Session& s) { m_model.removeHighlight(s); });
    } else {
        sessionAction(menu, *textOf(Action::highlight), session,
                      [this](const Session& s) { m_model.highlight(s); });
    }
    menu->addSeparator();
    sessionAction(menu, *textOf(Action::hide), session,
                  [this](const Session& s) { m_model.hide(s); });
    if (const auto text = textOf(Action::hideProject))
        sessionAction(menu, *text, session, [this](const Session& s) { m_model.hideProject(s); });
}

QMenu* MenuBarItem::moveToMenu(const Session& session, QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Move To"), parent);
    menu->setStyle(m_menuStyle);
    const std::vector<std::optional<TrackedSession>> board = m_model.board();
    const std::size_t rows = std::max<std::size_t>(BoardSignature::shownSlots, board.size());
    const std::optional<qint64> pinned = m_model.pins().slot(session);
    for (std::size_t i = 0; i < rows; ++i) {
        if (i == BoardSignature::shownSlots) {
            menu->addSeparator();
            menu->addAction(KeyNames::forDesktop(u"Not shown in the menu bar"))->setEnabled(false);
        }
        const QString title =
            i < board.size() && board[i]
                ? MenuText::fromUserText(m_model.displayName(board[i]->session).title)
                : QStringLiteral("—");
        const qint64 slot = qint64(i);
        QAction* row =
            sessionAction(menu, QString::number(i + 1) + QStringLiteral("   ") + title, session,
                          [this, slot](const Session& s) { m_model.pin(s, slot); });
        row->setCheckable(true);
        row->setChecked(pinned == slot);
    }
    return menu;
}

std::optional<QRect> MenuBarItem::screenFrame() const
{
    if (whyNoFrame() != QLatin1String("fine"))
        return std::nullopt;
    return m_item->geometry();
}

QString MenuBarItem::whyNoFrame() const
{
    if (!m_item)
        return QStringLiteral("no status item");
    if (!m_item->isVisible())
        return QStringLiteral("its window isn't visible");
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->geometry());
    return whyNoFrame(m_item->geometry(), screens);
}

QString MenuBarItem::whyNoFrame(const QRect& frame, const QList<QRect>& screens)
{
    // Without a tray host to embed it the icon has no place; until the host has moved it, it
    // sits where Qt made it, at the origin, and a cat would come out of the screen's corner.
    if (frame.width() <= 0 || frame.height() <= 0 || frame.topLeft() == QPoint(0, 0))
        return QStringLiteral("button not in a window");
    if (std::none_of(screens.begin(), screens.end(),
                     [&frame](const QRect& screen) { return screen.contains(frame); }))
        return QStringLiteral("frame (%1, %2, %3, %4) isn't on a screen")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    return QStringLiteral("fine");
}

std::optional<Session> MenuBarItem::sessionOf(const QAction* item) const
{
    const QStringList tag = item ? item->data().toStringList() : QStringList();
    if (tag.size() != 2)
        return std::nullopt;
    return sessionOf(tag[0], tag[1]);
}

std::optional<Session> MenuBarItem::sessionOf(const Session& session) const
{
    return sessionOf(session.providerID, session.id);
}

std::optional<Session> MenuBarItem::sessionOf(const QString& providerID, const QString& id) const
{
    for (const TrackedSession& tracked : m_model.sessions()) {
        if (tracked.session.providerID == providerID && tracked.session.id == id)
            return tracked.session;
    }
    return std::nullopt;
}

} // namespace purrlot
