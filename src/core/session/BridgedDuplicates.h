#pragma once

#include "core/session/Session.h"

#include <vector>

namespace purrlot {

// Merges the copies that two sources report of one piece of work: the Claude app's records of
// the Claude Code sessions it hosts, then Cowork tasks and the session that does their work.
// Every other session passes unchanged; the order is kept.
std::vector<Session> withoutBridgedDuplicates(const std::vector<Session>& sessions);

} // namespace purrlot
