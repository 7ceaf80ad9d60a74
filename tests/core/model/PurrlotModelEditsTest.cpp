/*
 * Edits made through the model (hiding, showing, pinning, highlighting, renaming) are checked
 * twice: in what the model reports straight away, and in what a fresh load from the harness's home
 * finds on disk. A test fills a fake provider's session list, makes the model over it, edits, then
 * reloads the store concerned. The provider counts its reads, which shows whether an edit led to a
 * new gathering. The last two tests make the writes fail, first with a file in the way and then
 * with a size limit, and follow the kept change until it reaches the disk.
 */
#include "core/base/StoreFile.h"
#include "core/board/BoardSettings.h"
#include "support/FileSizeLimit.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/SessionIds.h"

#include <QFile>
#include <QJsonObject>
#include <QScopeGuard>
#include <functional>
#include <gtest/gtest.h>

using namespace purrlot;
using test::ids;
using test::ModelHarness;

namespace {

// A null folder leaves the working directory as the builder made it; the tests use that for
// sessions that are to be hidden by their own key alone.
Session at(const char* id, const char* folder, double finished)
{
    Session s = test::finished(QString::fromUtf8(id), Date{finished});
    if (folder)
        s.workingDirectory = QString::fromUtf8(folder);
    return s;
}

} // namespace

TEST(PurrlotModelEdits, ShowingOneSessionOfAHiddenProjectBringsTheFolderBack)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {at("a", "/w/app", 10), at("b", "/w/app", 20), at("c", "/w/other", 30)};
    auto model = h.makeModel();
    int edits = 0;
    QObject::connect(model.get(), &PurrlotModel::arrangementEditsChanged, [&] { ++edits; });
    model->refresh();
    // Taken after the first refresh, so that the later check counts only the read that hiding
    // causes.
    const int reads = code->reads;

    // Only the folder is stored as a key, not the keys of "a" and "b", yet both leave the board
    // because they share "/w/app". That leaves "c" alone.
    model->hideProject(code->sessions[0]);
    EXPECT_EQ(code->reads, reads + 1) << "hiding reads again";
    EXPECT_EQ(model->sessions().size(), 1u);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(Hidden::load(h.home.paths()).keys, QSet<QString>{"/w/app"});

    const auto tiles = model->hiddenTiles();
    ASSERT_EQ(tiles.size(), 2u) << "two name keys";
    EXPECT_EQ(ids(tiles[0]), QStringList{"b"}) << "latest first";
    EXPECT_EQ(ids(tiles[1]), QStringList{"a"});
    // The one stored key still matches gathered sessions, so it does not count as dormant.
    EXPECT_EQ(model->dormantHiddenCount(), 0);

    // Showing "b" takes the whole folder key away, so "a" comes back with it: 1 + 2 = 3 sessions.
    // No exception for "b" is left behind in the keys.
    model->show(code->sessions[1]);
    EXPECT_EQ(model->sessions().size(), 3u);
    EXPECT_TRUE(model->hidden().keys.isEmpty());
    EXPECT_EQ(edits, 2);
}

TEST(PurrlotModelEdits, HiddenTilesAndDormantKeys)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    Session paired1 = at("p1", nullptr, 10);
    // The shared host session ID is what puts p1 and p2 into one hidden tile, although each is
    // hidden by a key of its own.
    paired1.hostSessionID = QStringLiteral("session_X");
    Session paired2 = at("p2", nullptr, 50);
    paired2.hostSessionID = QStringLiteral("session_X");
    code->sessions = {at("both", "/w/x", 40), paired1, paired2};
    // Six keys: "both" is matched by two of them, its own and its folder's, and p1 and p2 by one
    // each. The two "gone" keys match no gathered session, which gives the dormant count of 2.
    h.home.write(
        QStringLiteral(".local/share/Purrlot/hidden.json"),
        R"(["claude-code:both","/w/x","claude-code:p1","claude-code:p2","claude-code:gone","/w/gone"])");
    auto model = h.makeModel();
    model->refresh();
    const auto tiles = model->hiddenTiles();
    ASSERT_EQ(tiles.size(), 2u);
    // A group is placed by its latest session: p2 at 50 comes before "both" at 40, and p1 at 10
    // moves up with its partner.
    EXPECT_EQ(ids(tiles[0]), (QStringList{"p2", "p1"})) << "one group per pair, latest first";
    EXPECT_EQ(ids(tiles[1]), QStringList{"both"}) << "listed once although hidden twice";
    EXPECT_EQ(model->dormantHiddenCount(), 2);
}

