#include "core/cats/CatHerd.h"

#include "core/base/PurrlotLog.h"
#include "core/cats/CatClickModifier.h"
#include "core/cats/CatSettings.h"
#include "core/model/PurrlotModel.h"
#include "support/FakeCatRig.h"
#include "support/FakeDesktopWindows.h"
#include "support/FakeWallAlarm.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

using namespace purrlot;

namespace {

const QRectF screen(0, 0, 1920, 1080);
const QRectF visible(0, 40, 1920, 1016); // a panel below, a menu strip above

class CatHerdTest : public ::testing::Test {
protected:
    test::ModelHarness h;
    std::shared_ptr<test::FakeProvider> code = h.addProvider(QStringLiteral("claude-code"));
    std::unique_ptr<PurrlotModel> model;
    test::FakeWallAlarm alarm{h.time};
    test::FakeCatFields fields{{screen}};
    test::FakeDesktopWindows windows;
    CatRandom random{7};
    QPointF pointer{900, 500};
    std::vector<CatHerd::Screen> screens{{screen, visible}};
    std::map<QString, QRectF> tiles;
    std::optional<QRectF> icon;
    bool reduceMotion = false;
    std::function<bool(quint64)> aboveCats;
    std::map<QString, test::FakeCatRig*> rigs;
    std::vector<CatSize> forgotten;
    std::unique_ptr<CatHerd> herd;

    void SetUp() override
    {
        PurrlotLog::testing::setFolder(h.home.path());
        h.home.write(QStringLiteral("purrlot.debug"), "");
    }
    void TearDown() override
    {
        herd.reset();
        PurrlotLog::testing::setFolder(QString());
    }

    QString log() const
    {
        return QString::fromUtf8(h.home.read(h.home.path() + QStringLiteral("/purrlot.log")));
    }
    qsizetype logged(const QString& text) const { return log().count(text); }
    // The session's name as the board shows it, which the log lines quote.
    QString named(const QString& text) const
    {
        QString line = text;
        for (const TrackedSession& tracked : model->sessions())
            line.replace(QStringLiteral("'Fix %1'").arg(tracked.id()),
                         u'\'' + model->displayName(tracked.session).title + u'\'');
        return line;
    }

    // A session waiting on the user since `ago` seconds.
    Session waiting(const QString& id, double ago) const
    {
        Session s = test::session(id, SessionStatus::waiting, h.time.now() - ago);
        s.statusUpdatedAt = h.time.now() - ago;
        s.title = QStringLiteral("Fix ") + id;
        return s;
    }

    void show(std::vector<Session> sessions)
    {
        code->sessions = std::move(sessions);
        if (!model)
            model = h.makeModel();
        model->refresh();
    }

    CatHerd::Services services()
    {
        CatHerd::Services s;
        s.model = model.get();
        s.settings = &h.settings;
        s.wallClock = &h.time;
        s.scheduler = &h.time;
        s.alarm = &alarm;
        s.mediaTime = [this] { return h.time.now().seconds; };
        s.uptime = [this] { return h.time.now().seconds; };
        s.fields = &fields;
        s.windows = &windows;
        s.aboveCats = aboveCats;
        s.power = &h.power;
        s.random = &random;
        s.screens = [this] { return screens; };
        s.pointer = [this] { return pointer; };
        // Qt's y grows downward from the top of the 1080 high first screen.
        s.fromQt = [](const QRectF& r) {
            return QRectF(r.x(), 1080 - r.y() - r.height(), r.width(), r.height());
        };
        s.reduceMotion = [this] { return reduceMotion; };
        s.tileFrame = [this](const QString& id) -> std::optional<QRectF> {
            const auto found = tiles.find(id);
            return found == tiles.end() ? std::nullopt : std::optional(found->second);
        };
        s.whyNoTile = [this](const QString& id) {
            return tiles.contains(id) ? QStringLiteral("fine") : QStringLiteral("no tile");
        };
        s.iconFrame = [this] { return icon; };
        s.whyNoIcon = [this] { return icon ? QStringLiteral("fine") : QStringLiteral("none"); };
        s.makeRig = [this](Cat& cat) {
            auto rig = std::make_unique<test::FakeCatRig>();
            rigs[cat.id()] = rig.get();
            return rig;
        };
        s.forgetOtherSizes = [this](CatSize size) { forgotten.push_back(size); };
        s.launched = h.time.now() - 3.4;
        return s;
    }

    CatHerd& makeHerd()
    {
        if (!model)
            show({});
        herd = std::make_unique<CatHerd>(services());
        return *herd;
    }

    // Every session gets a tile on screen.
    void tileFor(const QString& id, int row = 0)
    {
        tiles[id] = QRectF(100, 900 - row * 90, 240, 80);
    }

    // Three waiting sessions, s0 to s2, each with its tile, and a herd that has let their cats
    // out.
    void threeCatsOut()
    {
        h.settings.set(CatSettings::everyTile, true);
        std::vector<Session> sessions;
        for (int i = 0; i < 3; ++i) {
            sessions.push_back(waiting(QStringLiteral("s%1").arg(i), 100 + i));
            tileFor(sessions.back().id, i);
        }
        show(sessions);
        makeHerd().sync();
    }

    // The clock runs until the cats have settled and the herd rests, for 40 s at the most.
    bool untilResting()
    {
        for (int i = 0; i < 800 && !herd->isResting(); ++i)
            h.time.advance(0.05);
        return herd->isResting();
    }

