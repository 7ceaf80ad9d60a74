#pragma once

#include "core/base/AppPaths.h"
#include "core/shell/UnsavedAtQuit.h"

#include <functional>

namespace purrlot::QuitQuestion {

// Asks whether to quit all the same; true: quit.
using Ask = std::function<bool(const UnsavedAtQuit::Question&)>;

// A quit from the program's menus: true when it may go ahead, at once while nothing waits to
// be written, else when the user answers "Quit Anyway" (asked with `ask`, or an alert when it
// is empty).
bool mayQuit(const AppPaths& paths, const Ask& ask = {});

// The alert: "Quit Anyway" or "Cancel", Cancel the default, as a changed mind costs nothing.
bool askWithAlert(const UnsavedAtQuit::Question& question);

} // namespace purrlot::QuitQuestion
