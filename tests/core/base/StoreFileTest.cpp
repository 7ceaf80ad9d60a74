#include "core/base/StoreFile.h"

#include "support/TempHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace purrlot;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST(StoreFile, WritesAtomicallyIntoANewFolderAsPrivateFiles)
{
    test::TempHome home;
    const QString file = home.paths().storeFile(QStringLiteral("x.json"));
    ASSERT_TRUE(StoreFile::writeAtomically(file, "[1]"));
    EXPECT_EQ(home.read(file), QByteArray("[1]"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(home.paths().appSupport), 0700u);
}

TEST(StoreFile, ReplacingAReadableFileMakesItPrivate)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".local/share/Purrlot/x.json"), "old");
    ::chmod(QFile::encodeName(file).constData(), 0644);
    ASSERT_TRUE(StoreFile::writeAtomically(file, "new"));
    EXPECT_EQ(home.read(file), QByteArray("new"));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(StoreFile, AFileWhereTheFolderShouldBeFailsTheWrite)
{
    test::TempHome home;
    home.write(QStringLiteral(".local/share/Purrlot"), "in the way");
    EXPECT_FALSE(StoreFile::writeAtomically(home.paths().storeFile(QStringLiteral("x.json")), "1"));
}

TEST(StoreFile, ReadsOnlyRegularFiles)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral("a.json"), "{}");
    EXPECT_EQ(StoreFile::read(file), std::optional<QByteArray>("{}"));
    EXPECT_EQ(StoreFile::read(home.path() + QStringLiteral("/missing.json")), std::nullopt);
    EXPECT_EQ(StoreFile::read(home.path()), std::nullopt); // a folder
    EXPECT_EQ(StoreFile::read(file, 2), std::optional<QByteArray>("{}"));
    EXPECT_EQ(StoreFile::read(file, 1), std::nullopt); // larger than the caller allows

    const QByteArray fifo = QFile::encodeName(home.path() + QStringLiteral("/fifo.json"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(StoreFile::read(QFile::decodeName(fifo)), std::nullopt); // would block if opened
}

TEST(StoreFile, EncodesCompactlyWithEscapedSlashes)
{
    const QJsonObject object{{QStringLiteral("a/b"), QStringLiteral("/Users/me")}};
    EXPECT_EQ(StoreFile::encode(QJsonDocument(object)), QByteArray(R"({"a\/b":"\/Users\/me"})"));
    // Our readers take both spellings back.
    EXPECT_EQ(QJsonDocument::fromJson(R"({"a\/b":"\/x"})").object().value(QStringLiteral("a/b")),
              QJsonValue(QStringLiteral("/x")));
}

TEST(StoreFile, IntegersAreWholeNumbersIn64Bits)
{
    const QJsonArray values =
        QJsonDocument::fromJson("[0, 7, -3, 1.5, 1e30, \"4\", true, 9007199254740993, 2e3]")
            .array();
    EXPECT_EQ(StoreFile::integer(values[0]), std::optional<qint64>(0));
    EXPECT_EQ(StoreFile::integer(values[1]), std::optional<qint64>(7));
    EXPECT_EQ(StoreFile::integer(values[2]), std::optional<qint64>(-3));
    EXPECT_EQ(StoreFile::integer(values[3]), std::nullopt);
    EXPECT_EQ(StoreFile::integer(values[4]), std::nullopt);
    EXPECT_EQ(StoreFile::integer(values[5]), std::nullopt);
    EXPECT_EQ(StoreFile::integer(values[6]), std::nullopt);
    EXPECT_EQ(StoreFile::integer(values[7]), std::optional<qint64>(9007199254740993));
    EXPECT_EQ(StoreFile::integer(values[8]), std::optional<qint64>(2000));
}

TEST(StoreFile, DatesAreFiniteNumbers)
{
    const QJsonArray values = QJsonDocument::fromJson("[12.25, \"12\", null]").array();
    EXPECT_EQ(StoreFile::date(values[0]), std::optional<Date>(Date{12.25}));
    EXPECT_EQ(StoreFile::date(values[1]), std::nullopt);
    EXPECT_EQ(StoreFile::date(values[2]), std::nullopt);
    EXPECT_EQ(StoreFile::toJson(Date{3.5}), QJsonValue(3.5));
}
