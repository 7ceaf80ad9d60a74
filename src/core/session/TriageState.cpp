#include "core/session/TriageState.h"

namespace purrlot {

} // namespace purrlot
