#include "core/search/SearchModel.h"

#include "core/base/Settings.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace purrlot;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString pastID = QStringLiteral("5c3a8e2b-1111-4222-8333-944455556666");

// A past Claude Code session, ended, in a folder that is still there.
SearchEntry past(QString id = pastID, QString folder = QStringLiteral("/w/web-app"),
                 double lastActive = 699'000'000)
{
    SearchEntry e;
    e.session.providerID = QStringLiteral("claude-code");
    e.session.id = std::move(id);
    e.folder = std::move(folder);
    e.folderExists = true;
    e.lastActive = Date{lastActive};
    e.title = QStringLiteral("fix the parser");
    return SearchEntry::make(std::move(e));
}

// The rest of the program as the model sees it: every call is written into `events`, the
// index's publications are kept for the test to send, checks wait for the test's answer.
struct Rig {
    test::TempHome home;
    Settings settings{home.path() + QStringLiteral("/settings.json")};
    test::FakeTime time;
    QStringList events;
    SessionActions::Terminal terminal = SessionActions::Terminal::terminal;
    bool claudeAppIsHere = true;
    T3Code::Reach t3 = T3Code::Reach::threads;
    QSet<QString> enabled{QStringLiteral("claude-code")};
    int snapshots = 0;
    SearchIndexPublish publish;
    std::vector<SearchPrimaryAction::Answer> checks;
    std::unique_ptr<SearchModel> model;

    SearchModel::Collaborators collaborators()
    {
        return {
            .settings = &settings,
            .clock = &time,
            .scheduler = &time,
            .snapshot =
                [this](Date now) {
                    ++snapshots;
                    SearchSnapshot s;
                    s.enabled = enabled;
                    s.takenAt = now;
                    return s;
                },
            .openIndex =
                [this](SearchSnapshot, Date, SearchIndexPublish p) {
                    events << QStringLiteral("index open");
                    publish = std::move(p);
                },
            .refreshIndex =
                [this](SearchSnapshot, SearchIndexPublish p) {
                    events << QStringLiteral("index refresh");
                    publish = std::move(p);
                },
            .closeIndex = [this] { events << QStringLiteral("index close"); },
            .terminal = [this] { return terminal; },
            .claudeAppIsHere = [this] { return claudeAppIsHere; },
            .t3Code = [this] { return t3; },
            .open = [this](const Session& s) { events << QStringLiteral("open ") + s.id; },
            .reopenInClaude =
                [this](const Session& s, const QString& id) {
                    events << QStringLiteral("reopen %1 %2").arg(s.id, id);
                    return true;
                },
            .check =
                [this](const SearchEntry& e, SearchPrimaryAction::Answer answer) {
                    events << QStringLiteral("check ") + e.session.id;
                    checks.push_back(std::move(answer));
                },
            .resume =
                [this](const SearchEntry& e, SessionActions::Terminal t) {
                    events << QStringLiteral("resume %1 in %2")
                                  .arg(e.session.id)
                                  .arg(t == SessionActions::Terminal::iTerm ? "iTerm" : "Terminal");
                },
            .openEndedInEditor = [this](const QString&, const QString&,
                                        const QString&) { return false; },
            .beep = [this] { events << QStringLiteral("beep"); },
            .log = [this](const QString& line) { events << QStringLiteral("log ") + line; },
            .zone = QTimeZone::utc(),
        };
    }

    Rig() { model = std::make_unique<SearchModel>(collaborators()); }

    // The index publishes from its own thread; the update reaches the model through the
    // event loop.
    void update(std::vector<SearchEntry> entries, bool isReading)
    {
        SearchIndexPublish p = publish;
        p(SearchIndexUpdate{std::make_shared<const std::vector<SearchEntry>>(std::move(entries)),
                            isReading});
        deliver();
    }
    static void deliver() { QCoreApplication::sendPostedEvents(); }
};

} // namespace

TEST(SearchModel, OpeningProbesTheWorldAndFeedsTheIndexUntilClosing)
{
    Rig rig;
    rig.claudeAppIsHere = false;
    rig.terminal = SessionActions::Terminal::iTerm;
    rig.t3 = T3Code::Reach::missing;
    EXPECT_TRUE(rig.events.isEmpty()); // nothing happens before the first showing

    rig.model->opened();
    EXPECT_TRUE(rig.model->isOpen());
    EXPECT_FALSE(rig.model->claudeAppIsHere());
    EXPECT_EQ(rig.model->terminal(), SessionActions::Terminal::iTerm);
    EXPECT_EQ(rig.model->t3Code(), T3Code::Reach::missing);
    EXPECT_EQ(rig.model->enabled(), rig.enabled);
    EXPECT_EQ(rig.model->focusRequest(), 1);
    EXPECT_EQ(rig.events, QStringList{"index open"});
    EXPECT_EQ(rig.snapshots, 1);

    rig.enabled << QStringLiteral("claude-app");
    rig.time.advance(4.9);
    EXPECT_EQ(rig.snapshots, 1);
    rig.time.advance(0.1);
    rig.time.advance(5);
    EXPECT_EQ(rig.snapshots, 3);
    EXPECT_EQ(rig.events, QStringList({"index open", "index refresh", "index refresh"}));
    EXPECT_EQ(rig.model->enabled(), rig.enabled);

    rig.model->closed();
    rig.model->closed(); // a second closing does nothing
    rig.time.advance(30);
    EXPECT_EQ(rig.snapshots, 3);
    EXPECT_EQ(rig.events.last(), QStringLiteral("index close"));
    EXPECT_EQ(rig.events.count(QStringLiteral("index close")), 1);

    // A new opening probes again.
    rig.claudeAppIsHere = true;
    rig.model->opened();
    EXPECT_TRUE(rig.model->claudeAppIsHere());
    EXPECT_EQ(rig.model->focusRequest(), 2);
}