    // The size is changed at rest; the clock runs until the cats walk to their places at that
    // size, for `steps` frames at the most. Whether they did.
    bool sizeChangeSeats(CatSize size, int steps)
    {
        const QString walk = QStringLiteral("cats walk (now %1, each to its place at that size)")
                                 .arg(toString(size));
        const qsizetype before = logged(walk);
        CatSizes::save(size, h.settings);
        for (int i = 0; i < steps && logged(walk) == before; ++i)
            h.time.advance(0.05);
        return logged(walk) != before;
    }

    QStringList out() const
    {
        QStringList ids;
        for (const Cat* cat : herd->catsOut())
            ids << cat->id();
        return ids;
    }
    QStringList goingHome() const
    {
        QStringList ids;
        for (const Cat* cat : herd->catsOut()) {
            if (cat->isGoingHome())
                ids << cat->id();
        }
        return ids;
    }
};

} // namespace

TEST_F(CatHerdTest, TenOldestWaitingSessionsGetCatsAndTheEleventhFollowsOneSentHome)
{
    h.settings.set(CatSettings::everyTile, true);
    std::vector<Session> sessions;
    // s11 waits longest; s3 to s11 are the nine oldest, and s0, s1 and s2 wait equally long
    // for the tenth place, which the model's order decides.
    for (int i = 0; i < 12; ++i) {
        sessions.push_back(waiting(QStringLiteral("s%1").arg(i), 100 + i * 10));
        tileFor(sessions.back().id, i);
    }
    for (int i : {0, 1}) {
        sessions[i].statusUpdatedAt = sessions[2].statusUpdatedAt;
        sessions[i].startedAt = sessions[2].startedAt;
    }
    show(sessions);
    QStringList tied;
    for (const TrackedSession& tracked : model->sessions()) {
        if (QStringList{QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2")}.contains(
                tracked.id()))
            tied << tracked.id();
    }
    ASSERT_EQ(tied.size(), 3);
    makeHerd().sync();

    QStringList expected{tied[0]};
    for (int i = 3; i < 12; ++i)
        expected << QStringLiteral("s%1").arg(i);
    QStringList sorted = out();
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(rigs.size(), 10u);
    EXPECT_EQ(rigs.at(QStringLiteral("s11"))->count(QStringLiteral("appear")), 1);

    // Sending one home counts candidates: the next in line comes out at that same sync, while
    // the one sent home is still on its way.
    herd->sendHome(QStringLiteral("s9"));
    EXPECT_EQ(out().size(), 11);
    EXPECT_EQ(goingHome(), QStringList{QStringLiteral("s9")});
    EXPECT_TRUE(out().contains(tied[1]));
    EXPECT_FALSE(out().contains(tied[2]));
    EXPECT_EQ(logged(named(QStringLiteral("cat going home: 'Fix s9'"))), 1);
}

TEST_F(CatHerdTest, AScreenWithRoomForFewerCatsCapsThem)
{
    h.settings.set(CatSettings::everyTile, true);
    screens = {{QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 300)}};
    pointer = QPointF(200, 150);
    std::vector<Session> sessions;
    for (int i = 0; i < 5; ++i) {
        sessions.push_back(waiting(QStringLiteral("s%1").arg(i), 100 + i));
        tileFor(sessions.back().id);
    }
    show(sessions);
    makeHerd().sync();
    EXPECT_EQ(int(out().size()), CatSeating::room(400, CatSize::medium));
}

TEST_F(CatHerdTest, WhichTilesNag)
{
    struct Row {
        const char* name;
        std::optional<bool> everyTile;
        std::optional<bool> tick; // the tile's own choice
        std::optional<bool> whenWaiting;
        std::optional<bool> whenFinished;
        bool finished; // the session finished rather than waits
        bool cat;
    };
    const Row rows[] = {
        {"nothing chosen", {}, {}, {}, {}, false, false},
        {"every tile", true, {}, {}, {}, false, true},
        {"the tile ticked", {}, true, {}, {}, false, true},
        {"a tile's no beats every tile", true, false, {}, {}, false, false},
        {"finished, both events on", true, {}, {}, {}, true, true},
        {"finished, finished off", true, {}, true, false, true, false},
        {"waiting, waiting off", true, {}, false, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& key : {CatSettings::everyTile.key, CatSettings::whenWaiting.key,
                                   CatSettings::whenFinished.key, CatSettings::tiles.key})
            h.settings.remove(key);
        if (row.everyTile)
            h.settings.set(CatSettings::everyTile, *row.everyTile);
        if (row.whenWaiting)
            h.settings.set(CatSettings::whenWaiting, *row.whenWaiting);
        if (row.whenFinished)
            h.settings.set(CatSettings::whenFinished, *row.whenFinished);
        Session s = waiting(QStringLiteral("a"), 60);
        if (row.finished) {
            s.status = SessionStatus::idle;
            s.lastActivityAt = h.time.now() - 60;
        }
        show({s});
        tileFor(QStringLiteral("a"));
        if (row.tick)
            h.settings.set(CatSettings::tiles,
                           QVariantMap{{QStringLiteral("tile:") + Nicknames::key(s), *row.tick}});
        makeHerd().sync();
        ASSERT_EQ(model->sessions().front().state,
                  row.finished ? TriageState::done : TriageState::blocked);
        EXPECT_EQ(out().size(), row.cat ? 1 : 0);
    }
}

