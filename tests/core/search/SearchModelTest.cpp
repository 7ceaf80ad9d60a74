/*
 * Drives SearchModel through openings, edits, index updates, answers and closings, with time and
 * threads under the test's control. The Rig supplies the collaborators: opening the model hands it
 * a publish callback, update() sends entries through that callback, and the searches this starts
 * wait in a queue until the test finishes them. Calls to the outside are written to one list, so
 * their order can be checked. A model must be opened before entries are published. The last test
 * swaps in the real index, clock, timers and background queue.
 */
#include "core/search/SearchModel.h"

#include "core/base/BackgroundQueue.h"
#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/search/SearchCopy.h"
#include "core/search/SearchViewState.h"
#include "core/search/SessionIndex.h"
#include "core/system/Announcer.h"
#include "core/system/Clipboard.h"
#include "core/system/FolderReveal.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace purrlot;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The first eight characters, 5c3a8e2b, are what the log line for a dropped action is expected to
// show.
const QString pastID = QStringLiteral("5c3a8e2b-1111-4222-8333-944455556666");

// A past Claude Code session, ended, in a folder that is still there.
SearchEntry::Given givenPast(QString id = pastID, QString folder = QStringLiteral("/w/web-app"),
                             double lastActive = 699'000'000)
{
    // Returned as a Given so that a test can still change fields before SearchEntry::make turns it
    // into an entry; past() is the shortcut for when nothing needs changing.
    SearchEntry::Given e;
    e.session.edit().providerID = QStringLiteral("claude-code");
    e.session.edit().id = std::move(id);
    e.folder = std::move(folder);
    e.folderExists = true;
    e.lastActive = Date{lastActive};
    e.realTitle = QStringLiteral("fix the parser");
    return e;
}

SearchEntry past(QString id = pastID, QString folder = QStringLiteral("/w/web-app"),
                 double lastActive = 699'000'000)
{
    return SearchEntry::make(givenPast(std::move(id), std::move(folder), lastActive));
}

// Entries whose ids count up, all found by "parser".
std::vector<SearchEntry> many(int count)
{
    std::vector<SearchEntry> entries;
    entries.reserve(std::size_t(count));
    // The number is padded to eight digits, so entry 12 has an id starting 00000012 and ids stay
    // unique. Each entry is one second more recent than the one before it, which leaves no ties in
    // age.
    for (int i = 0; i < count; ++i)
        entries.push_back(
            past(QStringLiteral("%1-1111-4222-8333-944455556666").arg(i, 8, 10, QChar(u'0')),
                 QStringLiteral("/w/web-app"), 699'000'000 + i));
    return entries;
}

// Searches wait here until the test runs them, in any order it likes.
struct HeldSearches final : BackgroundQueue {
    // Kept in the order the model handed them over. Tests use the size to tell how many searches
    // were started and the index to pick which one finishes first.
    std::vector<std::function<void()>> held;
    // The delay is ignored and nothing runs here. A wait for a typing pause is therefore not seen
    // in this queue: it runs on the scheduler, and the search appears here once that wait ends.
    void after(double, std::function<void()> work) override { held.push_back(std::move(work)); }
    // Runs the search started as the i-th still held, and delivers its answer.
    void finish(std::size_t i)
    {
        // The work is moved out and its slot erased before it runs, because running it may add
        // another search to the vector, which could invalidate a reference or iterator into it.
        std::function<void()> work = std::move(held.at(i));
        held.erase(held.begin() + std::ptrdiff_t(i));
        work();
        // The answer comes back as a posted event, so it is flushed here; without this the model
        // would not have seen it when finish returns.
        QCoreApplication::sendPostedEvents();
    }
    void finishAll()
    {
        // Finishes the oldest first and checks the queue again each time, so searches started by a
        // delivered answer are finished too.
        while (!held.empty())
            finish(0);
    }
};

struct Spoken final : Announcer {
    QStringList said;
    void announce(const QString& message) override { said << message; }
};

struct FakeClipboard final : Clipboard {
    QString text;
    bool secret = false;
    // Counts the calls, which tells "nothing was copied" apart from a copy of an empty text.
    int copies = 0;
    void setText(const QString& t, bool s) override
    {
        text = t;
        secret = s;
        ++copies;
    }
};

struct FakeReveal final : FolderReveal {
    explicit FakeReveal(QStringList& events) : events(&events) {}
    // Points at the Rig's list, so a reveal is recorded in sequence with the closing and the log
    // line, and a test can compare all three in order.
    QStringList* events;
    void reveal(const QString& path) override { *events << QStringLiteral("reveal ") + path; }
};

