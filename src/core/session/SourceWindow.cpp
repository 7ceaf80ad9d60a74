/*
 * Maps each look-back window to its length in seconds, its setting and its texts. The number of
 * seconds is what gets stored, and reading turns it back into a case through the same mapping that
 * writing uses.
 */
#include "core/session/SourceWindow.h"

#include "core/base/Settings.h"

namespace purrlot::SourceWindows {

double rawValue(SourceWindow window)
{
    switch (window) {
    case SourceWindow::day:
        return 86400;
    case SourceWindow::threeDays:
        return 259200;
    case SourceWindow::week:
        return 604800;
    case SourceWindow::everything:
        break;
    }
    return 0;
}

// Compares exactly and does not round to the nearest window: 259200 gives threeDays, 259201 gives
// nothing.
std::optional<SourceWindow> fromRawValue(double seconds)
{
    for (SourceWindow window : allCases) {
        if (rawValue(window) == seconds)
            return window;
    }
    return std::nullopt;
}

namespace {

std::optional<SourceWindow> readWindow(const QVariant& stored)
{
    if (!Settings::isNumber(stored))
        return std::nullopt;
    return fromRawValue(stored.toDouble());
}

QVariant storeWindow(const SourceWindow& window)
{
    return rawValue(window);
}

const Setting<SourceWindow> setting{key, SourceWindow::day, readWindow, storeWindow};

} // namespace

SourceWindow current(const Settings& settings)
{
    return settings.get(setting);
}

void set(SourceWindow window, Settings& settings)
{
    settings.set(setting, window);
}

Date cutoff(SourceWindow window, Date now)
{
    // Has to come before the subtraction: the raw value 0 would put the cutoff at now itself, the
    // opposite of no limit.
    if (window == SourceWindow::everything)
        return Date::distantPast();
    return now - rawValue(window);
}

QString label(SourceWindow window)
{
    switch (window) {
    case SourceWindow::day:
        return QStringLiteral("24 hours");
    case SourceWindow::threeDays:
        return QStringLiteral("3 days");
    case SourceWindow::week:
        return QStringLiteral("A week");
    case SourceWindow::everything:
        break;
    }
    return QStringLiteral("No limit");
}

QString caseName(SourceWindow window)
{
    switch (window) {
    case SourceWindow::day:
        return QStringLiteral("day");
    case SourceWindow::threeDays:
        return QStringLiteral("threeDays");
    case SourceWindow::week:
        return QStringLiteral("week");
    case SourceWindow::everything:
        break;
    }
    return QStringLiteral("everything");
}

} // namespace purrlot::SourceWindows
