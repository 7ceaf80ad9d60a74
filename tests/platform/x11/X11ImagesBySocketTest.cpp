/*
 * Takes one object through construction and connected() for three starting states of an
 * environment variable: unset, "0" and "1". The variable must be readable in between and end as it
 * was found.
 */
#include "platform/x11/X11ImagesBySocket.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <optional>

namespace purrlot {
namespace {

TEST(X11ImagesBySocket, AskedForWhileConnectingAndNeverHandedDown)
{
    struct Case {
        std::optional<QByteArray> before; // the variable as the program found it
        QByteArray whileConnecting;
        std::optional<QByteArray> after;
    };
    const Case cases[] = {
        {std::nullopt, "1", std::nullopt},
        {QByteArray("0"), "0", QByteArray("0")}, // the user's choice stands
        {QByteArray("1"), "1", QByteArray("1")},
    };
    const char* name = X11ImagesBySocket::variable;
    for (const Case& c : cases) {
        if (c.before)
            qputenv(name, *c.before);
        else
            qunsetenv(name);
        X11ImagesBySocket images;
        EXPECT_EQ(qgetenv(name), c.whileConnecting);
        images.connected();
        // Presence is checked apart from the value because qgetenv returns an empty array for an
        // unset variable too.
        EXPECT_EQ(qEnvironmentVariableIsSet(name), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(qgetenv(name), *c.after);
        }
    }
    // The last case ends with "1" set, which would reach later tests in this process.
    qunsetenv(name);
}

} // namespace
} // namespace purrlot
