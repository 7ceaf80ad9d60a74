#pragma once

#include "core/system/TerminalPanes.h"

#include <QByteArray>
#include <QStringList>

namespace purrlot {

// tmux's panes, found from the pane's own environment (TMUX names the server's socket,
// TMUX_PANE the pane) and checked with the server itself: the pane's first process must be the
// process or one of its ancestors, so an inherited variable names nothing. The server is asked
// through its command line, never through a shell, and an answer that takes too long counts as
// none.
class TmuxPanes final : public TerminalPanes {
public:
    explicit TmuxPanes(QString program = QStringLiteral("tmux"));

    std::optional<Pane> paneOf(std::int32_t pid) const override;
    bool select(const Pane& pane) override;

    // The socket path of a TMUX value ("socket,server pid,session"); none when it is not one.
    static std::optional<QString> socketOf(const QByteArray& tmuxVariable);
    // The server's pid in a TMUX value; none when it is not one.
    static std::optional<std::int32_t> serverOf(const QByteArray& tmuxVariable);

private:
    // The server's standard output for one command; none when it fails or does not answer.
    std::optional<QByteArray> ask(const QString& socket, const QStringList& command) const;

    QString m_program;
};

} // namespace purrlot
