// The desktop's motion and contrast settings read from an XSETTINGS manager that the test runs
// on the test's X server, and the settings format itself, hostile bytes included.
#include "platform/x11/X11AccessibilityDisplay.h"
#include "platform/x11/XSettingsData.h"

#include "support/Wait.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace purrlot;

namespace {

using Options = AccessibilityDisplay::Options;

// The settings property as a manager writes it, in either byte order.
class Property {
public:
    explicit Property(bool bigEndian = false) : m_big(bigEndian) {}

    // Type 0: the value follows the common header as one 32-bit number.
    Property& integer(const QByteArray& name, qint32 value)
    {
        header(0, name);
        card32(quint32(value));
        ++m_count;
        return *this;
    }
    // Type 1: the length written is that of the text alone, and the padding after it is not
    // counted.
    Property& string(const QByteArray& name, const QByteArray& value)
    {
        header(1, name);
        card32(quint32(value.size()));
        padded(value);
        ++m_count;
        return *this;
    }
    // Type 2: a colour is eight bytes, four channels of 16 bits. A parser has to step over exactly
    // these to find the setting that follows.
    Property& colour(const QByteArray& name)
    {
        header(2, name);
        m_body.append(8, '\x7f');
        ++m_count;
        return *this;
    }
    // `count` overrides the number of settings the header announces.
    QByteArray bytes(std::optional<quint32> count = std::nullopt) const
    {
        // The property opens with 12 bytes: the byte order, three unused bytes, the serial and the
        // number of settings.
        QByteArray all;
        all.append(char(m_big ? 1 : 0));
        all.append(3, '\0');
        // A second builder, used only so that the two header numbers come out in the same byte
        // order as the body.
        Property head(m_big);
        head.card32(7); // serial
        head.card32(count.value_or(m_count));
        return all + head.m_body + m_body;
    }

private:
    // Each setting starts with its type, an unused byte, a 16-bit name length, the padded name and
    // a serial. For Gtk/EnableAnimations that is 4 + 20 + 4 = 28 bytes before the value.
    void header(char type, const QByteArray& name)
    {
        m_body.append(type);
        m_body.append('\0');
        const quint16 length = quint16(name.size());
        char two[2];
        if (m_big)
            qToBigEndian(length, two);
        else
            qToLittleEndian(length, two);
        m_body.append(two, 2);
        padded(name);
        card32(3); // last-change serial
    }
    void card32(quint32 value)
    {
        char four[4];
        if (m_big)
            qToBigEndian(value, four);
        else
            qToLittleEndian(value, four);
        m_body.append(four, 4);
    }
    void padded(const QByteArray& text)
    {
        m_body.append(text);
        // The outer remainder keeps a text that already fits from gaining four bytes: 13 bytes get
        // 3 more, 12 get none.
        m_body.append((4 - text.size() % 4) % 4, '\0');
    }

    // Fixed at construction, since numbers go into the body already in this order.
    bool m_big;
    quint32 m_count = 0;
    QByteArray m_body;
};

Options read(const QByteArray& bytes)
{
    return XSettingsData::options(XSettingsData::parse(bytes));
}

} // namespace

TEST(XSettingsData, AnimationsOffAndAHighContrastThemeAreReadInEitherByteOrder)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        // The colour stands in front of the animations and the theme, so both are lost if it is
        // skipped by the wrong size.
        const QByteArray bytes = Property(big)
                                     .string("Net/IconThemeName", "Adwaita")
                                     .colour("Gtk/ColorScheme")
                                     .integer("Gtk/EnableAnimations", 0)
                                     .string("Net/ThemeName", "HighContrastInverse")
                                     .integer("Xft/DPI", 98304)
                                     .bytes();
        const QHash<QString, QVariant> settings = XSettingsData::parse(bytes);
        EXPECT_EQ(settings.value(QStringLiteral("Xft/DPI")), QVariant(98304));
        EXPECT_EQ(settings.value(QStringLiteral("Net/IconThemeName")),
                  QVariant(QStringLiteral("Adwaita")));
        EXPECT_EQ(XSettingsData::options(settings), (Options{true, true}));
    }
}

