/*
 * Gives each settings page its tab label, symbol name and position. In both text switches the last
 * page leaves by break and takes the final return, so a value outside the enum would read as
 * Advanced too. The position is found by searching the shared list of cases, so it follows that
 * list's order.
 */
#include "core/settings/SettingsPage.h"

namespace purrlot {

namespace SettingsPages {

QString label(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return QStringLiteral("General");
    case SettingsPage::appearance:
        return QStringLiteral("Appearance");
    case SettingsPage::alerts:
        return QStringLiteral("Alerts");
    case SettingsPage::sources:
        return QStringLiteral("Sources");
    case SettingsPage::advanced:
        break;
    }
    return QStringLiteral("Advanced");
}

QString symbol(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return QStringLiteral("gearshape");
    case SettingsPage::appearance:
        return QStringLiteral("paintbrush");
    case SettingsPage::alerts:
        return QStringLiteral("bell");
    case SettingsPage::sources:
        return QStringLiteral("square.stack.3d.up");
    case SettingsPage::advanced:
        break;
    }
    return QStringLiteral("slider.horizontal.3");
}

int index(SettingsPage page)
{
    for (std::size_t i = 0; i < allCases.size(); ++i) {
        if (allCases[i] == page)
            return int(i);
    }
    // Reached only by a value that the list of cases does not hold.
    return -1;
}

} // namespace SettingsPages

} // namespace purrlot
