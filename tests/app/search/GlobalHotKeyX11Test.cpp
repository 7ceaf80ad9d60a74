#include "app/search/GlobalHotKey.h"
#include "core/base/PurrlotLog.h"
#include "platform/x11/X11HotKeyGrab.h"
#include "support/TempHome.h"
#include "support/XDesktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

// The search key taken on the test's X server, pressed with xdotool, and refused when another
// client holds it first.
namespace purrlot {
namespace {

// Another program on the same display that holds Ctrl+Alt+Super+F.
struct OtherClient {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    OtherClient() = default;
    ~OtherClient() { xcb_disconnect(connection); }

    bool grab(std::uint8_t keycode)
    {
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, root,
                                             XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4,
                                             keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
};

TEST(GlobalHotKeyOnX, PressingTheKeyReachesTheProgramAndUnregisteringLetsItGo)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    GlobalHotKey key(std::make_unique<X11HotKeyGrab>());
    QSignalSpy pressed(&key, &GlobalHotKey::pressed);
    key.registerKey();
    EXPECT_TRUE(key.isRegistered());
    EXPECT_FALSE(key.isTaken());

    // With Num Lock on too: the variants are taken with the key.
    for (const char* keys : {"ctrl+alt+super+f", "Num_Lock ctrl+alt+super+f Num_Lock"}) {
        const int before = int(pressed.count());
        test::run(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("xdotool key %1").arg(QLatin1String(keys))});
        EXPECT_TRUE(test::pumpUntil([&] { return pressed.count() > before; }, 5000)) << keys;
    }

    // Given back, another client can take it.
    key.unregisterKey();
    EXPECT_FALSE(key.isRegistered());
    OtherClient other;
    const std::uint8_t f = X11HotKeyGrab::keycodeOfF();
    ASSERT_NE(f, 0);
    EXPECT_TRUE(other.grab(f));
}

TEST(GlobalHotKeyOnX, HeldElsewhereItIsTakenAndTheLogSaysSo)
{
    test::TempHome home;
    PurrlotLog::testing::setFolder(home.path());
    QFile marker(home.path() + QStringLiteral("/purrlot.debug"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    OtherClient other;
    const std::uint8_t f = X11HotKeyGrab::keycodeOfF();
    ASSERT_NE(f, 0);
    ASSERT_TRUE(other.grab(f));

    GlobalHotKey key(std::make_unique<X11HotKeyGrab>());
    QSignalSpy taken(&key, &GlobalHotKey::takenChanged);
    key.registerKey();
    EXPECT_TRUE(key.isTaken());
    EXPECT_FALSE(key.isRegistered());
    EXPECT_EQ(taken.count(), 1);
    QFile log(home.path() + QStringLiteral("/purrlot.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // X's BadAccess.
    EXPECT_TRUE(log.readAll().contains("search: hotkey not registered (10)"));

    // Once the other program lets go, a new registration succeeds and clears the flag.
    xcb_disconnect(other.connection);
    other.connection = xcb_connect(nullptr, nullptr);
    key.registerKey();
    EXPECT_TRUE(key.isRegistered());
    EXPECT_FALSE(key.isTaken());
    key.unregisterKey();
    PurrlotLog::testing::setFolder(QString());
}

// The key is the F key's place on the keyboard, whatever the layout writes there: a layout
// without Latin letters from the start, then layouts switched while the key is held.
class GlobalHotKeyLayouts : public ::testing::Test {
protected:
    static void layout(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral("setxkbmap"), arguments);
        ASSERT_TRUE(tool.waitForFinished(5000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    // The press of the key at F's place, named as the active layout writes it, so that
    // xdotool sends that key's own code.
    static bool press(GlobalHotKey& key, QSignalSpy& pressed, const char* symbol)
    {
        // The new map reaches the program before the press does.
        test::pumpFor(300);
        const int before = int(pressed.count());
        test::run(QStringLiteral("xdotool"),
                  {QStringLiteral("key"),
                   QStringLiteral("ctrl+alt+super+%1").arg(QLatin1String(symbol))});
        return key.isRegistered() &&
               test::pumpUntil([&] { return pressed.count() > before; }, 3000);
    }
    void TearDown() override { layout({QStringLiteral("us")}); }
};

TEST_F(GlobalHotKeyLayouts, TheKeyAtFsPlaceWorksOnEveryLayout)
{
    layout({QStringLiteral("ru")});
    GlobalHotKey key(std::make_unique<X11HotKeyGrab>());
    QSignalSpy pressed(&key, &GlobalHotKey::pressed);
    key.registerKey();
    EXPECT_TRUE(key.isRegistered());
    EXPECT_FALSE(key.isTaken());
    // Russian writes а at F's place.
    EXPECT_TRUE(press(key, pressed, "Cyrillic_a"));

    // Latin letters added while the program runs: the same key still opens the panel.
    layout({QStringLiteral("us,ru")});
    EXPECT_TRUE(press(key, pressed, "f"));

    // Dvorak writes u at F's place and f elsewhere; the place counts, not the letter.
    layout({QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")});
    EXPECT_TRUE(press(key, pressed, "u"));
    const int before = int(pressed.count());
    test::run(QStringLiteral("xdotool"),
              {QStringLiteral("key"), QStringLiteral("ctrl+alt+super+f")});
    test::pumpFor(300);
    EXPECT_EQ(pressed.count(), before);

    layout({QStringLiteral("us")});
    EXPECT_TRUE(press(key, pressed, "f"));
    key.unregisterKey();
}

} // namespace
} // namespace purrlot
