/*
 * Checks both ways of showing a folder on a private bus, so the desktop's own file manager plays
 * no part. One test puts a scripted object behind the file manager's bus name and inspects the
 * call it gets; the other leaves that name without an owner. The launcher passed in only records
 * what it is given, so no program is started.
 */
#include "platform/linux/DBusFolderReveal.h"

#include "PrivateBus.h"
#include "support/Wait.h"

#include <QUrl>
#include <gtest/gtest.h>

// Showing a folder: the file manager over a bus of the test's own, else xdg-open on the folder
// with the path as one argument of its own.
namespace purrlot {
namespace {

struct Started {
    QString program;
    QStringList arguments;
};

// A folder name a shell would take apart.
const QString folder = QStringLiteral("/home/me/web app; rm -rf $(echo x) 'quoted'");

TEST(DBusFolderReveal, TheFileManagerShowsTheFolderSelected)
{
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection managerSide = bus.connect(QStringLiteral("manager"));
    test::ScriptedObject manager;
    // Filled when the call arrives, so a list that is no longer empty is also the sign the test
    // waits for.
    QList<QVariant> asked;
    manager.answer = [&](const QDBusMessage& call) {
        asked = call.arguments();
        return call.createReply();
    };
    // The object is in place before the name is taken, so a caller that finds the name also finds
    // the object.
    ASSERT_TRUE(managerSide.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                                  &manager));
    ASSERT_TRUE(managerSide.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    std::vector<Started> started;
    DBusFolderReveal reveal(
        [&](const QString& program, const QStringList& arguments) {
            started.push_back({program, arguments});
            return true;
        },
        bus.connect(QStringLiteral("program")));
    reveal.reveal(folder);
    ASSERT_TRUE(test::pumpUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(manager.calls, QStringList{"ShowItems"});
    // The folder travels as a list with one file URL, percent-encoded: the space in "web app"
    // becomes %20.
    EXPECT_EQ(asked.value(0).toStringList(),
              QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
    // Absence needs time to show: a late fallback would be recorded while the events are pumped.
    test::pumpFor(200);
    EXPECT_TRUE(started.empty()) << "the file manager answered, yet xdg-open ran";
}

TEST(DBusFolderReveal, WithoutAFileManagerXdgOpenOpensTheFolder)
{
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    std::vector<Started> started;
    DBusFolderReveal reveal(
        [&](const QString& program, const QStringList& arguments) {
            started.push_back({program, arguments});
            return true;
        },
        bus.connect(QStringLiteral("program")));
    reveal.reveal(folder);
    ASSERT_TRUE(test::pumpUntil([&] { return !started.empty(); }));
    EXPECT_EQ(started.front().program, QStringLiteral("xdg-open"));
    // One element, equal to the raw path: neither split at its spaces nor quoted.
    EXPECT_EQ(started.front().arguments, QStringList{folder});
}

} // namespace
} // namespace purrlot
