#pragma once

#include "core/board/HiddenMenuRules.h"
#include "core/session/Session.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace purrlot {

class Clock;
class PurrlotModel;
class SettingsWatch;

// The "Hidden" submenu: the hidden tiles that would show on the board now, each of which it
// brings back, a count of the hidden entries that would not, and Unhide All. Rebuilt from the
// model each time it opens. The View menu, the board menu and the status item each own one.
class HiddenMenu : public QObject {
    Q_OBJECT

public:
    // What the user answered when asked before Unhide All.
    struct Answer {
        bool unhide = false;
        bool dontAskAgain = false;
    };
    // Asks the user; the program shows a modal alert, tests answer at once.
    using Ask = std::function<Answer(const HiddenMenuRules::Notice&)>;

    HiddenMenu(PurrlotModel& model, SettingsWatch& settings, const Clock& clock,
               QObject* parent = nullptr);
    ~HiddenMenu() override;

    // To be set as the submenu of an owning menu's "Hidden" item.
    QMenu* menu() const { return m_menu; }
    void setAsk(Ask ask) { m_ask = std::move(ask); }

    // Titles and enables an owning menu's "Hidden" item; the owners call it as they open.
    static void update(QAction* item, const PurrlotModel& model);

    // Rebuilds the submenu (as it opens).
    void rebuild();
    // The subtitle of a group's item: its source, how long ago it worked, and whether its
    // whole project is hidden.
    QString detail(const std::vector<Session>& group) const;

    // A group listed by the last rebuild comes back; an index outside the list does nothing.
    void showOne(int tag);
    // Everything comes back, after asking when some of it will stay off the board.
    void unhideAll();

    const std::vector<std::vector<Session>>& tiles() const { return m_tiles; }

private:
    Answer askWithAlert(const HiddenMenuRules::Notice& notice) const;

    PurrlotModel& m_model;
    SettingsWatch& m_settings;
    const Clock& m_clock;
    QMenu* m_menu;
    std::vector<std::vector<Session>> m_tiles;
    Ask m_ask;
};

} // namespace purrlot
