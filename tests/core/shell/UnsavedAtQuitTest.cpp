/*
 * Checks what the user is told when changes still cannot be written at quit. The first test feeds
 * hand-made waiting lists to loss() and compares the wording that question() and lostLine() make
 * of its result. The second makes real writes fail under a file size limit, then goes through
 * beforeQuit() and lastTry(), which work from the writes StoreFile left waiting. Its steps depend
 * on each other: nothing waiting, two refused writes, the question, the last try, and then success
 * once the limit is lifted.
 */
#include "core/shell/UnsavedAtQuit.h"

#include "core/base/PurrlotLog.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <QScopeGuard>
#include <cstring>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

using StoreFile::Waiting;

TEST(UnsavedAtQuit, NamesWhatWouldBeLostInTheUsersWords)
{
    // Only used to form paths; this test writes nothing there. loss() gets the same paths the
    // waiting files are made from, so it can tell the stores apart.
    const AppPaths paths = AppPaths::underHome(QStringLiteral("/home/someone"));
    const QString full = QStringLiteral("No space left on device");
    auto store = [&](const char* name) { return paths.storeFile(QString::fromUtf8(name)); };
    struct Case {
        const char* name;
        QList<Waiting> waiting;
        // The names come in a fixed order, not in the order the files wait. In the first case
        // highlights waits first but names is listed first; in the second, settings moves from
        // first to third. A file with no wording of its own goes by its file name.
        UnsavedAtQuit::Loss loss;
        QString message;
        QString line;
    };
    const std::vector<Case> cases = {
        {"a rename and a highlight, in the order they are named",
         {{store("highlights.json"), full}, {store("names.json"), full}},
         {{QStringLiteral("names"), QStringLiteral("highlights")}, full},
         QStringLiteral("Quit without saving your names and highlights?"),
         QStringLiteral("Purrlot quit without saving your names and highlights: No space left "
                        "on device")},
        {"every store of ours, and one the list does not know by its file's name",
         {{paths.settingsFile(), full},
          {store("hidden.json"), full},
          {store("pins.json"), full},
          {store("t3-threads.json"), full}},
         {{QStringLiteral("pins"), QStringLiteral("hidden tiles"), QStringLiteral("settings"),
           QStringLiteral("t3-threads.json")},
          full},
         QStringLiteral("Quit without saving your pins, hidden tiles, settings and "
                        "t3-threads.json?"),
         QStringLiteral("Purrlot quit without saving your pins, hidden tiles, settings and "
                        "t3-threads.json: No space left on device")},
        {"refused for a reason that is not the disk's",
         {{store("pins.json"), QString()}},
         {{QStringLiteral("pins")}, QString()},
         QStringLiteral("Quit without saving your pins?"),
         QStringLiteral("Purrlot quit without saving your pins")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UnsavedAtQuit::Loss> loss = UnsavedAtQuit::loss(c.waiting, paths);
        // Fatal, because the lines below dereference the result.
        ASSERT_TRUE(loss.has_value());
        EXPECT_EQ(loss->what, c.loss.what);
        EXPECT_EQ(loss->reason, c.loss.reason);
        EXPECT_EQ(UnsavedAtQuit::question(*loss).message, c.message);
        EXPECT_EQ(UnsavedAtQuit::lostLine(*loss), c.line);
    }
    // An empty waiting list gives no loss at all rather than a loss with no names, so callers can
    // use the optional to decide whether to ask.
    EXPECT_EQ(UnsavedAtQuit::loss({}, paths), std::nullopt);
    EXPECT_EQ(UnsavedAtQuit::question({{QStringLiteral("names")}, full}).informative,
              QStringLiteral("They can't be saved right now: No space left on device. Once they "
                             "can be, Purrlot saves them on its own; if you quit now, they're "
                             "lost."));
}

// A full disk (a file size limit here): the quit from the menus asks while the changes still
// cannot be written, and not once they can; the last try at the end says what was lost, on the
// terminal (the line returned) and in the debug log.
TEST(UnsavedAtQuit, AskedAndToldWhileTheDiskRefusesNotAfter)
{
    test::TempHome home;
    test::TempHome logs;
    PurrlotLog::testing::setFolder(logs.path());
    logs.write(QStringLiteral("purrlot.debug"), "");
    // Puts the log folder back on every way out, including a failed ASSERT. It is declared after
    // the temporary folders, so it runs before they are destroyed.
    const auto restore = qScopeGuard([] { PurrlotLog::testing::setFolder(QString()); });
    const AppPaths paths = home.paths();
    const QString names = paths.storeFile(QStringLiteral("names.json"));
    const QString highlights = paths.storeFile(QStringLiteral("highlights.json"));
    // Nothing waits: no question, nothing said.
    EXPECT_EQ(UnsavedAtQuit::beforeQuit(paths), std::nullopt);
    EXPECT_EQ(UnsavedAtQuit::lastTry(paths), std::nullopt);
    // Changes larger than the limit, which leaves the debug log room for its lines.
    const QByteArray name = R"({"a":{"title":")" + QByteArray(16384, 'x') + R"("}})";
    const QByteArray highlight = R"([")" + QByteArray(16384, 'a') + R"("])";
    {
        // The limit holds until the end of this block. Each change is over 16,384 bytes, twice
        // what is allowed, so neither file can be written in full.
        test::FileSizeLimit full(8192);
        // If the limit could not be set, the writes would succeed and the checks below would fail
        // for the wrong reason.
        ASSERT_TRUE(full.isSet());
        // A refused write returns false and keeps its contents waiting; both the question and the
        // later retry rely on that.
        EXPECT_FALSE(StoreFile::writeWhenDue(names, name, StoreFile::Attempt::now));
        EXPECT_FALSE(StoreFile::writeWhenDue(highlights, highlight, StoreFile::Attempt::now));
        const std::optional<UnsavedAtQuit::Question> question = UnsavedAtQuit::beforeQuit(paths);
        ASSERT_TRUE(question.has_value());
        EXPECT_EQ(question->message,
                  QStringLiteral("Quit without saving your names and highlights?"));
        // The reason is the system's own text for a file that is too large, looked up here because
        // its wording depends on the platform and locale.
        EXPECT_TRUE(question->informative.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << question->informative.toStdString();
        // Asked and kept: the changes still wait, for the last try.
        const std::optional<QString> line = UnsavedAtQuit::lastTry(paths);
        ASSERT_TRUE(line.has_value());
        EXPECT_TRUE(line->startsWith(
            QStringLiteral("Purrlot quit without saving your names and highlights: ")))
            << line->toStdString();
        // The log gets the same sentence that is returned, behind a "quit: " prefix.
        EXPECT_TRUE(logs.read(logs.path() + QStringLiteral("/purrlot.log"))
                        .contains(("quit: " + *line).toUtf8()));
    }
    // Room again: the quit goes ahead without a question, and the changes are on disk.
    EXPECT_EQ(UnsavedAtQuit::beforeQuit(paths), std::nullopt);
    // Nothing has called writeWhenDue again, so these contents come from the retry inside
    // beforeQuit(). Comparing them in full shows that the refused attempt left no cut-off file
    // behind.
    EXPECT_EQ(home.read(names), name);
    EXPECT_EQ(home.read(highlights), highlight);
    EXPECT_EQ(UnsavedAtQuit::lastTry(paths), std::nullopt);
}

} // namespace
} // namespace purrlot
