#pragma once

#include "core/system/TerminalPanes.h"

#include <memory>
#include <vector>

namespace purrlot {

// Several terminal multiplexers (tmux, GNU screen) as one: a process's pane is the first one
// of them finds, and a pane is selected by the one that found it.
class MultiplexerPanes final : public TerminalPanes {
public:
    explicit MultiplexerPanes(std::vector<std::unique_ptr<TerminalPanes>> multiplexers);

    std::optional<Pane> paneOf(std::int32_t pid) const override;
    bool select(const Pane& pane) override;

private:
    std::vector<std::unique_ptr<TerminalPanes>> m_multiplexers;
};

} // namespace purrlot
