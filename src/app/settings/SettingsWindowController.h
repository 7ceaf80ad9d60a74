#pragma once

#include "core/settings/SettingsPage.h"

#include <QObject>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QScrollArea;
class QWidget;

namespace purrlot {

class GlobalHotKey;
class LoginItem;
class PurrlotModel;
class SettingsWatch;

// The settings window: one small window with a row of tabs, one page per tab. Built on first
// use and kept for the life of the program: closing it only hides it, and it comes back on
// the tab it was left on.
class SettingsWindowController : public QObject {
    Q_OBJECT

public:
    // What the pages work with. Anything missing only leaves its page's hook out.
    struct Context {
        SettingsWatch& settings;
        PurrlotModel* model = nullptr;
        GlobalHotKey* hotKey = nullptr;
        LoginItem* loginItem = nullptr;
        // Tells the cat herd to look at its settings again.
        std::function<void()> syncCats;
        // Whether the program may raise other programs' windows (the Advanced page).
        std::function<bool()> canRaiseWindows;
        // Whether the desktop has a tray now (the General page); none: it has.
        std::function<bool()> hasTrayHost;
        // A compositing manager runs: the board's backdrop can be see-through.
        bool composited = true;
        // The build has an update feed (the Advanced page offers test releases only then).
        bool updatesConfigured = false;
    };

    explicit SettingsWindowController(Context context, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Brings the window to the front, building it the first time, and selects `page` when one
    // is given (else the tab last selected, General at first).
    void show(std::optional<SettingsPage> page = std::nullopt);
    // Titles the window after the selected tab.
    void nameTheWindow();
    // A tray host came or went: the General page says what can be chosen.
    void trayHostChanged();
    // Replaces the context's `syncCats`, for the pages already built too.
    void setSyncCats(std::function<void()> syncCats) { m_syncCats = std::move(syncCats); }

    // The work area a page must fit in; the window's screen's when none is set (tests set
    // one).
    void setWorkArea(std::function<QRect()> area) { m_workArea = std::move(area); }

    // None before the first show.
    QWidget* window() const { return m_window.get(); }
    std::optional<SettingsPage> currentPage() const { return m_current; }
    QWidget* page(SettingsPage page) const;
    QAbstractButton* tab(SettingsPage page) const;

protected:
    // A page whose content grew or shrank (a note that came or went, a section shown) is
    // fitted again, and the window with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void select(SettingsPage page);
    // The keyboard on the shown page's first control, in its Tab order.
    void focusFirstControl();
    // Sizes the page's view to the page, or to the screen's work area with a scroll bar where
    // the page is taller.
    void fitPage(QWidget* page);
    // The height the page's content asks for at its width.
    static int contentHeight(QWidget* page);

    Context m_context;
    std::function<void()> m_syncCats;
    std::unique_ptr<QWidget> m_window;
    QButtonGroup* m_tabs = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_bar = nullptr;  // the row of tabs
    QWidget* m_line = nullptr; // under it
    std::function<QRect()> m_workArea;
    std::array<QWidget*, SettingsPages::allCases.size()> m_pages{};
    std::optional<SettingsPage> m_current;
    int m_fittedHeight = -1; // what the page shown last asked for when it was fitted
    bool m_refitQueued = false;
};

// The view of one page.
QWidget* makePage(SettingsPage page, const SettingsWindowController::Context& context);

} // namespace purrlot
