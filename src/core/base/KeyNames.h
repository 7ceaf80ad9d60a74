#pragma once

#include <QString>
#include <QStringView>

namespace purrlot::KeyNames {

// Renders a text that names Mac keys for this desktop: a run of modifier symbols and its key
// ("⇧⌘.") becomes "Ctrl+Shift+." (⌘ Ctrl, ⌥ Alt, ⇧ Shift, ⌃ Super, in that order), and
// "this Mac" reads "this computer". Everything else stays as written.
QString forDesktop(QStringView text);

} // namespace purrlot::KeyNames