TEST(XSettingsData, OnlyAnimationsSwitchedOffAndAHighContrastThemeAskForAnything)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        Options expected;
    };
    // The type counts as well as the name: a string "0" does not switch animations off, and a
    // number is no theme. In the expected options the first flag is reduced motion and the second
    // is more contrast.
    const std::vector<Case> cases = {
        {"no settings", Property().bytes(), {}},
        {"animations on", Property().integer("Gtk/EnableAnimations", 1).bytes(), {}},
        {"animations off", Property().integer("Gtk/EnableAnimations", 0).bytes(), {true, false}},
        {"animations as a string", Property().string("Gtk/EnableAnimations", "0").bytes(), {}},
        {"a plain theme", Property().string("Net/ThemeName", "Adwaita").bytes(), {}},
        {"the high-contrast theme", Property().string("Net/ThemeName", "HighContrast").bytes(),
         {false, true}},
        {"a theme number", Property().integer("Net/ThemeName", 1).bytes(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.bytes), c.expected);
    }
}

TEST(XSettingsData, BytesThatEndEarlyOrLieKeepWhatCameBefore)
{
    const Property good =
        Property().integer("Gtk/EnableAnimations", 0).string("Net/ThemeName", "HighContrast");
    const QByteArray whole = good.bytes();
    // Cut anywhere inside the second setting: the first still counts, and nothing crashes.
    const qsizetype secondStarts = 12 + 4 + 20 + 4 + 4;
    // The first setting ends at 12 + 4 + 20 + 4 + 4 = 44 bytes, so it counts from that length on.
    // The loop stops one byte short of the whole, which still cuts the theme's name, so contrast
    // is never asked for.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Options options = read(whole.first(length));
        EXPECT_EQ(options.reduceMotion, length >= secondStarts);
        EXPECT_FALSE(options.increaseContrast);
    }

    struct Case {
        const char* name;
        QByteArray bytes;
        Options expected;
    };
    // Net/ThemeName takes 16 bytes with its padding, so the value's length sits at offset 36.
    // Little-endian, the changed bytes read 0x7f0000ff, which is still positive as a signed 32-bit
    // number.
    QByteArray hugeString = Property().string("Net/ThemeName", "HighContrast").bytes();
    hugeString[12 + 4 + 16 + 4] = '\xff'; // its length's low byte
    hugeString[12 + 4 + 16 + 7] = '\x7f'; // and high byte: far past the end
    QByteArray unknownType = Property().integer("Gtk/EnableAnimations", 0).bytes();
    // Offset 12 is the first byte after the header, the type of the only setting. Without a known
    // size there is no telling where its value ends.
    unknownType[12] = '\x09';
    QByteArray badOrder = Property().integer("Gtk/EnableAnimations", 0).bytes();
    badOrder[0] = 'l';
    // The count in the header is only an upper limit: parsing stops where the bytes end, and
    // settings beyond the announced number are ignored.
    const std::vector<Case> cases = {
        {"more settings announced than given", good.bytes(4'000'000'000u), {true, true}},
        {"fewer announced than given", good.bytes(1), {true, false}},
        {"a string longer than the property", hugeString, {}},
        {"a type of unknown size", unknownType, {}},
        {"no known byte order", badOrder, {}},
        {"only a header", QByteArray(12, '\0'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.bytes), c.expected);
    }
}

namespace {

// An XSETTINGS manager of the test's own, on its own connection to the test's X server.
class Manager {
public:
    Manager()
    {
        // The server starts afresh when its last client leaves, and drops whoever came in
        // meanwhile: the connection counts once everything asked over it has come back.
        bool opened = false;
        // Once a connection has worked, the flag keeps a further check from calling open again,
        // which would drop it.
        test::waitUntil([&] { return opened || (opened = open()); }, 10000);
    }
    ~Manager()
    {
        stop();
        // Needed for a failed connection too, since xcb_connect returns an object even then.
        xcb_disconnect(m_c);
    }
    bool connected() const { return !xcb_connection_has_error(m_c); }

    // Takes the selection with a window of its own and tells the root window.
    void start(const QByteArray& settings)
    {
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // The property is written before the selection is taken, so whoever finds the new owner
        // can read its settings at once.
        publish(settings);
        xcb_set_selection_owner(m_c, m_window, m_selection, XCB_CURRENT_TIME);
        // The announcement a new selection owner makes under the X conventions: the time, the
        // selection and the owning window. It goes to the clients that listen for structure
        // changes on the root window.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_root;
        message.type = m_manager;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = m_selection;
        message.data.data32[2] = m_window;
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        sync();
    }
    void publish(const QByteArray& settings)
    {
        // The whole property is replaced, so settings left out of the new bytes are gone. The atom
        // serves as both the property's name and its type.
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_settings, m_settings, 8,
                            std::uint32_t(settings.size()), settings.constData());
        xcb_flush(m_c);
    }
    // Returns once the server has carried out every request sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    // The manager goes away, as when the settings daemon quits.
    void stop()
    {
        // Lets the destructor call this again after a test has already stopped the manager.
        if (!m_window)
            return;
        // The server also clears the selection's owner when the owning window is destroyed.
        xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
        m_window = 0;
    }

private:
    bool open()
    {
        // Each retry closes the connection of the failed attempt first.
        if (m_c)
            xcb_disconnect(m_c);
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (!connected())
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        // Steps to the screen that the display name selects; running out of screens counts as a
        // failed attempt.
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return false;
        m_root = screens.data->root;
        // Each screen has a selection of its own, _XSETTINGS_S0 for screen 0.
        m_selection = atom("_XSETTINGS_S" + QByteArray::number(screenNumber));
        m_settings = atom("_XSETTINGS_SETTINGS");
        m_manager = atom("MANAGER");
        sync();
        // Asked again after the round trip, because a server that restarts may drop a connection
        // that had looked good.
        return connected() && m_selection && m_settings && m_manager;
    }
    std::uint32_t atom(const QByteArray& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
        // A failed request gives 0, which is no valid atom, and open then reports failure.
        const std::uint32_t found = reply ? reply->atom : 0;
        std::free(reply);
        return found;
    }

    xcb_connection_t* m_c = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_selection = 0;
    std::uint32_t m_settings = 0;
    std::uint32_t m_manager = 0;
    // Zero while no manager is running.
    std::uint32_t m_window = 0;
};

// Animations off and nothing else, shared by the tests below.
const QByteArray still = Property().integer("Gtk/EnableAnimations", 0).bytes();

} // namespace