TEST(PurrlotModelEdits, PinsNamesAndHighlightsSaveAtOnceWithoutReading)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    Session one = test::session(QStringLiteral("one"), SessionStatus::busy);
    one.title = QStringLiteral("Same");
    Session two = test::session(QStringLiteral("two"), SessionStatus::busy);
    two.title = QStringLiteral("Other");
    code->sessions = {one, two};
    auto model = h.makeModel();
    model->refresh();
    const int reads = code->reads;
    int highlights = 0;
    QObject::connect(model.get(), &PurrlotModel::highlightsChanged, [&] { ++highlights; });

    // Slots count from zero. Pinning to slot 3 stretches the board to four entries though there
    // are two sessions, and slot 2 stays an empty optional.
    model->pin(one, 3);
    const auto board = model->board();
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(board[3]->id(), QStringLiteral("one"));
    EXPECT_FALSE(board[2].has_value());
    EXPECT_EQ(Pins::load(h.home.paths()).slot(one), std::optional<qint64>(3));

    // A second highlight of the same session does not switch it off: the store still contains it,
    // and the signal is sent both times.
    model->highlight(two);
    model->highlight(two);
    EXPECT_EQ(highlights, 2) << "an edit always notifies";
    EXPECT_TRUE(Highlights::load(h.home.paths()).contains(two));

    EXPECT_TRUE(model->collidingTitles().isEmpty());
    // Titles are compared without regard to case, so "SAME" collides with the other session's
    // "Same".
    model->rename(two, CustomName{QStringLiteral("SAME"), QString()});
    EXPECT_EQ(model->collidingTitles(), QSet<QString>{"SAME"}) << "recomputed at once";
    EXPECT_EQ(Nicknames::load(h.home.paths()).ownName(two)->title, QStringLiteral("SAME"));
    // An empty optional removes the user's own name. The title "Other" from the source applies
    // again and the collision ends.
    model->rename(two, std::nullopt);
    EXPECT_TRUE(model->collidingTitles().isEmpty());

    model->unpinAll();
    EXPECT_TRUE(Pins::load(h.home.paths()).isEmpty());
    EXPECT_EQ(code->reads, reads);
    // Six edits were made above: one pin, two highlights, two renames and one unpinAll. The count
    // of 2 shows that not every kind of edit is an arrangement edit.
    EXPECT_EQ(model->arrangementEdits(), 2);
}

TEST(PurrlotModelEdits, AnEditThatCannotBeWrittenIsKeptAndWrittenLater)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {at("a", nullptr, 10), at("b", nullptr, 10)};
    auto model = h.makeModel();
    // A plain file stands where the store folder has to be, so nothing can be created below it. It
    // is placed before any refresh or edit, because a save that came first would have made the
    // folder.
    const QString blocker = h.home.write(QStringLiteral(".local/share/Purrlot"), "in the way");
    model->hide(code->sessions[0]);
    EXPECT_TRUE(model->hidden().keys.contains(QStringLiteral("claude-code:a")));
    ASSERT_TRUE(QFile::remove(blocker));
    // Each save writes the complete set, so this second edit also brings the earlier refused key
    // to the disk.
    model->hide(code->sessions[1]);
    EXPECT_EQ(Hidden::load(h.home.paths()).keys, (QSet<QString>{"claude-code:a", "claude-code:b"}));
}

