#pragma once

#include "core/base/EnumStrings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// The pages of the settings window, in tab order.
enum class SettingsPage { general, appearance, alerts, sources, advanced };

QString toString(SettingsPage page);
template <> std::optional<SettingsPage> fromString<SettingsPage>(QStringView text);

namespace SettingsPages {

inline constexpr std::array<SettingsPage, 5> allCases = {
    SettingsPage::general, SettingsPage::appearance, SettingsPage::alerts, SettingsPage::sources,
    SettingsPage::advanced};

// The tab's label, which is also the window's title while the tab is selected.
QString label(SettingsPage page);
// The name of the tab's symbol ("gearshape", ...); the window draws a look-alike.
QString symbol(SettingsPage page);
// The page's place among the tabs.
int index(SettingsPage page);

} // namespace SettingsPages

} // namespace purrlot
