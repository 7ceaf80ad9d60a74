/*
 * Runs SearchPrimaryAction against recorded effects and a fake clock, and compares the exact order
 * of what it did. An entry goes into perform, which either acts or refuses at once, or logs that
 * it is checking and asks for a check. The test then plays the checker: it hands back a registry
 * result and a transcript date, and the action resumes, opens, reopens or refuses. Log lines,
 * panel closing, launches and beeps share one list, so a step that moves, repeats or goes missing
 * changes the comparison.
 */
#include "core/search/SearchPrimaryAction.h"

#include "support/FakeServices.h"

#include <gtest/gtest.h>

using namespace purrlot;

// gtest looks for PrintTo by argument-dependent lookup in the namespace of QString, which is the
// global one here. Inside the unnamed namespace below it would not be found, and failures would
// not show the text in quotes.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Its first eight characters, 5c3a8e2b, are what the log lines show, so the expected texts below
// must change together with this id.
const QString pastID = QStringLiteral("5c3a8e2b-1111-4222-8333-944455556666");
const QString appID = QStringLiteral("local_0123456789abcdef");

// A past Claude Code session in a terminal, ended, with its folder still there.
SearchEntry past(SearchEntry::Given e = {})
{
    // Set whatever the caller passed, while the id and the folder are only filled in when missing.
    e.session.edit().providerID = QStringLiteral("claude-code");
    if (e.session->id.isEmpty())
        e.session.edit().id = pastID;
    // folderExists becomes true only along with the default folder. A test that wants a folder
    // that has gone must therefore name one itself, or its folderExists = false would be
    // overwritten here.
    if (!e.folder) {
        e.folder = QStringLiteral("/w/web-app");
        e.folderExists = true;
    }
    return SearchEntry::make(std::move(e));
}

// With onBoard false the expected route is openInClaude, with true it is open. The id has seven
// characters, so the log shows it whole.
SearchEntry ofClaudeApp(SearchSource source, bool onBoard)
{
    SearchEntry::Given e;
    e.source = source;
    e.session.edit().providerID = QStringLiteral("claude-app");
    e.session.edit().id = QStringLiteral("chat-42");
    e.isOnBoard = onBoard;
    return SearchEntry::make(std::move(e));
}

// Effects that write what happens, in order, into one list. Closing the panel runs its
// continuation at once; checks wait until the test answers them.
struct World {
    // The action is given this clock by the tests, so the age of a transcript depends on jump and
    // not on how long the test takes.
    test::FakeTime time;
    QStringList events;
    bool claudeAppIsHere = true;
    T3Code::Reach t3 = T3Code::Reach::threads;
    // What the reopenInClaude effect returns. The effects read the members when they are called,
    // so a test can change this after the action has been built.
    bool linkSent = true;
    // Answers in the order the checks were asked for. They stay here after use, which lets a test
    // give an old one again.
    std::vector<SearchPrimaryAction::Answer> checks;

    // The lambdas hold this World by pointer, so it must stay in place and outlive any call of
    // them. The tests declare it before the action, which is then destroyed first.
    SearchPrimaryAction::Effects effects()
    {
        return {
            .close =
                [this](std::function<void()> then) {
                    // Written before the continuation runs, so "close" comes ahead of whatever the
                    // action does once the panel has closed.
                    events << QStringLiteral("close");
                    then();
                },
            .open = [this](const Session& s) { events << QStringLiteral("open ") + s.id; },
            .reopenInClaude =
                [this](const SearchEntry&, const QString& id) {
                    events << QStringLiteral("reopen ") + id;
                    return linkSent;
                },
            .resume =
                [this](const SearchEntry& e, SearchRoute route) {
                    // The route is recorded as its enum number, because resuming in a terminal and
                    // opening in VS Code both arrive through this effect and differ only in that.
                    events << QStringLiteral("resume %1 %2").arg(e.session->id).arg(int(route));
                },
            .check =
                [this](const SearchEntry& e, SearchPrimaryAction::Answer answer) {
                    events << QStringLiteral("check ") + e.session->id;
                    // Kept and not called, so perform returns with the check still open and
                    // isChecking can be seen as true.
                    checks.push_back(std::move(answer));
                },
            .claudeAppIsHere = [this] { return claudeAppIsHere; },
            .t3Code = [this] { return t3; },
            .refuse =
                [this](SearchRefusal r) {
                    events << QStringLiteral("refuse ") + SearchRefusals::message(r);
                },
            .beep = [this] { events << QStringLiteral("beep"); },
            .log = [this](const QString& line) { events << QStringLiteral("log ") + line; },
        };
    }

