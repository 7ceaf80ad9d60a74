#pragma once

#include "core/system/AccessibilityDisplay.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>

namespace purrlot {

// The desktop's settings as an XSETTINGS manager publishes them in its _XSETTINGS_SETTINGS
// property, and what they say about motion and contrast.
namespace XSettingsData {

// Integers as int, strings as QString; colours are skipped. Bytes that end early, or a
// record that makes no sense, end the list: what came before it is kept.
QHash<QString, QVariant> parse(QByteArrayView bytes);

// Animations switched off (Gtk/EnableAnimations 0) ask for less motion; a high-contrast theme
// (Net/ThemeName containing "HighContrast") for more contrast. Missing settings ask for
// neither.
AccessibilityDisplay::Options options(const QHash<QString, QVariant>& settings);

} // namespace XSettingsData

} // namespace purrlot