TEST(SearchModel, TheTextSurvivesAReopeningWithinAMinute)
{
    struct Case {
        double closedFor;
        QString text;
    };
    for (const Case& c : {Case{0, "parser"}, Case{59, "parser"}, Case{59.9, "parser"}, Case{60, ""},
                          Case{3600, ""}}) {
        SCOPED_TRACE(c.closedFor);
        Rig rig;
        rig.model->opened();
        rig.model->setText(QStringLiteral("parser"));
        rig.model->closed();
        rig.time.jump(c.closedFor);
        rig.model->opened();
        EXPECT_EQ(rig.model->text(), c.text);
    }
}

TEST(SearchModel, IndexUpdatesCountOnlyWhileTheirOpeningLasts)
{
    Rig rig;
    rig.model->opened();
    SearchIndexPublish first = rig.publish;
    rig.update({past()}, true);
    EXPECT_TRUE(rig.model->hasLoaded());
    ASSERT_EQ(rig.model->entries().size(), 1u);

    // After closing, an update changes nothing.
    rig.model->closed();
    rig.update({}, false);
    EXPECT_EQ(rig.model->entries().size(), 1u);

    // Nor does a late update of the earlier opening once the panel is open again.
    rig.model->opened();
    EXPECT_FALSE(rig.model->hasLoaded());
    first(SearchIndexUpdate{});
    Rig::deliver();
    EXPECT_FALSE(rig.model->hasLoaded());
    EXPECT_EQ(rig.model->entries().size(), 1u); // the list keeps its last entries meanwhile

    rig.update({}, false);
    EXPECT_TRUE(rig.model->entries().empty());
}

TEST(SearchModel, TheReadingHintShowsOnlyForAReadLongerThanAQuarterSecond)
{
    {
        Rig rig;
        rig.model->opened();
        EXPECT_TRUE(rig.model->isReading());
        rig.time.advance(0.2);
        rig.update({past()}, true);
        rig.update({past()}, false);
        EXPECT_FALSE(rig.model->isReading());
        rig.time.advance(1);
        EXPECT_FALSE(rig.model->showsReading());
    }
    {
        Rig rig;
        rig.model->opened();
        rig.update({past()}, true);
        rig.time.advance(0.24);
        EXPECT_FALSE(rig.model->showsReading());
        rig.time.advance(0.01);
        EXPECT_TRUE(rig.model->showsReading());
        rig.update({past()}, false);
        EXPECT_FALSE(rig.model->isReading());
        EXPECT_FALSE(rig.model->showsReading());
    }
    {
        Rig rig; // closing hides the hint and stops its wait
        rig.model->opened();
        rig.model->closed();
        EXPECT_FALSE(rig.model->isReading());
        rig.time.advance(1);
        EXPECT_FALSE(rig.model->showsReading());
    }
}

TEST(SearchModel, OpeningTakesOverFiltersChangedMeanwhile)
{
    Rig rig;
    rig.model->opened();
    rig.model->closed();
    SearchTimeRanges::save(SearchTimeRange::week, rig.settings);
    SearchIncludeHidden::set(true, rig.settings);
    rig.model->opened();
    EXPECT_EQ(rig.model->time(), SearchTimeRange::week);
    EXPECT_TRUE(rig.model->includeHidden());
}

TEST(SearchModel, ThePrimaryActionActsThroughTheModel)
{
    {
        // Before any controller sets its own close, closing runs the action at once, in the
        // terminal probed on opening.
        Rig rig;
        rig.terminal = SessionActions::Terminal::iTerm;
        rig.model->opened();
        rig.model->primary().perform(past());
        ASSERT_EQ(rig.checks.size(), 1u);
        rig.checks[0](RegistryCheck::notRunning(), std::nullopt);
        EXPECT_EQ(rig.events.last(), "resume " + pastID + " in iTerm");
    }
    {
        // Closing the panel while the check runs drops its answer.
        Rig rig;
        rig.model->opened();
        rig.model->primary().perform(past());
        rig.model->closed();
        rig.events.clear();
        rig.checks[0](RegistryCheck::notRunning(), std::nullopt);
        EXPECT_EQ(rig.events,
                  QStringList{"log search: open terminal 5c3a8e2b (resume): dropped (the panel "
                              "closed while checking)"});
    }
    {
        // A refusal beeps and shows its sentence; the next opening clears it.
        Rig rig;
        rig.claudeAppIsHere = false;
        rig.model->opened();
        SearchEntry e;
        e.source = SearchSource::chat;
        e.session.providerID = QStringLiteral("claude-app");
        e.session.id = QStringLiteral("chat-42");
        rig.model->primary().perform(SearchEntry::make(e));
        EXPECT_EQ(rig.model->refusal(), SearchRefusal::noClaudeApp);
        EXPECT_TRUE(rig.events.contains(QStringLiteral("beep")));
        rig.model->closed();
        rig.model->opened();
        EXPECT_EQ(rig.model->refusal(), std::nullopt);
    }
    {
        // The controller's close comes first; the action follows in its continuation.
        Rig rig;
        rig.model->opened();
        std::function<void()> pending;
        rig.model->setClose([&](std::function<void()> then) {
            rig.events << QStringLiteral("panel closes");
            pending = std::move(then);
        });
        rig.model->primary().perform(past());
        rig.checks[0](RegistryCheck::notRunning(), std::nullopt);
        EXPECT_EQ(rig.events.last(), QStringLiteral("panel closes"));
        pending();
        EXPECT_EQ(rig.events.last(), "resume " + pastID + " in Terminal");
    }
}