    // Gives the answer to the check with this index, counted from 0 in the order asked. An index
    // that was not asked for throws from at().
    void answer(std::size_t check, const RegistryCheck& registry, OptionalDate modified)
    {
        checks.at(check)(registry, modified);
    }
};

// The start of the log line for past() on the resume route; the tests append the outcome to it.
const QString said = QStringLiteral("log search: open terminal 5c3a8e2b (resume)");

} // namespace

TEST(SearchPrimaryAction, ResumesAnEndedSessionOnlyAfterTheCheck)
{
    World world;
    SearchPrimaryAction action(world.effects(), world.time);
    action.perform(past());
    EXPECT_TRUE(action.isChecking());
    EXPECT_EQ(world.events, QStringList({said + ": checking it has ended", "check " + pastID}));

    world.events.clear();
    // No transcript date is given, and that does not hold the resume back: a registry that says
    // "not running" is enough.
    world.answer(0, RegistryCheck::notRunning(), std::nullopt);
    EXPECT_FALSE(action.isChecking());
    EXPECT_EQ(
        world.events,
        QStringList({said + ": resumed", "close",
                     QStringLiteral("resume %1 %2").arg(pastID).arg(int(SearchRoute::resume))}));
}

TEST(SearchPrimaryAction, ASecondReturnWhileCheckingIsDroppedWithABeep)
{
    World world;
    SearchPrimaryAction action(world.effects(), world.time);
    action.perform(past());
    action.perform(past());
    ASSERT_EQ(world.checks.size(), 1u);
    // The first two events belong to the first perform: its log line and its check. What follows
    // comes from the second one alone.
    EXPECT_EQ(world.events.mid(2),
              QStringList({said + ": dropped (still checking the last one)", "beep"}));

    world.events.clear();
    world.answer(0, RegistryCheck::notRunning(), std::nullopt);
    // The dropped Return must leave nothing queued, so one answer closes the panel once and
    // resumes once.
    EXPECT_EQ(world.events.count(QStringLiteral("close")), 1);
    EXPECT_TRUE(world.events.last().startsWith(QStringLiteral("resume ")));
}

TEST(SearchPrimaryAction, AnAnswerAfterThePanelClosedOpensNothing)
{
    World world;
    SearchPrimaryAction action(world.effects(), world.time);
    action.perform(past());
    // Ends the check without an answer. The callback is still held by the World and arrives late
    // below.
    action.cancel();
    EXPECT_FALSE(action.isChecking());
    world.events.clear();
    world.answer(0, RegistryCheck::notRunning(), std::nullopt);
    EXPECT_EQ(world.events, QStringList({said + ": dropped (the panel closed while checking)"}));

    // The next Return checks afresh, and the stale answer cannot settle the new check.
    action.perform(past());
    world.events.clear();
    // This is check 0 again, already cancelled, while check 1 is waiting. If the action only
    // looked at whether some check is open, this answer would settle the wrong one.
    world.answer(0, RegistryCheck::notRunning(), std::nullopt);
    EXPECT_TRUE(action.isChecking());
    world.answer(1, RegistryCheck::notRunning(), std::nullopt);
    EXPECT_FALSE(action.isChecking());
    EXPECT_TRUE(world.events.last().startsWith(QStringLiteral("resume ")));
}

TEST(SearchPrimaryAction, AnAnswerAfterTheActionHasGoneIsIgnored)
{
    World world;
    {
        // The inner scope destroys the action while its check is open. The callback outlives it in
        // world.checks, so it must notice that the action has gone before touching it; not even a
        // log line is expected.
        SearchPrimaryAction action(world.effects(), world.time);
        action.perform(past());
    }
    world.events.clear();
    world.answer(0, RegistryCheck::notRunning(), std::nullopt);
    EXPECT_TRUE(world.events.isEmpty());
}

