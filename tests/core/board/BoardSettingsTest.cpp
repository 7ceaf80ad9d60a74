/*
 * Exercises the typed board settings by writing JSON into a temporary home, opening a Settings
 * object on it and reading values back through the keys. Reads are tolerant: a missing key or a
 * value of the wrong type gives that key's default, while numbers of the right type may be clamped
 * on the way out. Each test goes through the fixture, which owns the home, the file path and the
 * Settings that is currently open. One test goes the other way, storing a value, syncing it and
 * reading the file again.
 */
#include "core/board/BoardSettings.h"

#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The settings as a user's file would hold them.
class BoardSettingsTest : public testing::Test {
protected:
    // Overwrites the same file and replaces the Settings object on every call. The returned
    // reference points into the fixture, so one from an earlier call dangles after the next call
    // and must not be used again.
    Settings& withFile(const char* json)
    {
        file = home.write(QStringLiteral(".config/Purrlot/settings.json"), json);
        settings = std::make_unique<Settings>(file);
        return *settings;
    }

    // Declared before the settings so that it is destroyed after them. Members go in reverse
    // order, which keeps the temporary directory alive while Settings is torn down.
    test::TempHome home;
    QString file;
    std::unique_ptr<Settings> settings;
};

} // namespace

TEST_F(BoardSettingsTest, DefaultsWhenMissing)
{
    Settings& s = withFile("{}");
    EXPECT_TRUE(s.get(BoardSettings::alwaysOnTop));
    EXPECT_EQ(s.get(BoardSettings::columns), 5);
    EXPECT_FALSE(s.get(BoardSettings::singleRow));
    EXPECT_EQ(s.get(BoardSettings::scale), 1.0);
    EXPECT_EQ(s.get(BoardSettings::bounceCount), 3);
    EXPECT_EQ(s.get(BoardSettings::backdropTransparency), 0);
    // No stored corner reads as an empty optional, which keeps it apart from a window really
    // placed at 0, 0.
    EXPECT_EQ(s.get(BoardSettings::windowTopLeft), std::nullopt);
}

TEST_F(BoardSettingsTest, StoredValuesOfTheRightType)
{
    Settings& s = withFile(R"({"alwaysOnTop": false, "columns": 7, "singleRow": true,
        "scale": 1.15, "bounceCount": 0, "backdropTransparency": 0.4,
        "windowTopLeft": [120.5, -40]})");
    EXPECT_FALSE(s.get(BoardSettings::alwaysOnTop));
    EXPECT_EQ(s.get(BoardSettings::columns), 7);
    EXPECT_TRUE(s.get(BoardSettings::singleRow));
    EXPECT_EQ(s.get(BoardSettings::scale), 1.15);
    EXPECT_EQ(s.get(BoardSettings::bounceCount), 0);
    EXPECT_EQ(s.get(BoardSettings::backdropTransparency), 0.4);
    EXPECT_EQ(s.get(BoardSettings::windowTopLeft), QPointF(120.5, -40));
}

TEST_F(BoardSettingsTest, WrongTypesReadAsTheDefault)
{
    // Near misses count as wrong types too: 0 is not taken for false, true is not taken for 1, and
    // 2.5 is not rounded to a column count. A corner needs exactly two entries, so three are
    // refused rather than cut short.
    Settings& s = withFile(R"({"alwaysOnTop": 0, "columns": 2.5, "singleRow": "yes",
        "scale": "big", "bounceCount": true, "backdropTransparency": null,
        "windowTopLeft": [1, 2, 3]})");
    EXPECT_TRUE(s.get(BoardSettings::alwaysOnTop));
    EXPECT_EQ(s.get(BoardSettings::columns), 5);
    EXPECT_FALSE(s.get(BoardSettings::singleRow));
    EXPECT_EQ(s.get(BoardSettings::scale), 1.0);
    EXPECT_EQ(s.get(BoardSettings::bounceCount), 3);
    EXPECT_EQ(s.get(BoardSettings::backdropTransparency), 0);
    EXPECT_EQ(s.get(BoardSettings::windowTopLeft), std::nullopt);

    // Each text spoils one key and leaves the other out, so both checks in the loop hold for every
    // entry. The number 1e30 has the right JSON type but does not fit an int, and it falls back to
    // 5 as well.
    for (const char* bad : {R"({"windowTopLeft": [1]})", R"({"windowTopLeft": [1, "2"]})",
                            R"({"windowTopLeft": {"x": 1, "y": 2}})", R"({"windowTopLeft": "1,2"})",
                            R"({"columns": 1e30})"}) {
        Settings& again = withFile(bad);
        EXPECT_EQ(again.get(BoardSettings::windowTopLeft), std::nullopt) << bad;
        EXPECT_EQ(again.get(BoardSettings::columns), 5) << bad;
    }
}

TEST_F(BoardSettingsTest, OutOfRangeScaleAndTransparencyAreKeptWithinBounds)
{
    // Values beyond a bound are pulled to that bound, not replaced by the default: 40 reads as 2.2
    // where the default would be 1.0, and a transparency of 1.0 reads as 0.85.
    Settings& s = withFile(R"({"scale": 40, "backdropTransparency": 1.0, "columns": -3})");
    EXPECT_EQ(s.get(BoardSettings::scale), 2.2);
    EXPECT_EQ(s.get(BoardSettings::backdropTransparency), 0.85);
    // Columns are read as stored; the board shows at least one.
    EXPECT_EQ(s.get(BoardSettings::columns), -3);
    Settings& low = withFile(R"({"scale": -1, "backdropTransparency": -0.3})");
    EXPECT_EQ(low.get(BoardSettings::scale), 0.2);
    EXPECT_EQ(low.get(BoardSettings::backdropTransparency), 0);
}

TEST_F(BoardSettingsTest, TheCornerIsStoredAsTwoNumbers)
{
    Settings& s = withFile("{}");
    s.set(BoardSettings::windowTopLeft, QPointF(300, 150.5));
    // The sync has to succeed before the file is read, since the lines below look at what is on
    // disk and not at the value held in memory.
    ASSERT_TRUE(s.sync());
    const QJsonObject saved = QJsonDocument::fromJson(home.read(file)).object();
    EXPECT_EQ(saved.value(QStringLiteral("windowTopLeft")).toArray().size(), 2);
    // A second object on the same path has nothing cached from the first, so this proves the
    // stored form can be read back.
    Settings again(file);
    EXPECT_EQ(again.get(BoardSettings::windowTopLeft), QPointF(300, 150.5));
}