TEST_F(CatHerdTest, DozAvaSendsHomeAtOnceAndLetsOutAtOnce)
{
    const Session s = waiting(QStringLiteral("a"), 60);
    show({s});
    tileFor(s.id);
    makeHerd().sync();
    EXPECT_TRUE(out().isEmpty());
    EXPECT_FALSE(herd->nags(s));

    int ticks = 0;
    QObject::connect(herd.get(), &CatHerd::ticksChanged, [&] { ++ticks; });
    herd->setNags(true, s);
    EXPECT_EQ(out(), QStringList{s.id});
    EXPECT_TRUE(herd->nags(s));
    herd->setNags(false, s);
    EXPECT_EQ(goingHome(), QStringList{s.id});
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(h.settings.get(CatSettings::tiles),
              (QVariantMap{{QStringLiteral("tile:") + Nicknames::key(s), false}}));

    // A new herd reads the choice back; anything but Booleans reads as none.
    EXPECT_FALSE(CatHerd(services()).nags(s));
    h.settings.setValue(CatSettings::tiles.key,
                        QVariantMap{{QStringLiteral("tile:") + Nicknames::key(s), 1}});
    h.settings.set(CatSettings::everyTile, true);
    EXPECT_TRUE(CatHerd(services()).nags(s));
}

// Another program rewrites settings.json: the cats follow within a second, as they do when
// the settings window changes a cat setting.
TEST_F(CatHerdTest, AHandEditOfTheCatSettingsReachesTheCatsAtOnce)
{
    const Session a = waiting(QStringLiteral("a"), 60);
    const Session b = waiting(QStringLiteral("b"), 50);
    show({a, b});
    tileFor(a.id);
    tileFor(b.id, 1);
    makeHerd().sync();
    ASSERT_TRUE(out().isEmpty());
    int ticks = 0;
    QObject::connect(herd.get(), &CatHerd::ticksChanged, [&] { ++ticks; });

    auto edit = [this](const QJsonObject& file) {
        h.home.write(h.home.paths().settingsFile().mid(h.home.path().size() + 1),
                     QJsonDocument(file).toJson());
        h.settings.reload();
        h.time.advance(0.3);
    };
    edit({{CatSettings::everyTile.key, true}});
    EXPECT_EQ(out(), (QStringList{a.id, b.id}));

    // A tile's own choice, written by hand, beats every tile.
    edit({{CatSettings::everyTile.key, true},
          {CatSettings::tiles.key,
           QJsonObject{{QStringLiteral("tile:") + Nicknames::key(b), false}}}});
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(herd->nags(b));
    EXPECT_EQ(goingHome(), QStringList{b.id});
}

TEST_F(CatHerdTest, ACatSentHomeStaysUntilItsSessionWaitsAnew)
{
    h.settings.set(CatSettings::everyTile, true);
    Session s = waiting(QStringLiteral("a"), 60);
    show({s});
    tileFor(s.id);
    makeHerd().sync();
    herd->sendHome(s.id);
    h.time.advance(10);
    EXPECT_TRUE(out().isEmpty());
    herd->sync();
    EXPECT_TRUE(out().isEmpty());

    s.statusUpdatedAt = h.time.now() - 1;
    show({s});
    herd->sync();
    EXPECT_EQ(out(), QStringList{s.id});
}

