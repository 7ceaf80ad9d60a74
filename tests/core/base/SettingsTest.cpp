#include "core/base/Settings.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;

namespace {

std::optional<int> positiveInt(const QVariant& stored)
{
    if (!Settings::isNumber(stored) || stored.toDouble() <= 0)
        return std::nullopt;
    return static_cast<int>(stored.toDouble());
}

const Setting<int> columns{"columns", 4, positiveInt};

} // namespace

TEST(Settings, KeepsJsonTypesApart)
{
    test::TempHome home;
    const QString file = home.write(
        QStringLiteral(".config/Purrlot/settings.json"),
        R"({"a.bool": true, "a.int": 604800, "a.double": 2.5, "a.string": "604800", "a.list": [1]})");
    Settings settings(file);
    EXPECT_EQ(settings.boolean(QStringLiteral("a.bool")), std::optional<bool>(true));
    EXPECT_EQ(settings.number(QStringLiteral("a.bool")), std::nullopt);
    EXPECT_EQ(settings.number(QStringLiteral("a.int")), std::optional<double>(604800));
    EXPECT_EQ(settings.number(QStringLiteral("a.double")), std::optional<double>(2.5));
    EXPECT_EQ(settings.number(QStringLiteral("a.string")), std::nullopt);
    EXPECT_EQ(settings.string(QStringLiteral("a.string")), std::optional<QString>("604800"));
    EXPECT_EQ(settings.boolean(QStringLiteral("missing")), std::nullopt);
    EXPECT_FALSE(settings.value(QStringLiteral("missing")).isValid());
    EXPECT_TRUE(settings.contains(QStringLiteral("a.list")));
}

TEST(Settings, AppliesEachKeysDefaultAndReadingRule)
{
    test::TempHome home;
    const QString file = home.paths().settingsFile();
    Settings settings(file);
    EXPECT_EQ(settings.get(columns), 4);
    settings.setValue(QStringLiteral("columns"), 6);
    EXPECT_EQ(settings.get(columns), 6);
    settings.setValue(QStringLiteral("columns"), -2);
    EXPECT_EQ(settings.get(columns), 4);
    settings.setValue(QStringLiteral("columns"), QStringLiteral("6"));
    EXPECT_EQ(settings.get(columns), 4);
}

TEST(Settings, RoundTripsThroughTheFileWithDottedKeys)
{
    test::TempHome home;
    const QString file = home.paths().settingsFile();
    {
        Settings settings(file);
        settings.setValue(QStringLiteral("provider.claude-code.enabled"), false);
        settings.setValue(QStringLiteral("sourceWindow"), 259200.0);
        settings.setValue(QStringLiteral("presence"), QStringLiteral("both"));
        ASSERT_TRUE(settings.sync());
    }
    const QJsonObject saved = QJsonDocument::fromJson(home.read(file)).object();
    EXPECT_EQ(saved.value(QStringLiteral("provider.claude-code.enabled")), QJsonValue(false));
    EXPECT_EQ(saved.value(QStringLiteral("sourceWindow")), QJsonValue(259200.0));
    EXPECT_EQ(saved.value(QStringLiteral("presence")), QJsonValue(QStringLiteral("both")));

    Settings again(file);
    EXPECT_EQ(again.boolean(QStringLiteral("provider.claude-code.enabled")),
              std::optional<bool>(false));
    EXPECT_EQ(again.number(QStringLiteral("sourceWindow")), std::optional<double>(259200));
}

TEST(Settings, AnUnreadableFileIsMovedAsideBeforeDefaultsApply)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".config/Purrlot/settings.json"), "{broken");
    {
        Settings settings(file);
        EXPECT_EQ(settings.get(columns), 4);
        settings.setValue(QStringLiteral("columns"), 5);
        ASSERT_TRUE(settings.sync());
    }
    EXPECT_EQ(home.read(file + QStringLiteral(".bad")), QByteArray("{broken"));
    EXPECT_EQ(Settings(file).get(columns), 5);
}

TEST(Settings, AJsonArrayIsNotASettingsFile)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".config/Purrlot/settings.json"), "[1,2]");
    Settings settings(file);
    EXPECT_FALSE(settings.contains(QStringLiteral("0")));
    EXPECT_TRUE(home.exists(file + QStringLiteral(".bad")));
}

TEST(Settings, NeverWritesThroughALinkNorIntoAFolderNotOurs)
{
    struct Case {
        const char* name;
        void (*plant)(const QString& file, const QString& outside, const QString& missing);
    };
    const Case cases[] = {
        {"a link at settings.json to a file outside",
         [](const QString& file, const QString& outside, const QString&) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
             ASSERT_TRUE(QFile::link(outside, file));
         }},
        {"a dangling link at settings.json",
         [](const QString& file, const QString&, const QString& missing) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
             ASSERT_TRUE(QFile::link(missing, file));
         }},
        {"the config folder as a link to another folder",
         [](const QString& file, const QString& outside, const QString&) {
             const QString folder = QFileInfo(file).path();
             ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
             ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), folder));
         }},
        {"the config folder writable by others",
         [](const QString& file, const QString&, const QString&) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
             ::chmod(QFile::encodeName(QFileInfo(file).path()).constData(), 0777);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const QString file = home.paths().settingsFile();
        const QString outside =
            home.write(QStringLiteral(".claude/settings.json"), R"({"theirs": true})");
        const QString missing = home.path() + QStringLiteral("/.claude/created.json");
        c.plant(file, outside, missing);
        {
            Settings settings(file);
            settings.set(columns, 7);
            settings.setValue(QStringLiteral("other"), 1);
            settings.sync();
        }
        EXPECT_EQ(home.read(outside), QByteArray(R"({"theirs": true})"));
        EXPECT_FALSE(home.exists(missing));
        EXPECT_EQ(
            QDir(QFileInfo(outside).path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("settings.json")});
        // Nor a file of ours in a folder others may write in.
        const QFileInfo folder(QFileInfo(file).path());
        if (!folder.isSymLink()) {
            EXPECT_FALSE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
        }
    }
}