// The rest of the program as the model sees it: every call is written into `events`, the
// index's publications are kept for the test to send, checks wait for the test's answer.
struct Rig {
    // The order of the members matters. `settings` takes its path from `home` and `reveal` the
    // address of `events`, and members are initialised in the order they are declared.
    test::TempHome home;
    Settings settings{home.path() + QStringLiteral("/settings.json")};
    test::FakeTime time;
    QStringList events;
    SessionActions::Terminal terminal = SessionActions::Terminal::terminal;
    bool claudeAppIsHere = true;
    T3Code::Reach t3 = T3Code::Reach::threads;
    QSet<QString> enabled{QStringLiteral("claude-code")};
    bool editorOpens = false;
    int snapshots = 0;
    // The callback most recently handed over by an index open or refresh. A test that needs the
    // callback of an earlier opening must copy it before the next opening replaces it.
    SearchIndexPublish publish;
    // Answers of running checks, in the order they were asked for. Calling one plays the end of
    // that check, so a test can close the panel or press Return again first.
    std::vector<SearchPrimaryAction::Answer> checks;
    HeldSearches searches;
    Spoken spoken;
    FakeClipboard clipboard;
    FakeReveal reveal{events};
    // Counts resultsChanged since openOver reset it, which shows whether an answer was published
    // or dropped.
    int published = 0;
    // Declared last, so it is destroyed first, while the services its collaborators point at still
    // exist.
    std::unique_ptr<SearchModel> model;

    // The result holds raw pointers and lambdas bound to this Rig, so the Rig must outlive any
    // model made from it and must not be moved. One FakeTime serves as both clock and scheduler,
    // which keeps the time read and the timers in step.
    SearchModel::Collaborators collaborators()
    {
        return {
            .settings = &settings,
            .clock = &time,
            .scheduler = &time,
            .searches = &searches,
            .announcer = &spoken,
            .clipboard = &clipboard,
            .reveal = &reveal,
            .snapshot =
                [this](Date now) {
                    // Counted so that a test can tell how often the model looked at the world.
                    // `enabled` is read at that moment, so a change made between two snapshots
                    // shows up only in the later one.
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
                    events << QStringLiteral("check ") + e.session->id;
                    checks.push_back(std::move(answer));
                },
            .resume =
                [this](const SearchEntry& e, SessionActions::Terminal t) {
                    events << QStringLiteral("resume %1 in %2")
                                  .arg(e.session->id)
                                  .arg(t == SessionActions::Terminal::iTerm ? "iTerm" : "Terminal");
                },
            .openEndedInEditor =
                [this](const QString& folder, const QString& id, const QString& scheme) {
                    events << QStringLiteral("editor %1 %2 %3").arg(scheme, folder, id);
                    // The answer decides what follows: true ends the action in the editor, false
                    // makes it fall back to resuming in a terminal.
                    return editorOpens;
                },
            .beep = [this] { events << QStringLiteral("beep"); },
            .log = [this](const QString& line) { events << QStringLiteral("log ") + line; },
            .zone = QTimeZone::utc(),
            .locale = QLocale(QLocale::English, QLocale::UnitedStates),
        };
    }

    Rig()
    {
        // Built in the constructor body, when all the members that collaborators() points at have
        // been initialised.
        model = std::make_unique<SearchModel>(collaborators());
        QObject::connect(model.get(), &SearchModel::resultsChanged, [this] { ++published; });
    }

    // An open panel over these entries, with the opening's searches done.
    void openOver(std::vector<SearchEntry> entries)
    {
        // Opening has to come first, because it is what stores `publish`, which update() then
        // calls. The count is reset last, so a test sees only the publications it causes itself.
        model->opened();
        update(std::move(entries), false);
        searches.finishAll();
        published = 0;
    }

