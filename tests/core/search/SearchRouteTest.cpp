/*
 * Pins down two decisions: which route a search result takes when it is opened, and how live a
 * session counts as. Each route case copies one healthy ended entry, applies a small change and
 * compares the computed route, so a row reads as its difference from that entry. The liveness
 * cases combine a registry answer with a transcript date and a fixed clock, so nothing depends on
 * the real time.
 */
#include "core/search/SearchRoute.h"

#include "core/session/Liveness.h"

#include <gtest/gtest.h>

using namespace purrlot;
using Reach = T3Code::Reach;

namespace {

// An ended Claude Code session in a terminal whose folder is still there.
SearchEntry row()
{
    SearchEntry entry;
    entry.edit().session.id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");
    entry.edit().folder = QStringLiteral("/w/app");
    entry.folderExists = true;
    return entry;
}

// Starts from a fresh row() on each call, so a change made for one case cannot leak into another.
// The change edits the entry in place and whatever it returns is ignored.
template <typename Change> SearchEntry with(Change change)
{
    SearchEntry entry = row();
    change(entry);
    return entry;
}

} // namespace

// The cases overlap, so they fix the order of the rules as well as their results. A T3 thread on
// the board still opens in T3 Code, while a Claude app row on the board gives open. Running beats
// a missing folder, and so does a Claude app row.
TEST(SearchRoute, FirstMatchingRuleDecides)
{
    const auto t3 = [](SearchEntry& e) { e.source = SearchSource::t3Code; };
    const auto withThread = [&](SearchEntry& e) {
        t3(e);
        e.edit().t3ThreadID = QStringLiteral("1f8e6c2a-1b2c-4d5e-8f90-123456789abc");
    };
    // With T3 Code missing, the process ID is what turns noT3Code into open.
    const auto t3WithProcess = [&](SearchEntry& e) {
        t3(e);
        e.edit().session.processID = 42;
    };
    const auto hosted = [](SearchEntry& e) { e.source = SearchSource::codeTab; };
    const auto hostedGone = [](SearchEntry& e) {
        e.source = SearchSource::codeTab;
        e.folderExists = false;
    };
    const auto hostedOnBoard = [](SearchEntry& e) {
        e.source = SearchSource::codeTab;
        e.isOnBoard = true;
    };
    const auto runningGone = [](SearchEntry& e) {
        e.isRunning = true;
        e.folderExists = false;
    };
    const auto gone = [](SearchEntry& e) { e.folderExists = false; };
    // folderExists stays true from row(), so this shows that an absent folder path alone leads to
    // folderGone.
    const auto noFolder = [](SearchEntry& e) { e.edit().folder.reset(); };
    // The folder is gone too, so claudeAppIsHere alone decides: true gives reopenInClaude, false
    // falls back to folderGone.
    const auto inApp = [](SearchEntry& e) {
        e.edit().claudeAppID = QStringLiteral("local_ab-12");
        e.folderExists = false;
    };
    const auto vsCode = [](SearchEntry& e) { e.edit().entrypoint = QStringLiteral("claude-vscode"); };

    const struct {
        const char* name;
        SearchEntry entry;
        bool reopensVSCode;
        bool claudeAppIsHere;
        Reach reach;
        SearchRoute route;
    } cases[] = {
        {"T3 thread", with(withThread), false, false, Reach::threads, SearchRoute::openInT3Code},
        {"T3 thread on board", with([&](SearchEntry& e) {
             withThread(e);
             e.isOnBoard = true;
         }),
         false, false, Reach::threads, SearchRoute::openInT3Code},
        {"T3 no thread", with(t3), false, false, Reach::threads, SearchRoute::switchToT3Code},
        {"T3 app only", with(withThread), false, false, Reach::appOnly,
         SearchRoute::switchToT3Code},
        {"T3 app only, no thread", with(t3), false, false, Reach::appOnly,
         SearchRoute::switchToT3Code},
        {"T3 missing, process", with(t3WithProcess), false, false, Reach::missing,
         SearchRoute::open},
        {"T3 missing", with(t3), false, false, Reach::missing, SearchRoute::noT3Code},
        {"on board", with([](SearchEntry& e) { e.isOnBoard = true; }), false, false, Reach::threads,
         SearchRoute::open},
        {"Claude app row", with(hosted), false, true, Reach::threads, SearchRoute::openInClaude},
        {"Claude app row, folder gone", with(hostedGone), false, false, Reach::threads,
         SearchRoute::openInClaude},
        {"Claude app row on board", with(hostedOnBoard), false, false, Reach::threads,
         SearchRoute::open},
        {"running, folder gone", with(runningGone), false, false, Reach::threads,
         SearchRoute::open},
        {"folder gone", with(gone), false, false, Reach::threads, SearchRoute::folderGone},
        {"no folder", with(noFolder), false, false, Reach::threads, SearchRoute::folderGone},
        {"Claude app here", with(inApp), false, true, Reach::threads, SearchRoute::reopenInClaude},
        {"Claude app not here", with(inApp), false, false, Reach::threads, SearchRoute::folderGone},
        {"VS Code, not reopened", with(vsCode), false, false, Reach::threads, SearchRoute::resume},
        {"VS Code, reopened", with(vsCode), true, false, Reach::threads, SearchRoute::openInVSCode},
        {"plain", row(), SearchRoutes::reopensVSCodeSessions, true, Reach::missing,
         SearchRoute::resume},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchRoutes::of(c.entry, c.reopensVSCode, c.claudeAppIsHere, c.reach), c.route)
            << c.name;
}

// The registry speaks first; the transcript's age counts only after notRunning, and then anything
// under 60 seconds old is possibly live. At 59 seconds the answer is possiblyLive, at 60 it is
// ended.
TEST(Liveness, DecideFromTheRegistryAndTheTranscriptAge)
{
    Session session;
    session.id = QStringLiteral("s");
    const Date now{800'000'000};
    const Liveness possiblyLive{Liveness::Kind::possiblyLive, std::nullopt};
    const Liveness ended{Liveness::Kind::ended, std::nullopt};

    EXPECT_EQ(Liveness::decide(RegistryCheck::running(session), std::nullopt, now),
              (Liveness{Liveness::Kind::live, session}));
    EXPECT_EQ(Liveness::decide(RegistryCheck::uncertain(), now - 1e6, now), possiblyLive);
    EXPECT_EQ(Liveness::decide(RegistryCheck::notRunning(), now - 59, now), possiblyLive);
    EXPECT_EQ(Liveness::decide(RegistryCheck::notRunning(), now - 60, now), ended);
    EXPECT_EQ(Liveness::decide(RegistryCheck::notRunning(), std::nullopt, now), ended);
    // A date in the future gives a negative age, which is still under the limit, so a clock that
    // is off errs towards possiblyLive.
    EXPECT_EQ(Liveness::decide(RegistryCheck::notRunning(), now + 3600, now), possiblyLive);
}
