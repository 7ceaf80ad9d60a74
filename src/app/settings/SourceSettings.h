#pragma once

#include "core/settings/SourcePage.h"

#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;

namespace purrlot {

class PurrlotModel;
class SettingsWatch;

// The Sources page: a switch per session source and how far back the board looks. Every
// change is stored at once and has the model read everything again.
class SourceSettings : public QWidget {
    Q_OBJECT

public:
    // The model's own sources; a change makes it read again.
    SourceSettings(SettingsWatch& watch, PurrlotModel& model, QWidget* parent = nullptr);
    // `readAgain` runs after every change has been stored.
    SourceSettings(SettingsWatch& watch, std::vector<SourceSwitch> sources,
                   std::function<void()> readAgain, QWidget* parent = nullptr);

private:
    void build();
    void showValues();

    SettingsWatch& m_watch;
    SourcePage m_page;
    std::vector<QCheckBox*> m_switches;
    QComboBox* m_window = nullptr;
};

} // namespace purrlot