TEST_F(CatHerdTest, WithNowhereToComeOutOfACatWaitsTwoSecondsThenLeavesTheBottom)
{
    h.settings.set(CatSettings::everyTile, true);
    show({waiting(QStringLiteral("a"), 60)});
    makeHerd().sync();
    EXPECT_TRUE(out().isEmpty());
    EXPECT_TRUE(herd->syncPending());
    // More syncs meanwhile never stack a second retry.
    herd->sync();
    herd->sync();
    EXPECT_EQ(h.time.pending(), 1);

    h.time.advance(1.9);
    EXPECT_TRUE(out().isEmpty());
    h.time.advance(0.2);
    ASSERT_EQ(out(), QStringList{QStringLiteral("a")});
    const Cat* cat = herd->cat(QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(cat->position().x(), pointer.x());
    EXPECT_DOUBLE_EQ(cat->position().y(), visible.top() + Cat::startHeight);
    EXPECT_TRUE(herd->waitingSince().isEmpty());
    EXPECT_EQ(logged(named(QStringLiteral("cat out for 'Fix a': from the bottom of the screen — "
                                          "tile: no tile, icon: none, "))),
              1);
}

TEST_F(CatHerdTest, UnderReducedMotionACatFromTheIconStartsAtTheBottom)
{
    h.settings.set(CatSettings::everyTile, true);
    icon = QRectF(1800, 1050, 24, 24);
    reduceMotion = true;
    show({waiting(QStringLiteral("a"), 60)});
    makeHerd().sync();
    ASSERT_EQ(out().size(), 1);
    const Cat* cat = herd->cat(QStringLiteral("a"));
    EXPECT_FALSE(cat->source());
    EXPECT_DOUBLE_EQ(cat->position().y(), visible.top() + Cat::startHeight);
    EXPECT_EQ(logged(QStringLiteral("from the menu bar icon — tile: no tile, icon: fine, ")), 1);
}

TEST_F(CatHerdTest, ASizeChangeReachesSeatingCatsAndCaches)
{
    threeCatsOut();
    EXPECT_TRUE(forgotten.empty());
    EXPECT_EQ(logged(QStringLiteral("cats: size now")), 0);

    CatSizes::save(CatSize::large, h.settings);
    herd->sync();
    EXPECT_EQ(herd->seating().size(), CatSize::large);
    EXPECT_EQ(forgotten, std::vector<CatSize>{CatSize::large});
    for (const Cat* cat : herd->catsOut())
        EXPECT_EQ(cat->pendingSize().value_or(cat->size()), CatSize::large);
    EXPECT_EQ(logged(QStringLiteral("cats: size now large, 3 out")), 1);

    // Stored before the herd is made: the first sync applies it with no cat out.
    CatHerd fresh(services());
    show({});
    fresh.sync();
    EXPECT_EQ(fresh.seating().size(), CatSize::large);
    EXPECT_EQ(logged(QStringLiteral("cats: size now large, 0 out")), 1);
}

// With the pointer still and the clock at rest, a new size seats the cats anew at once.
TEST_F(CatHerdTest, AtRestASizeChangeSeatsTheCatsAgainWithinASecond)
{
    fields.reportsMoves = true;
    threeCatsOut();
    ASSERT_TRUE(untilResting());
    EXPECT_TRUE(sizeChangeSeats(CatSize::large, 20));
    EXPECT_EQ(logged(QStringLiteral("cats walk (now large, each to its place at that size)")), 1);
    EXPECT_FALSE(herd->isResting());
}

// Sixty changes of the size, each made at another moment of the resting clock's round: one
// that the clock's own periodic sync applies, just before the deferred one, seats the cats as
// surely as any.
TEST_F(CatHerdTest, AtRestEverySizeChangeSeatsTheCatsWhateverTheMomentOfTheClock)
{
    fields.reportsMoves = true;
    threeCatsOut();
    const CatSize sizes[] = {CatSize::large, CatSize::small, CatSize::medium};
    int missed = 0;
    for (int change = 0; change < 60; ++change) {
        ASSERT_TRUE(untilResting()) << "change " << change;
        // A little further into the clock's round each time.
        h.time.advance(0.037 * (change % 60));
        const CatSize size = sizes[change % 3];
        if (!sizeChangeSeats(size, 40)) {
            ++missed;
            ADD_FAILURE() << "change " << change << " to " << toString(size).toStdString()
                          << " seated no cat within 2 s";
        }
    }
    EXPECT_EQ(missed, 0);
}

TEST_F(CatHerdTest, TheClockSlowsDownAsTheCatsSettleAndStopsWithoutCats)
{
    h.settings.set(CatSettings::everyTile, true);
    const Session s = waiting(QStringLiteral("a"), 60);
    show({s});
    tileFor(s.id);
    makeHerd().sync();
    // A new cat must be placed: the fast rate.
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::fastRate);

    h.time.advance(0.05);
    // The seating sends it to its first place; it walks.
    EXPECT_EQ(logged(named(QStringLiteral("cats walk (first out): 'Fix a' to place 0"))), 1);
    for (int i = 0; i < 400 && herd->timerInterval() != CatHerd::restRate; ++i)
        h.time.advance(0.05);
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::restRate);
    EXPECT_FALSE(herd->pointerNear());

    // The pointer on the cat: the near rate.
    pointer = herd->cat(s.id)->position();
    h.time.advance(0.3);
    EXPECT_TRUE(herd->pointerNear());
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::nearRate);
    // The pointer resting by the seated cat keeps the near rate: the cat's idle life runs in
    // real time, which the rest rate's capped steps would slow to 0.4 of it.
    h.time.advance(CatHerd::settleAfter + 0.1);
    EXPECT_TRUE(herd->pointerNear());
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::nearRate);
    EXPECT_FALSE(herd->isResting());
    pointer += QPointF(3, 0);
    h.time.advance(CatHerd::restRate);
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::nearRate);

    herd->sendAllHome();
    for (int i = 0; i < 400 && !out().isEmpty(); ++i)
        h.time.advance(0.05);
    EXPECT_TRUE(out().isEmpty());
    EXPECT_DOUBLE_EQ(herd->timerInterval(), 0);
    EXPECT_EQ(fields.closeAlls, 1);
    EXPECT_EQ(herd->seating(), CatSeating(CatSize::medium));
    const int pending = h.time.pending();
    h.time.advance(5);
    EXPECT_EQ(fields.closeAlls, 1);
    EXPECT_LE(h.time.pending(), pending);

    const QString text = log();
    const qsizetype fast = text.indexOf(QStringLiteral("cats clock: 30 ticks a second"));
    const qsizetype rest = text.indexOf(QStringLiteral("cats clock: 4 ticks a second"));
    const qsizetype stop = text.lastIndexOf(QStringLiteral("cats clock: stopped, no cat out"));
    EXPECT_GE(fast, 0);
    EXPECT_GT(rest, fast);
    EXPECT_GT(stop, rest);
}

TEST_F(CatHerdTest, PowerSavingSlowsTheFastRate)
{
    h.settings.set(CatSettings::everyTile, true);
    show({waiting(QStringLiteral("a"), 60)});
    tileFor(QStringLiteral("a"));
    h.power.lowPower = true;
    makeHerd().sync();
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::fastRateSaving);
}

