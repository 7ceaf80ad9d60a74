#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace purrlot {

// A small drawing for a settings tab, named like the symbol it stands for ("gearshape",
// "paintbrush", "bell", "square.stack.3d.up", "slider.horizontal.3"); an unknown name draws
// nothing.
namespace TabIcon {

inline constexpr int size = 24;

QIcon make(const QString& symbol, const QColor& colour);

} // namespace TabIcon

} // namespace purrlot
