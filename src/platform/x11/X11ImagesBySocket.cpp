/*
 * The constructor records whether it set the variable itself, and only then does the first
 * connected() take it away again.
 */
#include "platform/x11/X11ImagesBySocket.h"

#include <QByteArray>
#include <QtGlobal>
#include <utility>

namespace purrlot {

X11ImagesBySocket::X11ImagesBySocket()
{
    if (qEnvironmentVariableIsSet(variable))
        return;
    m_ours = qputenv(variable, QByteArray("1"));
}

void X11ImagesBySocket::connected()
{
    if (std::exchange(m_ours, false))
        qunsetenv(variable);
}

} // namespace purrlot
