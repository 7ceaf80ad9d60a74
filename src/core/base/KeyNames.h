#pragma once

#include <QString>
#include <QStringView>

namespace purrlot::KeyNames {

// Renders a text that names Mac keys for this desktop: a run of modifier symbols and its key
// ("⇧⌘.") becomes "Ctrl+Shift+." (⌘ Ctrl, ⌥ Alt, ⇧ Shift, ⌃ Super, in that order), and
// the Mac's places take this desktop's names: "this Mac" reads "this computer", the menu bar
// the tray, the Dock the taskbar and macOS the system. Everything else stays as written.
QString forDesktop(QStringView text);

} // namespace purrlot::KeyNames
