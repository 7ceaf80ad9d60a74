#pragma once

#include "core/base/Date.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

class Settings;

// How far back the sources look for sessions. The raw value is the length in seconds;
// `everything` is 0, never an infinity.
enum class SourceWindow { day, threeDays, week, everything };

namespace SourceWindows {

inline constexpr std::array<SourceWindow, 4> allCases = {
    SourceWindow::day, SourceWindow::threeDays, SourceWindow::week, SourceWindow::everything};

inline const QString key = QStringLiteral("sourceWindow");

double rawValue(SourceWindow window);
std::optional<SourceWindow> fromRawValue(double seconds);

// The stored window; a missing, non-numeric or unknown value reads as a day.
SourceWindow current(const Settings& settings);
void set(SourceWindow window, Settings& settings);

// The earliest moment a session may have been active and still be shown.
Date cutoff(SourceWindow window, Date now);

QString label(SourceWindow window);
// The case's own name ("day", "threeDays", "week", "everything"), as logs and reports quote it.
QString caseName(SourceWindow window);

} // namespace SourceWindows

} // namespace purrlot
