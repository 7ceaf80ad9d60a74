#pragma once

#include "app/board/RenamePrompt.h"
#include "core/board/Presence.h"
#include "core/session/Session.h"
#include "core/session/TrackedSession.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

class QAction;
class QMenu;
class QStyle;
class QSystemTrayIcon;

namespace purrlot {

class CatNags;
class Clock;
class HiddenMenu;
class PurrlotModel;
class SettingsWatch;

// The tray item: the first six slots' squares and the count of the rest as its icon, and a
// menu that lists every session on the board, one line each (a click or Return opens it; its
// actions are its submenu, reached by pointing at it or the right arrow; with Alt held as the
// menu opens a click opens the actions too), followed by the program's own items. A menu taller
// than the screen scrolls.
class MenuBarItem : public QObject {
    Q_OBJECT

public:
    // The items that belong to other parts of the program. An item whose hook is missing is
    // disabled, except the updates, news and feedback items, which are left out; Quit without
    // a hook quits the application.
    struct Hooks {
        std::function<void()> showBoard;
        std::function<void()> findSession;
        std::function<void()> showSettings;
        std::function<void()> checkForUpdates; // none: the build has no update feed
        std::function<void()> openChangelog;   // none: the build has no web site
        std::function<void()> sendFeedback;    // none: the build has no feedback address
        std::function<void()> quit;
    };

    static constexpr double iconSize = 64;
    // Tray hosts that show the menu themselves and never say when it opens still see the board
    // of a moment ago.
    static constexpr int rebuildDelayMs = 250;

    MenuBarItem(PurrlotModel& model, SettingsWatch& settings, const Clock& clock, Hooks hooks = {},
                QObject* parent = nullptr);
    ~MenuBarItem() override;

    // Installs the tray item for menuBar and both, removes it for window.
    void apply(Presence presence);
    void install();
    bool isInstalled() const { return m_item != nullptr; }
    QSystemTrayIcon* trayIcon() const { return m_item; }
    // The tray icon's place in Qt's global logical pixels, for the cats that come out of it and
    // go home into it: only while the icon is shown by a tray host and lies on a screen.
    std::optional<QRect> screenFrame() const;
    // Why there is no frame, for the log; "fine" when there is one.
    QString whyNoFrame() const;
    // The same for an icon shown at `frame` among those screens. An icon at the very origin
    // has not been placed by its tray host yet (Qt reports 0,0 until the host moves it).
    static QString whyNoFrame(const QRect& frame, const QList<QRect>& screens);

    // Draws the icon again when the squares or the count changed; true when it did.
    bool update();

    // Rebuilds the session rows (as the menu opens) when what they show changed. With
    // `alternates` a click on a row opens its actions instead of the session.
    void menuNeedsUpdate();
    void rebuildRows(bool alternates);
    // Rows waiting to be built while the menu is closed: only for a menu the tray host shows.
    bool rebuildPending() const { return m_rebuild.isActive(); }

    // The session actions' submenu, filled when it first opens.
    QMenu* sessionMenu(const Session& session, QWidget* parent);

    void setCatNags(CatNags* nags) { m_nags = nags; }
    void setRenameAsk(RenamePrompt::Ask ask) { m_renameAsk = std::move(ask); }

    QMenu* menu() const { return m_menu; }
    HiddenMenu& hiddenMenu() const { return *m_hidden; }
    QAction* unhideItem() const { return m_unhide; }
    const std::vector<QAction*>& sessionRows() const { return m_rows; }
    const QString& lastSignature() const { return m_lastSignature; }
    const QImage& image() const { return m_image; }
    int redraws() const { return m_redraws; }

    // The session a menu item was made for, if it is still tracked.
    std::optional<Session> sessionOf(const QAction* item) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<Session> sessionOf(const Session& session) const;
    std::optional<Session> sessionOf(const QString& providerID, const QString& id) const;
    QString rowText(const Session& session, qint64 age) const;
    QAction* sessionRow(const TrackedSession& slot, const QString& text, bool highlighted);
    QIcon sessionDot(TriageState state, bool highlighted);
    void fillSessionMenu(QMenu* menu, const Session& session);
    QMenu* moveToMenu(const Session& session, QWidget* parent);
    QAction* sessionAction(QMenu* menu, const QString& text, const Session& session,
                           std::function<void(const Session&)> work);
    void scheduleRebuild();

    PurrlotModel& m_model;
    Hooks m_hooks;
    QSystemTrayIcon* m_item = nullptr;
    std::vector<QAction*> m_rows;
    QAction* m_unhide = nullptr;
    HiddenMenu* m_hidden;
    QString m_lastSignature;
    QStringList m_rowSignature; // which rows there are and their dots, as of their last build
    std::map<std::tuple<int, bool, qreal>, QIcon> m_dots;
    QMenu* m_menu;
    QStyle* m_menuStyle;
    bool m_alternateRows = false;
    bool m_pressedInMenu = false;
    QAction* m_firstSeparator = nullptr;
    QImage m_image;
    int m_redraws = 0;
    CatNags* m_nags = nullptr;
    RenamePrompt::Ask m_renameAsk;
    QTimer m_rebuild;
};

} // namespace purrlot
