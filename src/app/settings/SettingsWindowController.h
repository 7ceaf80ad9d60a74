#pragma once

#include "core/settings/SettingsPage.h"

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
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
    };

    explicit SettingsWindowController(Context context, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Brings the window to the front, building it the first time, and selects `page` when one
    // is given (else the tab last selected, General at first).
    void show(std::optional<SettingsPage> page = std::nullopt);
    // Titles the window after the selected tab.
    void nameTheWindow();
    // Replaces the context's `syncCats`, for the pages already built too.
    void setSyncCats(std::function<void()> syncCats) { m_syncCats = std::move(syncCats); }

    // None before the first show.
    QWidget* window() const { return m_window.get(); }
    std::optional<SettingsPage> currentPage() const { return m_current; }
    QWidget* page(SettingsPage page) const;
    QAbstractButton* tab(SettingsPage page) const;

private:
    void build();
    void select(SettingsPage page);

    Context m_context;
    std::function<void()> m_syncCats;
    std::unique_ptr<QWidget> m_window;
    QButtonGroup* m_tabs = nullptr;
    std::array<QWidget*, SettingsPages::allCases.size()> m_pages{};
    std::optional<SettingsPage> m_current;
};

// The view of one page.
QWidget* makePage(SettingsPage page, const SettingsWindowController::Context& context);

} // namespace purrlot