TEST(X11AccessibilityDisplay, FollowsTheDesktopsManagerAsItStartsChangesAndQuits)
{
    // Connected before the display is made and, as the first local, closed after it.
    Manager manager;
    ASSERT_TRUE(manager.connected()) << "this test runs under an X server";
    X11AccessibilityDisplay display;
    int announced = 0;
    const auto watch = display.subscribe([&] { ++announced; });
    EXPECT_FALSE(display.hasManager());
    EXPECT_EQ(display.options(), Options{});

    // A manager starts with animations off.
    manager.start(still);
    ASSERT_TRUE(test::pumpUntil([&] { return display.shouldReduceMotion(); }))
        << "the new manager's settings were not read";
    EXPECT_TRUE(display.hasManager());
    // Taking the selection, the property and the message together must lead to one announcement,
    // not one each.
    EXPECT_EQ(announced, 1);

    // The user switches animations back on and picks the high-contrast theme.
    manager.publish(Property()
                        .integer("Gtk/EnableAnimations", 1)
                        .string("Net/ThemeName", "HighContrast")
                        .bytes());
    ASSERT_TRUE(test::pumpUntil([&] { return display.shouldIncreaseContrast(); }));
    EXPECT_FALSE(display.shouldReduceMotion());
    // Both settings changed in a single property write, so they count as one change.
    EXPECT_EQ(announced, 2);

    // Garbage in the property asks for nothing, and breaks nothing.
    manager.publish(QByteArray("\x01\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x01", 14));
    // The length is passed explicitly because the bytes contain a zero. Read as big-endian they
    // announce 0xffffffff settings, with only two bytes left after the header.
    ASSERT_TRUE(test::pumpUntil([&] { return display.options() == Options{}; }));

    // The daemon quits: nothing is asked for any longer, until the next one starts.
    manager.publish(still);
    // Animations go off again first, so that the manager's end has something to undo.
    ASSERT_TRUE(test::pumpUntil([&] { return display.shouldReduceMotion(); }));
    manager.stop();
    ASSERT_TRUE(test::pumpUntil([&] { return !display.shouldReduceMotion(); }))
        << "a manager that quit still counts";
    EXPECT_FALSE(display.hasManager());
    manager.start(still);
    EXPECT_TRUE(test::pumpUntil([&] { return display.shouldReduceMotion(); }));
}

TEST(X11AccessibilityDisplay, AManagerAlreadyRunningIsReadAtOnce)
{
    Manager manager;
    ASSERT_TRUE(manager.connected()) << "this test runs under an X server";
    manager.start(still);
    const X11AccessibilityDisplay display;
    // No event loop has run, so the settings must have been read during construction. The round
    // trip at the end of start makes sure the server already has them.
    EXPECT_TRUE(display.shouldReduceMotion());
}

TEST(X11AccessibilityDisplay, WithoutAnXServerNothingIsAskedFor)
{
    // A display number on which no server is expected, so the object has to cope with a connection
    // that fails.
    const X11AccessibilityDisplay display(QByteArrayLiteral(":9999"));
    EXPECT_EQ(display.options(), Options{});
    EXPECT_FALSE(display.hasManager());
}
