/*
 * Asks the given multiplexers in their order and stops at the first that answers, so their order
 * decides when two could claim a process. The pointers are used unchecked and must not be null; an
 * empty list finds and selects nothing.
 */
#include "platform/linux/MultiplexerPanes.h"

namespace purrlot {

MultiplexerPanes::MultiplexerPanes(std::vector<std::unique_ptr<TerminalPanes>> multiplexers)
    : m_multiplexers(std::move(multiplexers))
{
}

std::optional<TerminalPanes::Pane> MultiplexerPanes::paneOf(std::int32_t pid) const
{
    for (const std::unique_ptr<TerminalPanes>& multiplexer : m_multiplexers) {
        if (std::optional<Pane> pane = multiplexer->paneOf(pid))
            return pane;
    }
    return std::nullopt;
}

bool MultiplexerPanes::select(const Pane& pane)
{
    // Each refuses a pane of another multiplexer.
    for (const std::unique_ptr<TerminalPanes>& multiplexer : m_multiplexers) {
        if (multiplexer->select(pane))
            return true;
    }
    return false;
}

} // namespace purrlot
