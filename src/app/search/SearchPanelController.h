#pragma once

#include "app/search/SearchKeyViews.h"
#include "app/search/SearchPanel.h"
#include "core/search/SearchModel.h"
#include "core/system/AccessibilityDisplay.h"
#include "core/system/KeyboardFocus.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QVariantAnimation;

namespace purrlot {

class Clock;
class KeyboardLayout;
class Scheduler;
class ScheduledTask;

// Owns the search panel and its model: shows it under the pointer with a short fade, hides
// it with another, turns Ctrl keys typed in it into panel commands, and hides it when it stops
// being the active window. The model (and its session index) is made with the controller, the
// panel ahead of time (`prepare`) or at the first showing; once shown, neither is ever thrown
// away. When the panel closes by Escape or the search key, the window that had the keyboard
// before it gets it back. Main thread only.
class SearchPanelController : public QObject {
    Q_OBJECT

public:
    struct Context {
        SearchModel::Collaborators model;
        // The search view's clock, and the fades' timers.
        const Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        // None: Qt's own activation, and no going back to the window before.
        KeyboardFocus* keyboard = nullptr;
        // What the keys write without Shift; none: Qt's key of the event alone.
        const KeyboardLayout* layout = nullptr;
        // The desktop's requests for less motion (read at each opening) and more contrast
        // (followed while the panel is open); none: neither is ever asked for.
        AccessibilityDisplay* display = nullptr;
        // Whether a compositing manager runs (asked once, when the panel is made).
        std::function<bool()> translucent;
        std::function<void()> beep;
        // The panel's frame for the next showing; default: under the pointer on its screen.
        std::function<std::optional<QRectF>()> place;
    };

    enum class State { notMade, hidden, visible, closing };

    static constexpr double fadeIn = 0.12;
    static constexpr double fadeOut = 0.1;
    static constexpr double appearScale = 0.98;

    explicit SearchPanelController(Context context, QObject* parent = nullptr);
    ~SearchPanelController() override;

    // Makes the panel, its controls and its window without showing them, so that the first
    // showing only fills and maps it. Does nothing once the panel is made.
    void prepare();
    // Opens the panel, or gives the keyboard back to its field when it is open already.
    void show();
    // Hides the panel: fading out, or at once when a follow-up is given, which then runs.
    void close(std::function<void()> then = {});
    // The search key: closes a panel on show, brings back one fading out, opens it otherwise.
    void toggle();

    State state() const;
    SearchModel& model() { return *m_model; }
    SearchKeyViews& keyViews() { return m_keyViews; }
    SearchPanel* panel() const { return m_panel; }
    // Whether the opening's growth is under way.
    bool isAppearing() const;

    // The panel's place under the pointer: on the screen that holds it, else the primary one.
    static std::optional<QRectF> placeUnderPointer();

Q_SIGNALS:
    // The panel's first paint after a showing: it is on screen.
    void painted();

private:
    void makePanel();
    // The filter buttons' borders follow the desktop's contrast setting.
    void showContrast();
    void place();
    void activate();
    void resigned();
    void finishClose();
    // To the window that had the keyboard before the panel.
    void giveFocusBack(KeyboardFocus::Window previous);
    bool keyEquivalent(QKeyEvent* event, bool act);
    void cancel();

    Context m_c;
    std::unique_ptr<SearchModel> m_model;
    SearchKeyViews m_keyViews;
    QPointer<SearchPanel> m_panel;
    // Whether the panel has ever been shown: one made ahead of time is made again at its first
    // showing if a compositing manager came or went meanwhile.
    bool m_shown = false;
    bool m_closing = false;
    int m_closeGeneration = 0;
    std::unique_ptr<ScheduledTask> m_fadeOutDone;
    QVariantAnimation* m_fade = nullptr;
    QVariantAnimation* m_appear = nullptr;
    // The window that had the keyboard when the panel opened, and whether the close under way
    // gives it back.
    std::optional<KeyboardFocus::Window> m_previous;
    bool m_givesFocusBack = false;
    // Waits for the panel's own menu to close before deciding whether it lost the keyboard.
    QTimer m_popupWait;
    std::unique_ptr<AccessibilityDisplay::Subscription> m_displayWatch;
};

} // namespace purrlot
