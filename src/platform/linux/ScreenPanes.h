#pragma once

#include "core/system/TerminalPanes.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace purrlot {

// GNU screen's windows, found from the window's own environment (STY names the session as
// "<server pid>.<name>", WINDOW the window's number) and checked against the process table: the
// server must be one of the process's ancestors, so an inherited variable names nothing. The
// server keeps open the terminal of each attached display; the screen process on that terminal
// is the client. The session is asked through screen's command line, never through a shell,
// and an answer that takes too long counts as none.
class ScreenPanes final : public TerminalPanes {
public:
    explicit ScreenPanes(QString program = QStringLiteral("screen"));

    std::optional<Pane> paneOf(std::int32_t pid) const override;
    bool select(const Pane& pane) override;

    // The server's pid in an STY value ("12345.pts-0.host"); none when it is not one.
    static std::optional<std::int32_t> serverOf(const QByteArray& sty);

private:
    QString m_program;
};

} // namespace purrlot
