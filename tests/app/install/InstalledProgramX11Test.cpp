// The installed program on a real X server: "Open at login" follows it out of the build folder.
#include "Installed.h"
#include "platform/xdg/XdgLoginItem.h"
#include "support/ProgramOnX.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

using InstalledProgramOnX = test::ProgramOnX;

// Switched on while the program ran from its build folder, the login entry starts the
// installed program once that has run: a cleaned or moved build no longer breaks it.
TEST_F(InstalledProgramOnX, TheLoginEntryMovesToTheInstalledProgram)
{
    const QString prefix = m_home.path() + QStringLiteral("/.local");
    test::Installed run(m_home);
    ASSERT_TRUE(run.install(prefix)) << run.output.toStdString();
    const QString installed = prefix + QStringLiteral("/bin/purrlot");

    XdgLoginItem fromBuild(m_home.paths().configHome, QStringLiteral(PURRLOT_BINARY));
    ASSERT_EQ(fromBuild.set(true), std::nullopt);
    bool ok = false;
    ASSERT_EQ(m_home.read(fromBuild.entryPath(), &ok),
              XdgLoginItem::entry(QStringLiteral(PURRLOT_BINARY)));

    m_program.setProcessEnvironment(test::programEnvironment(m_home));
    m_program.start(installed, {});
    ASSERT_TRUE(m_program.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([] { return !test::boardWindow().isEmpty(); }))
        << "no board window";
    EXPECT_TRUE(test::waitUntil([&] {
        return m_home.read(fromBuild.entryPath()) == XdgLoginItem::entry(installed);
    })) << m_home.read(fromBuild.entryPath()).toStdString();
    test::stop(m_program);

    // The build folder's program leaves the installed one's entry as it is.
    startProgram();
    test::stop(m_program);
    EXPECT_EQ(m_home.read(fromBuild.entryPath()), XdgLoginItem::entry(installed));

    // Uninstalled, the program could no longer start at login: its entry goes with it.
    EXPECT_TRUE(run.uninstall(prefix)) << run.output.toStdString();
    EXPECT_FALSE(m_home.exists(fromBuild.entryPath()));
    EXPECT_TRUE(run.output.contains(fromBuild.entryPath())) << run.output.toStdString();
}

} // namespace
} // namespace purrlot
