#pragma once

#include <QString>

// The program's file as the user starts it. The process runs the program under libexec/, which
// the launcher handed over to (Launcher.h); what starts the program again (the login entry)
// names the launcher, which a user starts and which alone holds back an early quit.
namespace purrlot::ProgramFile {

// The launcher this process was started through: the one whose folder the process was
// executed from, and only when the program at the launcher's place for it is this very file.
// Without one (the program started directly, or by a path that proves nothing), this
// process's own file.
QString started();

} // namespace purrlot::ProgramFile
