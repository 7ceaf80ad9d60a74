#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace purrlot {

// Terminal multiplexers (tmux, GNU screen): a process in one of their panes descends from the
// multiplexer's server, not from a terminal, and is shown by whichever terminals have a client
// attached to the pane's session. Asks the multiplexer; never changes what runs in a pane.
// Panes are looked for on the thread that looks for a session's window, and selected from the
// main thread.
class TerminalPanes {
public:
    struct Pane {
        QString multiplexer; // "tmux", "screen"
        QString server; // where the multiplexer is reached (tmux: its socket; screen: its session)
        QString id;     // the multiplexer's name for the pane, e.g. "%3"; screen's window number
        // The client process that shows the pane's session, the most recently active one when
        // several are attached; none when no client is attached.
        std::optional<std::int32_t> client;
        // The multiplexer's server process, where known: one started from a terminal may stay
        // below it (screen), so the terminal that started it is not the one that shows the pane.
        std::optional<std::int32_t> serverProcess;
        bool operator==(const Pane&) const = default;
    };

    virtual ~TerminalPanes() = default;

    // The pane the process runs in; none when it runs in none, or the multiplexer does not
    // answer.
    virtual std::optional<Pane> paneOf(std::int32_t pid) const = 0;
    // Makes the pane the current one of its window, and its window the current one of its
    // session, so that the attached clients show it. False when the multiplexer refused.
    virtual bool select(const Pane& pane) = 0;
};

} // namespace purrlot
