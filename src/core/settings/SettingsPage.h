#pragma once

#include "core/base/EnumStrings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// The pages of the settings window, in tab order.
enum class SettingsPage { general, appearance, alerts, sources, advanced };

template <>
inline constexpr auto rawStrings<SettingsPage> =
    std::to_array<RawString<SettingsPage>>({{SettingsPage::general, u"general"},
                                            {SettingsPage::appearance, u"appearance"},
                                            {SettingsPage::alerts, u"alerts"},
                                            {SettingsPage::sources, u"sources"},
                                            {SettingsPage::advanced, u"advanced"}});

namespace SettingsPages {

inline constexpr auto allCases = casesOf<SettingsPage>();

// The tab's label, which is also the window's title while the tab is selected.
QString label(SettingsPage page);
// The name of the tab's symbol ("gearshape", ...); the window draws a look-alike.
QString symbol(SettingsPage page);
// The page's place among the tabs.
int index(SettingsPage page);

} // namespace SettingsPages

} // namespace purrlot