TEST_F(CatHerdTest, PointerJitterDoesNotCountAsMoving)
{
    h.settings.set(CatSettings::everyTile, true);
    show({waiting(QStringLiteral("a"), 60)});
    tileFor(QStringLiteral("a"));
    makeHerd().sync();
    h.time.advance(0.1);
    const Date still = herd->stillSince();
    for (int i = 0; i < 20; ++i) {
        pointer += QPointF(i % 2 ? -1 : 1, 0);
        h.time.advance(0.1);
    }
    EXPECT_EQ(herd->stillSince(), still);
    pointer += QPointF(3, 0);
    h.time.advance(0.3);
    EXPECT_GT(herd->stillSince(), still);
}

TEST_F(CatHerdTest, SnoozesWakeOnTheWallClockOneAfterTheOther)
{
    h.settings.set(CatSettings::everyTile, true);
    const Session a = waiting(QStringLiteral("a"), 60);
    const Session b = waiting(QStringLiteral("b"), 50);
    show({a, b});
    tileFor(a.id);
    tileFor(b.id, 1);
    makeHerd().sync();
    const Date start = h.time.now();
    herd->snooze(a.id, 1);
    herd->snooze(b.id, 5);
    EXPECT_EQ(logged(named(QStringLiteral("cat snoozed for 'Fix a': 1 min"))), 1);
    EXPECT_EQ(logged(named(QStringLiteral("cat snoozed for 'Fix b': 5 min"))), 1);
    EXPECT_EQ(herd->wakeAt(), start + 60);

    h.time.advance(30);
    EXPECT_TRUE(out().isEmpty());
    h.time.advance(31);
    EXPECT_EQ(out(), QStringList{a.id});
    EXPECT_EQ(herd->wakeAt(), start + 300);
    EXPECT_EQ(alarm.deadlines, (std::vector<Date>{start + 60, start + 300}));

    // A session gone from the board gets no stay.
    herd->snooze(QStringLiteral("gone"), 1);
    EXPECT_EQ(logged(named(QStringLiteral("cat snoozed for 'Fix gone'"))), 0);
}

