#pragma once

#include "app/board/CatAnchors.h"
#include "app/cats/CatNags.h"
#include "core/base/Date.h"
#include "core/cats/CatHerd.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace purrlot {

class CatFields;
class CatSync;
class DesktopWindows;
class MenuBarItem;
class PointerWatch;
class PowerState;
class PurrlotModel;
class PurrlotWindow;
class Settings;
class SettingsWindowController;
class WallAlarm;

// The program's cat herd over the desktop: the screens and the pointer in the cats' screen
// points, other programs' windows as obstacles, the board's tiles and the tray icon as the
// cats' ways out and home, real rigs, and re-syncs when the board's sessions change. It is also
// what the board and the tray ask whether a tile nags. Main thread only; made once by the
// program, after the model and before the board, the tray and the settings are attached.
class ProgramHerd final : public QObject, public CatNags {
    Q_OBJECT

public:
    struct Parts {
        PurrlotModel& model;
        Settings& settings;
        Clock& clock;
        Scheduler& scheduler;
        WallAlarm& alarm; // the ends of snoozes, on the wall clock
        PointerWatch& pointer;
        DesktopWindows& windows;
        CatFields& fields;
        const PowerState* power = nullptr;
        // Seconds on a monotonic clock, shared by the cats, their rigs and whoever paints the
        // rigs; the steady clock when empty.
        std::function<double()> mediaTime = {};
        // A cat's rig; a CatLayerRig over the shared pictures when empty.
        std::function<std::unique_ptr<CatRig>(Cat&)> makeRig = {};
        OptionalDate launched = {}; // the program's start, for the log
        // Whether a window of ours stands above the cats (the search panel), and so is no
        // obstacle to them; none does when empty.
        std::function<bool(quint64)> aboveCats = {};
    };

    explicit ProgramHerd(Parts parts, QObject* parent = nullptr);
    ~ProgramHerd() override;

    CatHerd& herd() { return *m_herd; }
    // What the cat windows act through.
    CatHerdActions& actions() { return *m_herd; }
    const CatAnchors& anchors() const { return m_anchors; }
    double mediaTime() const { return m_mediaTime(); }

    // The board's tiles become the cats' ways out and home, its tile menus get "Doz Ava", and
    // its reading of reduced motion becomes the cats'.
    void attach(PurrlotWindow& board);
    // The tray icon is the way out and home of a cat whose tile cannot be seen, and its
    // session menus get "Doz Ava".
    void attach(MenuBarItem& tray);
    // A changed cat setting re-syncs the herd.
    void attach(SettingsWindowController& settings);

    // CatNags
    bool nags(const Session& session) const override;
    void setNags(bool on, const Session& session) override;

private:
    std::function<double()> m_mediaTime;
    CatAnchors m_anchors;
    QPointer<PurrlotWindow> m_board;
    QPointer<MenuBarItem> m_tray;
    std::unique_ptr<CatHerd> m_herd;
    std::unique_ptr<CatSync> m_sync;
};

} // namespace purrlot
