#pragma once

// What the launcher (bin/purrlot, the file a user starts) and the program it hands over to
// agree on. Loading the program's libraries takes tens of milliseconds before any code of ours
// runs, and a quit signal in that time would end it by the default action. The launcher, a
// static executable with nothing to load, holds the quit signals back from its first
// instruction; the mask survives its exec of the program, and QuitSignals lets them through
// once its handlers are set, so a quit that came meanwhile takes the path of any other.
// Libc only: the launcher links nothing else.
#include <csignal>

namespace purrlot::Launcher {

// The signals that end the program through its Quit: SIGHUP too, the terminal it was started
// from closing, unless it was started to ignore that (nohup).
inline constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The program, from the launcher's folder: bin/ once installed, the build folder's src/app/
// before (src/app/CMakeLists.txt puts both there).
inline constexpr char programFromLauncher[] = "../libexec/purrlot/purrlot";

// The launcher's own file name in its folder.
inline constexpr char launcherName[] = "purrlot";

} // namespace purrlot::Launcher