    // The index publishes from its own thread; the update reaches the model through the
    // event loop.
    void update(std::vector<SearchEntry> entries, bool isReading)
    {
        // Works on a copy, so the function being called stays alive even if `publish` is assigned
        // anew during the call.
        SearchIndexPublish p = publish;
        p(SearchIndexUpdate{std::make_shared<const SearchEntries>(std::move(entries)), isReading});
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
    // The refresh comes every 5 seconds: nothing at 4.9, one at 5.0 and one at 10.0, which with
    // the opening makes three snapshots.
    rig.time.advance(4.9);
    EXPECT_EQ(rig.snapshots, 1);
    rig.time.advance(0.1);
    rig.time.advance(5);
    EXPECT_EQ(rig.snapshots, 3);
    EXPECT_EQ(rig.events, QStringList({"index open", "index refresh", "index refresh"}));
    // The provider added while the panel was open reaches the model through a refresh, without a
    // new opening.
    EXPECT_EQ(rig.model->enabled(), rig.enabled);

    rig.model->closed();
    rig.model->closed(); // a second closing does nothing
    // Long enough for several refreshes, so the unchanged snapshot count shows that closing
    // stopped the timer.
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
    // The minute is an exclusive limit: after 59.9 seconds the text is still there, after exactly
    // 60 it is gone.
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
    // Saved now, because the second opening below overwrites rig.publish and this test needs the
    // outdated callback.
    SearchIndexPublish first = rig.publish;
    rig.update({past()}, true);
    EXPECT_TRUE(rig.model->hasLoaded());
    ASSERT_EQ(rig.model->entries().size(), 1u);

    // After closing, an update changes nothing.
    rig.model->closed();
    // No new opening has taken place, so this still goes through the callback of the one just
    // closed.
    rig.update({}, false);
    EXPECT_EQ(rig.model->entries().size(), 1u);

    // Nor does a late update of the earlier opening once the panel is open again.
    rig.model->opened();
    // Reopening clears the loaded flag but not the entries, so the old list can stay on view until
    // the index has published for this opening.
    EXPECT_FALSE(rig.model->hasLoaded());
    first(SearchIndexUpdate{});
    Rig::deliver();
    EXPECT_FALSE(rig.model->hasLoaded());
    EXPECT_EQ(rig.model->entries().size(), 1u); // the list keeps its last entries meanwhile

    // This goes through the second opening's callback, so even an empty list counts and replaces
    // the kept entries.
    rig.update({}, false);
    EXPECT_TRUE(rig.model->entries().empty());
}

TEST(SearchModel, AfterHalfAMinuteClosedTheEntriesAndResultsAreLetGo)
{
    Rig rig;
    int letGo = 0;
    // The hook has to be in the collaborators before a model is built from them, so the Rig's
    // model is replaced. The new one is not connected to `published`, which this test therefore
    // cannot use.
    SearchModel::Collaborators c = rig.collaborators();
    c.letGoOfIndexEntries = [&letGo] { ++letGo; };
    rig.model = std::make_unique<SearchModel>(std::move(c));
    rig.openOver(many(40));
    ASSERT_FALSE(rig.model->results().rows.empty());

    // A reopening before then keeps them, and the wait starts again at the next closing.
    rig.model->closed();
    rig.time.advance(SearchModel::letGoAfter - 1);
    rig.model->opened();
    // Passes the moment at which the first closing's wait would have ended, which shows that the
    // reopening cancelled that wait.
    rig.time.advance(5);
    EXPECT_EQ(letGo, 0);
    EXPECT_EQ(rig.model->entries().size(), 40u);
    rig.model->closed();
    // Stops 0.1 seconds short of the full wait, counted from the second closing; the remaining 0.1
    // below completes it.
    rig.time.advance(SearchModel::letGoAfter - 0.1);
    EXPECT_EQ(letGo, 0);
    EXPECT_EQ(rig.model->entries().size(), 40u);
    EXPECT_FALSE(rig.model->results().rows.empty());

    rig.time.advance(0.1);
    EXPECT_EQ(letGo, 1);
    EXPECT_TRUE(rig.model->entries().empty());
    EXPECT_TRUE(rig.model->results().rows.empty());
    // The release happens once for a closing; it does not repeat while the panel stays closed.
    rig.time.advance(600);
    EXPECT_EQ(letGo, 1);

    // The next opening is as the first: blank until the index publishes, then every entry.
    rig.model->opened();
    // The opening's own searches are answered before the index has published. The view must stay
    // blank then, rather than claim that there are no results.
    rig.searches.finishAll();
    EXPECT_EQ(SearchViewState::content(*rig.model), SearchViewState::Content::blank);
    rig.update(many(40), false);
    rig.searches.finishAll();
    EXPECT_EQ(rig.model->results().rows.size(), 40u);
}

TEST(SearchModel, TheReadingHintShowsOnlyForAReadLongerThanAQuarterSecond)
{
    {
        Rig rig;
        rig.model->opened();
        EXPECT_TRUE(rig.model->isReading());
        // The read ends 0.2 seconds after the opening, before the quarter second is up, so the
        // hint must not appear later either.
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
        // 0.24 seconds is still too early; the next 0.01 completes the 0.25 after which the hint
        // shows. The update in between does not restart the wait, since it says that reading goes
        // on.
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
    // Written directly to the settings while the panel is closed, as another part of the program
    // could do. The model has to read them again when it opens.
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
        // Performing only starts the check; the action follows when the stored answer is called
        // with its outcome.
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
        // Cleared after the closing, so what remains is what the late answer causes: one log line
        // and no resume.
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
        SearchEntry::Given e;
        e.source = SearchSource::chat;
        e.session.edit().providerID = QStringLiteral("claude-app");
        e.session.edit().id = QStringLiteral("chat-42");
        // A chat needs the Claude app, which the opening found to be absent, so this is refused
        // with a beep and a reason for the panel to show.
        rig.model->primary().perform(SearchEntry::make(e));
        EXPECT_EQ(rig.model->refusal(), SearchRefusal::noClaudeApp);
        EXPECT_TRUE(rig.events.contains(QStringLiteral("beep")));
        rig.model->closed();
        rig.model->opened();
        EXPECT_EQ(rig.model->refusal(), std::nullopt);
    }
    {
        // A second Return while the check runs is dropped with a beep.
        Rig rig;
        rig.model->opened();
        rig.model->primary().perform(past());
        rig.model->primary().perform(past());
        EXPECT_EQ(rig.checks.size(), 1u);
        EXPECT_EQ(rig.events.last(), QStringLiteral("beep"));
    }
    for (const bool editorOpens : {true, false}) {
        // An ended VS Code session goes back to the editor when it can, else to a terminal.
        SCOPED_TRACE(editorOpens);
        Rig rig;
        rig.editorOpens = editorOpens;
        rig.model->opened();
        // The route is given explicitly here and replaces the one the entry would lead to by
        // itself.
        rig.model->primary().perform(past(), SearchRoute::openInVSCode);
        rig.checks[0](RegistryCheck::notRunning(), std::nullopt);
        const QString editor = "editor vscode /w/web-app " + pastID;
        // Compares from the editor call onward, leaving out the earlier index and check events. A
        // refused editor must be followed by the resume, and an accepted one must not.
        EXPECT_EQ(rig.events.mid(rig.events.indexOf(editor)),
                  editorOpens ? QStringList({editor, "log search: reopen (vscode)"})
                              : QStringList({editor, "resume " + pastID + " in Terminal"}));
    }
    {
        // The controller's close comes first; the action follows in its continuation.
        Rig rig;
        rig.model->opened();
        std::function<void()> pending;
        // Keeps the continuation instead of calling it, as a controller does whose panel takes
        // time to close. The resume must not happen before `pending` is called.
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

TEST(SearchModel, EditsOverALargeIndexSearchOnlyOnceTheTypingPauses)
{
    Rig rig;
    rig.openOver(many(2500));
    for (const char* text : {"p", "pa", "par"}) {
        rig.model->setText(QString::fromLatin1(text));
        rig.time.advance(0.03);
    }
    // Each edit restarts the wait. By now 0.09 seconds have passed since "p", more than the 0.08
    // wait, but only 0.03 since "par", so no search has started.
    EXPECT_TRUE(rig.searches.held.empty());
    rig.time.advance(0.08);
    ASSERT_EQ(rig.searches.held.size(), 1u);
    rig.searches.finishAll();
    EXPECT_EQ(rig.published, 1);
    EXPECT_EQ(rig.model->query().text, QStringLiteral("par"));
    // The total counts all matches, while the rows handed to the list stop at the cap.
    EXPECT_EQ(rig.model->results().total, 2500);
    EXPECT_EQ(rig.model->results().rows.size(), std::size_t(SearchResults::cap));

    // A filter is an edit too: it supersedes the waiting text.
    rig.model->setText(QStringLiteral("pars"));
    rig.model->setTime(SearchTimeRange::week);
    rig.time.advance(0.08);
    // One search for two edits: the filter restarted the wait, and the search that follows takes
    // the text and the filter together.
    EXPECT_EQ(rig.searches.held.size(), 1u);
}

TEST(SearchModel, EditsOverASmallIndexSearchAtOnceAndPublishOnlyTheFieldsAnswer)
{
    Rig rig;
    rig.openOver(many(1500));
    for (const char* text : {"p", "pa", "par"})
        rig.model->setText(QString::fromLatin1(text));
    // With 1,500 entries there is no wait, unlike with 2,500, so each edit starts its own search.
    // The answers for "p" and "pa" no longer fit the field when they arrive and are dropped.
    ASSERT_EQ(rig.searches.held.size(), 3u);
    rig.searches.finishAll();
    EXPECT_EQ(rig.published, 1);
    EXPECT_EQ(rig.model->query().text, QStringLiteral("par"));
}

TEST(SearchModel, ALateAnswerNeverReplacesANewerOne)
{
    {
        // Two index updates: the newer is shown first, so the older is dropped.
        Rig rig;
        rig.openOver(many(3));
        rig.update(many(4), false);
        rig.update(many(5), false);
        // Index 1 is the search over five entries. Finishing it removes it, so index 0 is then the
        // older search over four.
        rig.searches.finish(1);
        rig.searches.finish(0);
        EXPECT_EQ(rig.published, 1);
        EXPECT_EQ(rig.model->results().total, 5);
    }
    {
        // An index update during an edit's wait searches at once; the edit's search still runs
        // after its wait and is dropped when it finishes later with its lower number.
        Rig rig;
        rig.openOver(many(2500));
        rig.model->setText(QStringLiteral("parser"));
        rig.update(many(2600), false);
        ASSERT_EQ(rig.searches.held.size(), 1u);
        rig.time.advance(0.08);
        ASSERT_EQ(rig.searches.held.size(), 2u);
        // Index 0 is the update's search, queued first although the edit was made earlier. The
        // next finish(0) runs the edit's search over 2,500 entries, whose answer must not bring
        // the smaller total back.
        rig.searches.finish(0);
        EXPECT_EQ(rig.model->results().total, 2600);
        rig.searches.finish(0);
        EXPECT_EQ(rig.published, 1);
        EXPECT_EQ(rig.model->results().total, 2600);
    }
    {
        // In the other order both count, the newer last.
        Rig rig;
        rig.openOver(many(2500));
        rig.model->setText(QStringLiteral("parser"));
        rig.update(many(2600), false);
        rig.time.advance(0.08);
        // Index 1 is the edit's search. It is the older of the two, but nothing newer has been
        // shown yet, so its answer is published and then replaced by the update's.
        rig.searches.finish(1);
        rig.searches.finish(0);
        EXPECT_EQ(rig.published, 2);
        EXPECT_EQ(rig.model->results().total, 2600);
    }
}

TEST(SearchModel, AnswersArrivingAfterClosingAreDropped)
{
    Rig rig;
    rig.openOver(many(3));
    rig.model->setText(QStringLiteral("parser"));
    rig.update(many(4), false);
    rig.model->closed();
    rig.searches.finishAll();
    EXPECT_EQ(rig.published, 0);

    // Nor do they count once the panel is open again.
    rig.model->setText(QStringLiteral("nothing"));
    rig.model->opened();
    // Keeps just the search held first, so that any added by the reopening cannot publish and blur
    // what is being checked.
    rig.searches.held.resize(1);
    rig.searches.finishAll();
    EXPECT_EQ(rig.published, 0);
}

TEST(SearchModel, TheFirstListOfANewQuerySelectsItsFirstRow)
{
    Rig rig;
    rig.openOver(many(3));
    const QString newest = rig.model->results().rows.front().id;
    EXPECT_EQ(rig.model->position().selection, newest);
    // The 1 numbers the scroll request: this is the first since the model was made, as the lists
    // published before any entry arrived had no row to scroll to.
    EXPECT_EQ(rig.model->scrollTarget(), (SearchScrollTarget{newest, 1}));
    ASSERT_NE(rig.model->selected(), nullptr);
    EXPECT_EQ(rig.model->selected()->id, newest);

    // A query that finds nothing leaves no selection, and clears a refusal.
    rig.model->setText(QStringLiteral("zebra"));
    rig.searches.finishAll();
    EXPECT_EQ(rig.model->position().selection, std::nullopt);
    EXPECT_EQ(rig.model->selected(), nullptr);
}

TEST(SearchModel, TheCountIsSpokenOnceTheResultsSettle)
{
    struct Case {
        int entries;
        QString said;
    };
    for (const Case& c :
         {Case{1, "1 session"}, Case{1234, "1,234 sessions"}, Case{0, "0 sessions"}}) {
        SCOPED_TRACE(c.entries);
        Rig rig;
        rig.model->opened();
        rig.update(many(c.entries), false);
        rig.searches.finishAll();
        // The count is spoken one full second after the results settle: silence at 0.99, speech at
        // 1.00.
        rig.time.advance(0.99);
        EXPECT_TRUE(rig.spoken.said.isEmpty());
        rig.time.advance(0.01);
        EXPECT_EQ(rig.spoken.said, QStringList{c.said});

        // Republishing the same count says nothing again.
        rig.update(many(c.entries), false);
        rig.searches.finishAll();
        rig.time.advance(2);
        EXPECT_EQ(rig.spoken.said.size(), 1);
    }

    // Counts published within a second of each other: only the last is spoken.
    Rig rig;
    rig.model->opened();
    rig.update(many(2), false);
    rig.searches.finishAll();
    // Half a second in, the pending "2 sessions" is replaced by the next count and the second
    // starts anew, so only "3 sessions" is heard.
    rig.time.advance(0.5);
    rig.update(many(3), false);
    rig.searches.finishAll();
    rig.time.advance(1);
    EXPECT_EQ(rig.spoken.said, QStringList{"3 sessions"});

    // A count that goes back to the one last spoken within the second (3, 5, 3): the
    // in-between count is not spoken, nor the last again.
    rig.update(many(5), false);
    rig.searches.finishAll();
    rig.time.advance(0.5);
    rig.update(many(3), false);
    rig.searches.finishAll();
    rig.time.advance(2);
    EXPECT_EQ(rig.spoken.said, QStringList{"3 sessions"});

    // Closing silences a pending count.
    rig.update(many(4), false);
    rig.searches.finishAll();
    // The count of four has been published but its second is not over, so closing has to cancel
    // it.
    rig.model->closed();
    rig.time.advance(2);
    EXPECT_EQ(rig.spoken.said, QStringList{"3 sessions"});
}

TEST(SearchModel, AFilterIsRememberedAtOnce)
{
    Rig rig;
    rig.openOver(many(3));
    rig.model->setTime(SearchTimeRange::day);
    rig.model->closed();
    EXPECT_EQ(SearchTimeRanges::saved(rig.settings), SearchTimeRange::day);
    // A second Settings over the same file shows that the choice reached the file and is not held
    // only by the first object.
    Settings again(rig.settings.fileName());
    EXPECT_EQ(SearchTimeRanges::saved(again), SearchTimeRange::day);
}

TEST(SearchModel, ThePointerChoosesRowsWithoutScrolling)
{
    Rig rig;
    rig.openOver(many(3));
    // Copied, so that the ids compared below do not depend on what the model holds later.
    const std::vector<SearchEntry> rows = rig.model->results().rows;
    int changes = 0;
    QObject::connect(rig.model.get(), &SearchModel::positionChanged, [&] { ++changes; });

    // The automatic first row becomes the user's, then hovering it again does nothing.
    rig.model->pick(rows[0].id);
    EXPECT_TRUE(rig.model->position().isYours);
    rig.model->pick(rows[0].id);
    // The first pick changed only who owns the selection, not its id, and that alone is a change
    // to report. The second changed nothing.
    EXPECT_EQ(changes, 1);

    // Hovering another row clears a refusal shown for the first.
    SearchEntry::Given thread;
    thread.source = SearchSource::t3Code;
    thread.session.edit().providerID = QStringLiteral("t3-code");
    thread.session.edit().id = QStringLiteral("thread");
    // The route is passed in, so the refusal is certain although this Rig reports that T3 Code can
    // be reached.
    rig.model->primary().perform(SearchEntry::make(thread), SearchRoute::noT3Code);
    ASSERT_EQ(rig.model->refusal(), SearchRefusal::noT3Code);
    rig.model->pick(rows[1].id);
    EXPECT_EQ(rig.model->refusal(), std::nullopt);
    EXPECT_EQ(rig.model->position().selection, rows[1].id);
    EXPECT_EQ(rig.model->scrollTarget()->id, rows[0].id); // only the first list scrolled
}

TEST(SearchModel, KeysStepThroughTheRowsWithoutWrapping)
{
    struct Case {
        const char* name;
        int rows;
        std::optional<int> selected; // the row chosen before the key; none: no row is
        std::function<void(SearchModel&)> key;
        std::optional<int> after; // the selected row afterwards; none: nothing moved
    };
    // move() counts from just before the first row when none is selected, so 8 gives index 7, and
    // it stops at the ends: from 1, 8 more on five rows gives 4; from 5, 8 back gives 0. moveTo()
    // does not clamp: index 3 on three rows, or -1 on none, changes nothing.
    const Case cases[] = {
        {"Down with nothing selected", 3, {}, [](SearchModel& m) { m.move(1); }, 0},
        {"Up with nothing selected", 3, {}, [](SearchModel& m) { m.move(-1); }, 0},
        {"Up on the first row", 3, 0, [](SearchModel& m) { m.move(-1); }, 0},
        {"Down on the last row", 3, 2, [](SearchModel& m) { m.move(1); }, 2},
        {"Page Down with nothing selected", 12, {}, [](SearchModel& m) { m.move(8); }, 7},
        {"Page Down near the end", 5, 1, [](SearchModel& m) { m.move(8); }, 4},
        {"Page Up from the middle", 12, 5, [](SearchModel& m) { m.move(-8); }, 0},
        {"End on 12 rows", 12, 0, [](SearchModel& m) { m.moveTo(11); }, 11},
        {"End on no rows", 0, {}, [](SearchModel& m) { m.moveTo(-1); }, {}},
        {"Down on no rows", 0, {}, [](SearchModel& m) { m.move(1); }, {}},
        {"an index past the end", 3, 1, [](SearchModel& m) { m.moveTo(3); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.openOver(many(c.rows));
        const std::vector<SearchEntry> rows = rig.model->results().rows;
        // A selection that is not among the rows counts as none.
        rig.model->pick(c.selected ? rows[std::size_t(*c.selected)].id : QStringLiteral("gone"));
        rig.searches.finishAll();
        // Taken after the pick and just before the key, so the comparisons below measure the key
        // alone.
        const std::optional<SearchScrollTarget> scrolled = rig.model->scrollTarget();
        const SearchListPosition before = rig.model->position();
        rig.spoken.said.clear();
        c.key(*rig.model);
        if (c.after) {
            const QString id = rows[std::size_t(*c.after)].id;
            EXPECT_EQ(rig.model->position().selection, id);
            EXPECT_TRUE(rig.model->position().isYours);
            // This holds even where the row stays the same, as for Up on the first row: the key
            // still issues a new scroll request, marks the row as the user's and speaks it once.
            EXPECT_EQ(rig.model->scrollTarget(), SearchScrollTarget::next(scrolled, id));
            EXPECT_EQ(rig.spoken.said.size(), 1);
        } else {
            EXPECT_EQ(rig.model->position(), before);
            EXPECT_EQ(rig.model->scrollTarget(), scrolled);
            EXPECT_TRUE(rig.spoken.said.isEmpty());
        }
    }
}

TEST(SearchModel, AKeyMoveSpeaksTheRowWithItsAge)
{
    Rig rig;
    // 3 * 3600 is 10,800 seconds before 700'000'000, the time the fake clock must show for the
    // expected "3 hours ago".
    rig.openOver({past(pastID, QStringLiteral("/w/web-app"), 700'000'000 - 3 * 3600)});
    rig.model->moveTo(0);
    ASSERT_EQ(rig.spoken.said.size(), 1);
    EXPECT_EQ(rig.spoken.said[0], SearchCopy::accessibilityLabel(rig.model->results().rows[0],
                                                                 QStringLiteral("3 hours ago")));
}

TEST(SearchModel, EscapeClearsTheTextThenCloses)
{
    Rig rig;
    rig.openOver(many(3));
    int closes = 0;
    rig.model->setClose([&](std::function<void()> then) {
        ++closes;
        // Escape closes without a follow-up action, so the continuation must be empty. A
        // controller's close therefore has to test it before calling it.
        EXPECT_FALSE(then);
    });
    rig.model->setText(QStringLiteral("parser"));
    // With text in the field the first Escape only empties it; the second, on an empty field, asks
    // for the close.
    rig.model->cancel();
    EXPECT_EQ(rig.model->text(), QString());
    EXPECT_EQ(closes, 0);
    rig.model->cancel();
    EXPECT_EQ(closes, 1);
}

TEST(SearchModel, TheFootersLabelFollowsTheRouteAndTheTerminal)
{
    Rig rig;
    // Before the first opening no row is selected, so there is neither a route nor a label.
    EXPECT_EQ(rig.model->primaryLabel(), std::nullopt);
    EXPECT_EQ(rig.model->route(), std::nullopt);
    rig.openOver({past()});
    EXPECT_EQ(rig.model->route(), SearchRoute::resume);
    EXPECT_EQ(rig.model->primaryLabel(), QStringLiteral("Resume in Terminal ↩"));
    rig.model->closed();
    rig.terminal = SessionActions::Terminal::iTerm;
    rig.model->opened();
    // No update was sent after the reopening. The row is the one kept from before, and only the
    // terminal was probed again.
    EXPECT_EQ(rig.model->primaryLabel(), QStringLiteral("Resume in iTerm ↩"));
}

TEST(SearchModel, TheT3CodeFilterIsOfferedWhileItMeansSomething)
{
    Rig rig;
    rig.model->opened();
    EXPECT_TRUE(rig.model->offersT3Code()); // T3 Code can be reached
    rig.model->closed();
    rig.t3 = T3Code::Reach::missing;
    rig.model->opened();
    EXPECT_FALSE(rig.model->offersT3Code());
    rig.model->setSource(SearchSourceFilter::t3Code);
    EXPECT_TRUE(rig.model->offersT3Code()); // a filter once chosen stays offered
    rig.model->setSource(SearchSourceFilter::all);
    // T3 Code is still missing and the filter is back to all, so this single entry is the only
    // reason left to offer the filter.
    SearchEntry::Given e;
    e.source = SearchSource::t3Code;
    e.session.edit().providerID = QStringLiteral("claude-code");
    e.session.edit().id = pastID;
    rig.update({SearchEntry::make(e)}, false);
    EXPECT_TRUE(rig.model->offersT3Code());
}

TEST(SearchModel, ShowInFinderRevealsAnExistingFolderAfterClosing)
{
    {
        Rig rig;
        rig.openOver({past()});
        rig.model->setClose([&](std::function<void()> then) {
            rig.events << QStringLiteral("panel closes");
            // Calls the continuation at once, so the closing, the reveal and the log line all land
            // in `events` before showInFinder returns.
            then();
        });
        rig.events.clear();
        rig.model->showInFinder();
        EXPECT_EQ(rig.events,
                  QStringList({"panel closes", "reveal /w/web-app", "log search: show in finder"}));
    }
    {
        Rig rig;
        SearchEntry gone = past();
        // With the folder gone there is nothing to reveal. The panel must stay open and beep,
        // since closing would hide that nothing happened.
        gone.folderExists = false;
        rig.openOver({gone});
        bool closed = false;
        rig.model->setClose([&](std::function<void()>) { closed = true; });
        rig.events.clear();
        rig.model->showInFinder();
        EXPECT_EQ(rig.events, QStringList{"beep"});
        EXPECT_FALSE(closed);
    }
}

TEST(SearchModel, TheCopiedCommandIsQuotedAndSecret)
{
    Rig rig;
    rig.openOver({past(pastID, QStringLiteral("/w/it's here"))});
    bool closed = false;
    rig.model->setClose([&](std::function<void()>) { closed = true; });
    rig.model->copyCommand();
    // Inside single quotes the shell allows no escape, so the apostrophe ends the quoting, is
    // written as \' and the quoting starts again: 'it'\''s here'. The second backslash belongs to
    // the C++ literal.
    EXPECT_EQ(rig.clipboard.text, "cd '/w/it'\\''s here' && claude --resume '" + pastID + "'");
    EXPECT_TRUE(rig.clipboard.secret);
    EXPECT_TRUE(rig.events.contains(QStringLiteral("log search: copy command")));
    EXPECT_FALSE(closed);

    // "Copied" shows until 1.5 s after the last copy.
    EXPECT_TRUE(rig.model->copied());
    rig.time.advance(1);
    rig.model->copyCommand();
    // Now 2.4 seconds after the first copy but 1.4 after the second, so the mark still shows only
    // because the second copy restarted its time.
    rig.time.advance(1.4);
    EXPECT_TRUE(rig.model->copied());
    rig.time.advance(0.1);
    EXPECT_FALSE(rig.model->copied());
}

TEST(SearchModel, NothingToCopyBeeps)
{
    struct Case {
        const char* name;
        // Changes one property of an otherwise resumable session, so the beep can come only from
        // that property.
        std::function<void(SearchEntry::Given&)> change;
    };
    const Case cases[] = {
        {"a running session", [](SearchEntry::Given& e) { e.isRunning = true; }},
        {"a session on the board", [](SearchEntry::Given& e) { e.isOnBoard = true; }},
        {"a Claude app session",
         [](SearchEntry::Given& e) {
             e.source = SearchSource::chat;
             e.session.edit().providerID = QStringLiteral("claude-app");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        SearchEntry::Given e = givenPast();
        c.change(e);
        rig.openOver({SearchEntry::make(e)});
        rig.events.clear();
        rig.model->copyCommand();
        EXPECT_EQ(rig.events, QStringList{"beep"});
        EXPECT_EQ(rig.clipboard.copies, 0);
        EXPECT_FALSE(rig.model->copied());
    }
    // This model was never opened and has no selected row, so the index events are missing too and
    // the beep stands alone.
    Rig rig; // no row at all
    rig.model->copyCommand();
    EXPECT_EQ(rig.events, QStringList{"beep"});
}

TEST(SearchModel, FindsTranscriptsThroughTheIndexOnItsOwnThreads)
{
    // The real index, the program's timers and its background queue: updates and answers
    // come back to this thread through the event loop.
    Rig rig;
    PurrlotLog::testing::setFolder(rig.home.path());
    const QString folder = rig.home.path() + QStringLiteral("/.claude/projects/-home-u-app");
    QDir().mkpath(folder);
    // Three transcripts of one message each, "Fix issue 0" to "Fix issue 2". The line break is in
    // an ordinary literal after the raw one, because inside a raw literal \n would be two
    // characters.
    for (int i = 0; i < 3; ++i) {
        QFile file(folder + QStringLiteral("/0a1b2c3d-0000-4000-8000-00000000000%1.jsonl").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral(
                R"({"type":"user","timestamp":"2025-10-09T08:00:00Z","cwd":"/home/u/app","message":{"role":"user","content":"Fix issue %1"}})"
                "\n")
                .arg(i)
                .toUtf8());
    }
    // Both are declared before the model, which keeps pointers to them, so they are destroyed
    // after it.
    SystemClock clock;
    QtScheduler scheduler;
    // Starts from the Rig's fakes and replaces those this test wants real. This must be done
    // before the struct is moved into the model; the Rig's own model stays unused.
    SearchModel::Collaborators c = rig.collaborators();
    c.clock = &clock;
    c.scheduler = &scheduler;
    c.searches = &BackgroundQueue::utility();
    SearchModel::feed(c, std::make_shared<SessionIndex>(rig.home.paths()));
    SearchModel model(std::move(c));

    model.opened();
    // Waits for both conditions, because reading can end before the search over the last entries
    // has answered, and a total can appear while reading still goes on.
    EXPECT_TRUE(test::pumpUntil([&] { return !model.isReading() && model.results().total == 3; }));
    model.setText(QStringLiteral("issue 2"));
    // Both terms have to match, so of the three titles with "issue" only the one ending in 2
    // remains.
    EXPECT_TRUE(test::pumpUntil([&] { return model.results().total == 1; }));
    EXPECT_EQ(model.query().text, QStringLiteral("issue 2"));
    model.closed();
    PurrlotLog::testing::setFolder(QString());
}