TEST_F(CatHerdTest, ModifierClicksDoWhatTheSettingsSay)
{
    struct Row {
        const char* name;
        CatClickModifier modifier;
        std::optional<CatClickAction> chosen;
        QString line;
        std::optional<double> snoozedFor; // a stay with an end; none for sent home
        bool nags;
    };
    const Row rows[] = {
        {"command by default",
         CatClickModifier::command,
         {},
         QStringLiteral("cat Ctrl-click for 'Fix a': send home"),
         {},
         true},
        {"option by default",
         CatClickModifier::option,
         {},
         QStringLiteral("cat Alt-click for 'Fix a': snooze 5 min"),
         300.0,
         true},
        {"option with two minutes", CatClickModifier::option, CatClickAction::snooze2,
         QStringLiteral("cat Alt-click for 'Fix a': snooze 2 min"), 120.0, true},
        {"command stops nagging",
         CatClickModifier::command,
         CatClickAction::stopNagging,
         QStringLiteral("cat Ctrl-click for 'Fix a': Doz Ava off for its tile"),
         {},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        h.settings.remove(CatSettings::tiles.key);
        h.settings.set(CatSettings::everyTile, true);
        for (CatClickModifier m : CatClickModifiers::allCases)
            h.settings.remove(CatClickModifiers::key(m));
        if (row.chosen)
            CatClickModifiers::set(row.modifier, *row.chosen, h.settings);
        const Session s = waiting(QStringLiteral("a"), 60);
        show({s});
        tileFor(s.id);
        makeHerd().sync();
        const qsizetype before = logged(named(row.line));
        herd->click(*herd->cat(s.id), row.modifier);
        EXPECT_EQ(logged(named(row.line)), before + 1);
        EXPECT_EQ(goingHome(), QStringList{s.id});
        EXPECT_EQ(herd->nags(s), row.nags);
        if (row.nags) {
            ASSERT_TRUE(herd->home().stays().contains(s.id));
            const CatsHome::Stay stay = herd->home().stays().value(s.id);
            EXPECT_EQ(stay.since, model->sessions().front().since);
            EXPECT_EQ(stay.until.has_value(), row.snoozedFor.has_value());
            if (row.snoozedFor) {
                EXPECT_EQ(*stay.until, h.time.now() + *row.snoozedFor);
            }
        } else {
            EXPECT_TRUE(herd->home().stays().isEmpty());
        }
    }
}

TEST_F(CatHerdTest, AClickOnTheCatOfASessionGoneFromTheBoardSendsItHome)
{
    h.settings.set(CatSettings::everyTile, true);
    show({waiting(QStringLiteral("a"), 60)});
    tileFor(QStringLiteral("a"));
    makeHerd().sync();
    const QString line = named(QStringLiteral(
        "cat Ctrl-click for 'Fix a': send home skipped, its session has left the board"));
    show({});
    herd->click(*herd->cat(QStringLiteral("a")), CatClickModifier::command);
    EXPECT_EQ(logged(line), 1);
    EXPECT_EQ(goingHome(), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(herd->home().stays().isEmpty());
}

TEST_F(CatHerdTest, APlainClickOpensTheSessionAndSendsTheCatHome)
{
    h.settings.set(CatSettings::everyTile, true);
    show({waiting(QStringLiteral("a"), 60)});
    tileFor(QStringLiteral("a"));
    makeHerd().sync();
    herd->cat(QStringLiteral("a"))->onClick();
    EXPECT_EQ(code->focused.size(), 1u);
    EXPECT_EQ(goingHome(), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(herd->home().stays().contains(QStringLiteral("a")));
}

TEST_F(CatHerdTest, SendAllHomeRecordsStaysOnlyForSessionsOnTheBoard)
{
    threeCatsOut();
    // s2 leaves the board.
    std::vector<Session> sessions = code->sessions;
    sessions.pop_back();
    show(sessions);
    herd->sendAllHome();
    EXPECT_EQ(goingHome().size(), 3);
    EXPECT_EQ(herd->home().stays().size(), 2);
    EXPECT_FALSE(herd->home().stays().contains(QStringLiteral("s2")));
}

TEST_F(CatHerdTest, EdgesAreScreensTheirTopStripAndAtMostFortyRectangles)
{
    makeHerd();
    for (int i = 0; i < 50; ++i)
        windows.windows.push_back({QRect(10 * i, 100, 400, 300), false});
    const std::vector<QRectF> edges = herd->edges(CatSize::medium);
    ASSERT_EQ(edges.size(), 41u);
    EXPECT_EQ(edges[0], screen);
    EXPECT_EQ(edges[1], QRectF(0, visible.bottom() - 12, 1920, 1080 - (visible.bottom() - 12)));
    EXPECT_EQ(edges[2], QRectF(0, 1080 - 400, 400, 300));
    EXPECT_EQ(edges[40], QRectF(380, 1080 - 400, 400, 300));

    // Without a top strip a screen gives its frame only; small windows are no edges, ours are.
    screens = {{screen, QRectF(0, 40, 1920, 1040)},
               {QRectF(1920, 0, 1280, 800), QRectF(1920, 0, 1280, 800)}};
    windows.windows = {{QRect(0, 0, 80, 300), false},
                       {QRect(0, 0, 300, 60), false},
                       {QRect(0, 0, 300, 300), true},
                       {QRect(5, 10, 81, 61), false}};
    EXPECT_EQ(herd->edges(CatSize::large),
              (std::vector<QRectF>{screen, QRectF(1920, 0, 1280, 800),
                                   QRectF(0, 1080 - 300, 300, 300), QRectF(5, 1080 - 71, 81, 61)}));
    screens.clear();
    EXPECT_TRUE(herd->edges(CatSize::small).empty());
}

TEST_F(CatHerdTest, OurWindowsAreObstaclesSaveThoseAboveTheCats)
{
    // The board, Settings, the report, the search panel and another program's window.
    const quint64 search = 0x600004;
    windows.windows = {{QRect(100, 100, 300, 200), true, 0x600001},
                       {QRect(500, 100, 300, 200), true, 0x600002},
                       {QRect(500, 400, 300, 200), true, 0x600003},
                       {QRect(100, 400, 300, 200), true, search},
                       {QRect(900, 100, 300, 200), false, 0x700001}};
    aboveCats = [search](quint64 id) { return id == search; };
    makeHerd();
    const std::vector<QRectF> edges = herd->edges(CatSize::medium);
    const QRectF strip(0, visible.bottom() - 12, 1920, 1080 - (visible.bottom() - 12));
    EXPECT_EQ(edges, (std::vector<QRectF>{screen, strip, QRectF(100, 1080 - 300, 300, 200),
                                          QRectF(500, 1080 - 300, 300, 200),
                                          QRectF(500, 1080 - 600, 300, 200),
                                          QRectF(900, 1080 - 300, 300, 200)}));

    // In a walk plan the board's border is one the cat hops.
    std::vector<Session> sessions{waiting(QStringLiteral("s0"), 100)};
    tileFor(sessions.back().id, 0);
    h.settings.set(CatSettings::everyTile, true);
    show(sessions);
    herd->sync();
    h.time.advance(0.05);
    const Cat* cat = herd->catsOut().front();
    EXPECT_NE(std::find(cat->obstacles().begin(), cat->obstacles().end(),
                        QRectF(100, 1080 - 300, 300, 200)),
              cat->obstacles().end());
}

TEST_F(CatHerdTest, VisibleFrameIsThatOfTheScreenUnderThePoint)
{
    const QRectF second(1920, 0, 1280, 800);
    screens = {{screen, visible}, {second, second.adjusted(0, 0, 0, -30)}};
    makeHerd();
    EXPECT_EQ(herd->visibleFrame(QPointF(10, 10)), visible);
    EXPECT_EQ(herd->visibleFrame(QPointF(2000, 10)), second.adjusted(0, 0, 0, -30));
    // The top edge belongs to a screen, the bottom one does not.
    EXPECT_EQ(herd->visibleFrame(QPointF(2000, 800)), second.adjusted(0, 0, 0, -30));
    EXPECT_EQ(herd->visibleFrame(QPointF(2000, 0)), visible);
    EXPECT_EQ(herd->visibleFrame(QPointF(-500, -500)), visible);
    screens.clear();
    EXPECT_EQ(herd->visibleFrame(QPointF(10, 10)), QRectF());
}

TEST_F(CatHerdTest, WalkingCatsGetObstaclesAndFollowingIsCountedThenReported)
{
    windows.windows = {{QRect(300, 300, 400, 300), false}};
    threeCatsOut();
    h.time.advance(0.05);
    for (const Cat* cat : herd->catsOut())
        EXPECT_EQ(cat->obstacles().size(), 3u);
    EXPECT_EQ(windows.asked, 1);
    for (int i = 0; i < 400 && herd->timerInterval() != CatHerd::restRate; ++i)
        h.time.advance(0.05);
    ASSERT_DOUBLE_EQ(herd->timerInterval(), CatHerd::restRate);

    // Far away: the cats get up to follow, and say so.
    pointer = QPointF(1500, 700);
    for (int i = 0; i < 20; ++i)
        h.time.advance(0.05);
    EXPECT_EQ(logged(QStringLiteral("pt, getting up to follow")), 1);
    // Small moves while they follow only change their course: counted, then one line.
    for (int step = 0; step < 6; ++step) {
        pointer += QPointF(40, 0);
        h.time.advance(0.3);
    }
    for (int i = 0; i < 400 && herd->timerInterval() != CatHerd::restRate; ++i)
        h.time.advance(0.05);
    EXPECT_EQ(herd->keepUps(), 0);
    EXPECT_EQ(logged(QStringLiteral("cats sat down again after following, ")), 1);
}

TEST_F(CatHerdTest, ACatFromTheIconLetsGoOfItOnTheFirstTickAtFullSize)
{
    h.settings.set(CatSettings::everyTile, true);
    icon = QRectF(1800, 1050, 24, 24);
    show({waiting(QStringLiteral("a"), 60)});
    makeHerd().sync();
    const Cat* cat = herd->cat(QStringLiteral("a"));
    ASSERT_TRUE(cat && cat->source());
    EXPECT_EQ(logged(QStringLiteral("from the menu bar icon — tile: no tile, icon: fine, ")), 1);
    bool shrunkWithSource = true;
    int ticks = 0;
    for (; ticks < 300 && cat->source(); ++ticks) {
        shrunkWithSource = shrunkWithSource && cat->shrink(cat->position()) < 0.999;
        h.time.advance(CatHerd::fastRate);
    }
    EXPECT_FALSE(cat->source());
    EXPECT_TRUE(shrunkWithSource);
    EXPECT_GT(ticks, 1);
}

// What a cat looks like at a tick of the clock.
struct Look {
    double at = 0;
    CatPose pose = CatPose::standing;
    bool blinking = false;
    double tail = 0;
    int doze = 0;
    bool petted = false;
    QPointF position;
    bool heading = false; // told to walk somewhere
    bool operator==(const Look&) const = default;
};

TEST_F(CatHerdTest, AtRestTheClockSleepsThroughTheTicksThatChangeNothingAndTheCatsLookTheSame)
{
    // Two herds over the same sessions, pointer and clock: one whose windows report every move
    // of the pointer, whose clock sleeps through the ticks at rest, and one that looks for the
    // pointer at each tick. The cats must look the same at the same moments, and the sleeping
    // clock must tick only when something changes.
    h.settings.set(CatSettings::everyTile, true);
    const Session s = waiting(QStringLiteral("a"), 60);
    show({s});
    tileFor(s.id);
    pointer = QPointF(700, 500);
    struct Run {
        test::FakeCatFields fields{{screen}};
        CatRandom random{7};
        test::FakeCatRig* rig = nullptr;
        std::unique_ptr<CatHerd> herd;
        std::vector<Look> shown; // at the steps where the look changed
        int ticks = 0;
        int refreshesOnQuietTicks = 0;
    };
    std::array<Run, 2> runs;
    runs[0].fields.reportsMoves = true;
    for (Run& run : runs) {
        CatHerd::Services s = services();
        s.fields = &run.fields;
        s.random = &run.random;
        s.makeRig = [&run](Cat&) {
            auto rig = std::make_unique<test::FakeCatRig>();
            run.rig = rig.get();
            return rig;
        };
        run.herd = std::make_unique<CatHerd>(std::move(s));
        run.herd->sync();
    }
    const Date start = h.time.now();
    auto look = [&](const Run& run) {
        const Cat* cat = run.herd->cat(s.id);
        return Look{
            h.time.now() - start, cat->pose(),     cat->isBlinking(), cat->tailAngle(),
            cat->dozePhase(),     cat->isPetted(), cat->position(),   cat->target().has_value()};
    };
    // Steps shorter than the gap between a tick and the end of a blink or a tail's next angle.
    auto step = [&](double seconds) {
        for (double gone = 0; gone < seconds - 1e-9; gone += 0.05) {
            std::array<size_t, 2> ticks{};
            std::array<int, 2> refreshes{};
            for (size_t i = 0; i < 2; ++i) {
                ticks[i] = runs[i].fields.clicksAt.size();
                refreshes[i] = runs[i].rig->count(QStringLiteral("refresh"));
            }
            h.time.advance(0.05);
            // The windows report the pointer's moves, and more: a report may come with the
            // pointer where it was.
            runs[0].herd->pointerMoved();
            // Looked at every step, ticked or not: a blink's end and a swish's steps come on
            // timers of their own.
            for (size_t i = 0; i < 2; ++i) {
                Run& run = runs[i];
                const bool ticked = run.fields.clicksAt.size() != ticks[i];
                run.ticks += ticked ? 1 : 0;
                Look now = look(run);
                Look before = run.shown.empty() ? Look{} : run.shown.back();
                before.at = now.at;
                if (run.shown.empty() || now != before)
                    run.shown.push_back(now);
                else if (ticked && run.rig->count(QStringLiteral("refresh")) != refreshes[i] &&
                         !now.heading && !now.blinking && now.tail == 0)
                    ++run.refreshesOnQuietTicks;
            }
        }
    };

    // Out, seated, then lying and asleep with the pointer still, away from the cat.
    step(140);
    ASSERT_EQ(runs[0].herd->cat(s.id)->pose(), CatPose::sleeping);
    EXPECT_TRUE(runs[0].herd->isResting());
    EXPECT_FALSE(runs[1].herd->isResting());
    EXPECT_DOUBLE_EQ(runs[0].herd->timerInterval(), CatHerd::restRate);

    // The pointer comes onto the cat, rests there, which keeps the near rate, and leaves again.
    pointer = runs[0].herd->cat(s.id)->position() + QPointF(3, 7);
    step(0.3);
    EXPECT_FALSE(runs[0].herd->isResting());
    EXPECT_DOUBLE_EQ(runs[0].herd->timerInterval(), CatHerd::nearRate);
    step(10);
    EXPECT_FALSE(runs[0].herd->isResting());
    EXPECT_DOUBLE_EQ(runs[0].herd->timerInterval(), CatHerd::nearRate);
    pointer = QPointF(600, 400);
    step(30);

    ASSERT_GT(runs[1].shown.size(), 20u);
    ASSERT_EQ(runs[0].shown.size(), runs[1].shown.size());
    for (size_t i = 0; i < runs[1].shown.size(); ++i) {
        const Look& a = runs[0].shown[i];
        const Look& b = runs[1].shown[i];
        EXPECT_NEAR(a.at, b.at, 1e-6) << i;
        EXPECT_EQ(a.pose, b.pose) << i << " at " << b.at;
        EXPECT_EQ(a.blinking, b.blinking) << i << " at " << b.at;
        EXPECT_EQ(a.tail, b.tail) << i << " at " << b.at;
        EXPECT_EQ(a.doze, b.doze) << i << " at " << b.at;
        EXPECT_EQ(a.petted, b.petted) << i << " at " << b.at;
        EXPECT_EQ(a.position, b.position) << i << " at " << b.at;
    }
    // The sleeping clock ticked for a fraction of the looking one's ticks.
    EXPECT_LT(runs[0].ticks * 2, runs[1].ticks);
    // A tick that changed nothing drew nothing anew.
    EXPECT_EQ(runs[0].refreshesOnQuietTicks, 0);
    EXPECT_EQ(runs[1].refreshesOnQuietTicks, 0);
}

TEST_F(CatHerdTest, AtRestOnlyAMoveOfThePointerWakesTheClockAtItsNextTick)
{
    h.settings.set(CatSettings::everyTile, true);
    fields.reportsMoves = true;
    const Session s = waiting(QStringLiteral("a"), 60);
    show({s});
    tileFor(s.id);
    makeHerd().sync();
    for (int i = 0; i < 400 && !herd->isResting(); ++i)
        h.time.advance(0.05);
    ASSERT_TRUE(herd->isResting());
    Cat* cat = herd->cat(s.id);
    ASSERT_EQ(cat->pose(), CatPose::sitting);

    const size_t ticks = fields.clicksAt.size();
    // The pointer comes onto the cat: the next tick of the rest rate sees it.
    pointer = cat->position();
    herd->pointerMoved();
    EXPECT_TRUE(herd->isResting());
    h.time.advance(CatHerd::restRate);
    ASSERT_GT(fields.clicksAt.size(), ticks);
    EXPECT_EQ(fields.clicksAt[ticks], pointer);
    EXPECT_FALSE(herd->isResting());
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::nearRate);
    EXPECT_TRUE(herd->pointerNear());

    // Resting on the cat, the pointer keeps the near rate.
    h.time.advance(CatHerd::settleAfter + 1);
    EXPECT_FALSE(herd->isResting());
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::nearRate);
    // The pointer moves on a little, away from the cat: the clock runs at its rest rate again
    // until the pointer has been still a while, then rests.
    pointer = cat->position() + QPointF(0, 80);
    herd->pointerMoved();
    h.time.advance(CatHerd::restRate);
    EXPECT_FALSE(herd->pointerNear());
    EXPECT_FALSE(herd->isResting());
    const size_t moved = fields.clicksAt.size();
    h.time.advance(CatHerd::restRate * 3);
    EXPECT_EQ(fields.clicksAt.size(), moved + 3);
    h.time.advance(CatHerd::settleAfter);
    EXPECT_TRUE(herd->isResting());

    // Windows that cannot report the pointer's moves keep the clock looking at each tick.
    fields.reportsMoves = false;
    h.time.advance(CatHerd::settleAfter + 1);
    EXPECT_FALSE(herd->isResting());
    EXPECT_DOUBLE_EQ(herd->timerInterval(), CatHerd::restRate);
    const size_t before = fields.clicksAt.size();
    h.time.advance(CatHerd::restRate * 4);
    EXPECT_EQ(fields.clicksAt.size(), before + 4);
}