TEST(SearchPrimaryAction, TheCheckDecidesBetweenResumingOpeningAndRefusing)
{
    // Its id differs from pastID, so "open live-record" proves that the session from the registry
    // is opened and not the one in the search entry.
    Session running;
    running.providerID = QStringLiteral("claude-code");
    running.id = QStringLiteral("live-record");
    struct Case {
        const char* name;
        SearchRoute route;
        RegistryCheck registry;
        std::optional<double> modifiedAgo; // seconds before the answer
        QStringList after;                 // events after "check"
    };
    const QString resumed =
        QStringLiteral("resume %1 %2").arg(pastID).arg(int(SearchRoute::resume));
    const QString reopenSaid =
        QStringLiteral("log search: open terminal 5c3a8e2b (reopenInClaude)");
    const QString vsSaid = QStringLiteral("log search: open terminal 5c3a8e2b (openInVSCode)");
    const QString busy =
        QStringLiteral("refuse It was busy a moment ago, so we won't start a second copy yet.");
    // On the resume route an age under 60 seconds refuses: 59 does, 60 does not, and a date 30
    // seconds ahead gives an age of -30 and refuses too. An uncertain registry refuses even
    // without a date, and a running one opens the live session even at 600. Reopening in Claude
    // goes ahead when uncertain and 1 second old. It logs last, since its outcome depends on
    // whether the link was sent.
    const Case cases[] = {
        {"transcript written 59 s ago",
         SearchRoute::resume,
         RegistryCheck::notRunning(),
         59,
         {said + ": refused (possibly running)", busy}},
        {"transcript written 60 s ago",
         SearchRoute::resume,
         RegistryCheck::notRunning(),
         60,
         {said + ": resumed", "close", resumed}},
        {"transcript date unknown",
         SearchRoute::resume,
         RegistryCheck::notRunning(),
         {},
         {said + ": resumed", "close", resumed}},
        {"transcript dated in the future",
         SearchRoute::resume,
         RegistryCheck::notRunning(),
         -30,
         {said + ": refused (possibly running)", busy}},
        {"registry uncertain",
         SearchRoute::resume,
         RegistryCheck::uncertain(),
         {},
         {said + ": refused (possibly running)", busy}},
        {"registry says running",
         SearchRoute::resume,
         RegistryCheck::running(running),
         600,
         {said + ": opened (running after all)", "close", "open live-record"}},
        {"reopen in Claude when uncertain and fresh",
         SearchRoute::reopenInClaude,
         RegistryCheck::uncertain(),
         1,
         {"close", "reopen " + appID, reopenSaid + ": opened in Claude"}},
        {"reopen in Claude when running",
         SearchRoute::reopenInClaude,
         RegistryCheck::running(running),
         {},
         {reopenSaid + ": opened (running after all)", "close", "open live-record"}},
        {"reopen in VS Code",
         SearchRoute::openInVSCode,
         RegistryCheck::notRunning(),
         {},
         {vsSaid + ": reopened", "close",
          QStringLiteral("resume %1 %2").arg(pastID).arg(int(SearchRoute::openInVSCode))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        SearchEntry entry = past();
        entry.edit().claudeAppID = appID;
        SearchPrimaryAction action(world.effects(), world.time);
        // The route is passed explicitly because the entry carries a Claude app id, with which
        // perform would choose reopenInClaude by itself.
        action.perform(entry, c.route);
        ASSERT_EQ(world.checks.size(), 1u);
        world.events.clear();
        // Time passes between the question and the answer, and the ages are counted back from the
        // later moment. Measured from the start of the check, the 60-second transcript would seem
        // younger than 60 and be refused.
        world.time.jump(5);
        OptionalDate modified;
        if (c.modifiedAgo)
            modified = world.time.now() - *c.modifiedAgo;
        world.answer(0, c.registry, modified);
        EXPECT_EQ(world.events, c.after);
        EXPECT_FALSE(action.isChecking());
    }
}

TEST(SearchPrimaryAction, RoutesThatNeedNoCheckActOrRefuseAtOnce)
{
    // The folder is named so that past() leaves folderExists at false.
    SearchEntry gone = past({.folderExists = false, .folder = QStringLiteral("/w/gone")});
    SearchEntry::Given givenT3;
    givenT3.source = SearchSource::t3Code;
    givenT3.session.edit().providerID = QStringLiteral("t3-code");
    givenT3.session.edit().id = QStringLiteral("abcdef0123456789");
    const SearchEntry t3 = SearchEntry::make(givenT3);
    SearchEntry onBoard = past({.isOnBoard = true});

    const QString noApp =
        QStringLiteral("refuse We couldn't open this one. The Claude app isn't on this computer.");
    struct Case {
        const char* name;
        SearchEntry entry;
        bool claudeAppIsHere;
        T3Code::Reach t3;
        QStringList events;
    };
    // The lists are complete, so they also show that no check is asked for and that a refusal
    // leaves the panel open, as "close" is absent. Being on the board does not spare a Cowork
    // session from needing the Claude app. The same T3 Code entry switches to the app or is
    // refused depending on the reach alone.
    const Case cases[] = {
        {"a session on the board",
         onBoard,
         true,
         T3Code::Reach::threads,
         {"log search: open terminal 5c3a8e2b (open): opened", "close", "open " + pastID}},
        {"a chat with the Claude app here",
         ofClaudeApp(SearchSource::chat, false),
         true,
         T3Code::Reach::threads,
         {"log search: open chat chat-42 (openInClaude): opened", "close", "open chat-42"}},
        {"a chat without the Claude app",
         ofClaudeApp(SearchSource::chat, false),
         false,
         T3Code::Reach::threads,
         {"log search: open chat chat-42 (openInClaude): refused (no Claude app)", noApp}},
        {"a Cowork session on the board without the Claude app",
         ofClaudeApp(SearchSource::cowork, true),
         false,
         T3Code::Reach::threads,
         {"log search: open cowork chat-42 (open): refused (no Claude app)", noApp}},
        {"a design session without the Claude app",
         ofClaudeApp(SearchSource::design, false),
         false,
         T3Code::Reach::threads,
         {"log search: open design chat-42 (openInClaude): refused (no Claude app)", noApp}},
        {"a hosted code session without the Claude app",
         ofClaudeApp(SearchSource::codeTab, false),
         false,
         T3Code::Reach::threads,
         {"log search: open codeTab chat-42 (openInClaude): refused (no Claude app)", noApp}},
        {"a folder that has gone",
         gone,
         true,
         T3Code::Reach::threads,
         {"log search: open terminal 5c3a8e2b (folderGone): refused (folder gone)",
          "refuse Its folder has gone, so we can't resume it here."}},
        {"T3 Code with the app only",
         t3,
         true,
         T3Code::Reach::appOnly,
         {"log search: open t3Code abcdef01 (switchToT3Code): opened", "close",
          "open abcdef0123456789"}},
        {"T3 Code missing",
         t3,
         true,
         T3Code::Reach::missing,
         {"log search: open t3Code abcdef01 (noT3Code): refused (no T3 Code)",
          "refuse T3 Code isn't on this computer, so we can't open this one."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.claudeAppIsHere = c.claudeAppIsHere;
        world.t3 = c.t3;
        SearchPrimaryAction action(world.effects(), world.time);
        action.perform(c.entry);
        EXPECT_EQ(world.events, c.events);
        EXPECT_FALSE(action.isChecking());
    }
}

TEST(SearchPrimaryAction, ReopensInTheClaudeAppAfterTheCheck)
{
    World world;
    SearchPrimaryAction action(world.effects(), world.time);
    // No route is passed: the Claude app id on the entry is what leads to reopenInClaude here.
    action.perform(past({.claudeAppID = appID}));
    const QString reopenSaid =
        QStringLiteral("log search: open terminal 5c3a8e2b (reopenInClaude)");
    ASSERT_EQ(world.events.first(), reopenSaid + ": checking it has ended");

    // The link cannot be sent: said so in the log, after the panel closed.
    world.linkSent = false;
    world.events.clear();
    world.answer(0, RegistryCheck::notRunning(), std::nullopt);
    EXPECT_EQ(world.events, QStringList({"close", "reopen " + appID,
                                         reopenSaid + ": dropped (the link could not be sent)"}));

    // Passed the route without a Claude app id: nothing to reopen.
    world.events.clear();
    // The earlier check has been settled, so the same action accepts another perform, and its
    // answer has index 1. Without an id the panel is not closed: after the two events of the check
    // come only the log line and the beep.
    action.perform(past(), SearchRoute::reopenInClaude);
    world.answer(1, RegistryCheck::notRunning(), std::nullopt);
    EXPECT_EQ(world.events.mid(2),
              QStringList({reopenSaid + ": dropped (no Claude app id)", "beep"}));
}

TEST(SearchPrimaryAction, TheLogShortensSessionIds)
{
    struct Case {
        const char* id;
        const char* shown;
    };
    // Eight characters are kept after the first underscore, or from the start if there is none. In
    // a_b_0123456789 the prefix is a_ and the eight are b_012345, giving a_b_012345. Ids with
    // fewer than eight left, such as local_0123, stay whole.
    const Case cases[] = {
        {"local_0123456789abcdef", "local_01234567"},
        {"5c3a8e2b-1111-4222-8333-944455556666", "5c3a8e2b"},
        {"short", "short"},
        {"local_0123", "local_0123"},
        {"a_b_0123456789", "a_b_012345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        World world;
        world.claudeAppIsHere = false;
        SearchPrimaryAction action(world.effects(), world.time);
        SearchEntry::Given e;
        e.session.edit().providerID = QStringLiteral("claude-code");
        e.session.edit().id = QString::fromLatin1(c.id);
        // The folderGone route is refused without a check, so the first event is already the
        // finished log line with the shortened id.
        action.perform(SearchEntry::make(e), SearchRoute::folderGone);
        EXPECT_EQ(world.events.first(),
                  QStringLiteral("log search: open terminal %1 (folderGone): refused (folder gone)")
                      .arg(QString::fromLatin1(c.shown)));
    }
}