// Every store of the user's own changes, on a disk that refuses its write: the change is kept
// and said (one notice, whichever stores wait), then written on the clock once there is room,
// or at the latest when the program quits, so that the next run has it.
TEST(PurrlotModelEdits, AChangeMadeOnAFullDiskIsToldAndWrittenOnceThereIsRoom)
{
    // One row per store: the file it writes, an edit that makes it write, and a check that loads
    // the store again from disk. The name serves only the failure trace.
    struct Row {
        const char* name;
        QString (*file)(const AppPaths&);
        std::function<void(PurrlotModel&, Settings&, const Session&)> edit;
        std::function<bool(const AppPaths&, const Session&)> kept;
    };
    const Row rows[] = {
        {"pin", [](const AppPaths& p) { return p.storeFile(QStringLiteral("pins.json")); }, [](PurrlotModel& m, Settings&, const Session& s) { m.pin(s, 2); },
         [](const AppPaths& p, const Session& s) {
             return Pins::load(p).slot(s) == std::optional<qint64>(2);
         }},
        {"highlight", [](const AppPaths& p) { return p.storeFile(QStringLiteral("highlights.json")); },
         [](PurrlotModel& m, Settings&, const Session& s) { m.highlight(s); },
         [](const AppPaths& p, const Session& s) { return Highlights::load(p).contains(s); }},
        {"name", [](const AppPaths& p) { return p.storeFile(QStringLiteral("names.json")); },
         [](PurrlotModel& m, Settings&, const Session& s) {
             m.rename(s, CustomName{QStringLiteral("Mine"), QString()});
         },
         [](const AppPaths& p, const Session& s) {
             const std::optional<CustomName> name = Nicknames::load(p).ownName(s);
             return name && name->title == QStringLiteral("Mine");
         }},
        {"hidden", [](const AppPaths& p) { return p.storeFile(QStringLiteral("hidden.json")); }, [](PurrlotModel& m, Settings&, const Session& s) { m.hide(s); },
         [](const AppPaths& p, const Session& s) { return Hidden::load(p).hides(s); }},
        {"setting", [](const AppPaths& p) { return p.settingsFile(); },
         [](PurrlotModel&, Settings& settings, const Session&) {
             settings.set(BoardSettings::bounceCount, 7);
         },
         [](const AppPaths& p, const Session&) {
             // Read from the file: a Settings of this file would share the unsaved value.
             const std::optional<QJsonObject> stored = StoreFile::readObject(p.settingsFile());
             return stored && stored->value(BoardSettings::bounceCount.key) == QJsonValue(7);
         }},
    };
    // The two ways a refused write gets through: by a later tick once its pause is over, or by the
    // forced write at quit.
    for (const bool quitFirst : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (quitFirst ? ", at quit" : ", on the clock"));
            ModelHarness h;
            // The pauses between tries run on the harness clock, so jump() can end them. The
            // function holds a reference to h; the guard is declared after h and so is destroyed
            // first, which clears the function before h is gone, also when an ASSERT returns
            // early.
            StoreFile::testing::setPacingClock([&h] { return h.time.now().seconds; });
            const auto restore = qScopeGuard([] { StoreFile::testing::setPacingClock({}); });
            auto code = h.addProvider(QStringLiteral("claude-code"));
            code->sessions = {at("a", "/work/a", 10), at("b", "/work/b", 10)};
            // This refers into the provider's list, so the list must not be changed while the row
            // runs.
            const Session& session = code->sessions[0];
            auto model = h.makeModel();
            model->refresh();
            const QString file = row.file(h.home.paths());
            {
                // The limit lasts until the end of this block; leaving the block is what makes
                // room again.
                test::FileSizeLimit full(1);
                ASSERT_TRUE(full.isSet());
                row.edit(*model, h.settings, session);
                // A refusal of another store at the same time is told in the same one notice.
                EXPECT_FALSE(StoreFile::writeWhenDue(
                    h.home.paths().storeFile(QStringLiteral("host-ids.json")), R"({"x":"y"})"));
                // This try falls due while the disk is still full and is refused as well, which is
                // why the next pause is twice as long.
                h.time.jump(StoreFile::firstPause);
                model->tick();
            }
            EXPECT_FALSE(h.home.exists(file));
            ASSERT_NE(StoreFile::unsavedBecause(), std::nullopt) << "the user is told";

            if (quitFirst) {
                // The clock has not moved since the last refusal, so this write goes ahead without
                // waiting for the pause.
                EXPECT_TRUE(StoreFile::writeRefusedNow());
            } else {
                // The next try is due after a pause of two seconds; nothing but the clock runs.
                h.time.jump(2 * StoreFile::firstPause);
                model->tick();
            }
            EXPECT_TRUE(h.home.exists(file));
            EXPECT_EQ(StoreFile::unsavedBecause(), std::nullopt);
            // The model is gone before the check, so the answer can come only from what was
            // stored.
            model.reset();
            EXPECT_TRUE(row.kept(h.home.paths(), session)) << "the next run has it";
        }
    }
}
