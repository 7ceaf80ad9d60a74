#include "core/search/SearchCopy.h"

#include "core/search/SearchEntry.h"
#include "core/search/SearchQuery.h"
#include "core/search/SearchRefusal.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace purrlot;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QTimeZone newYork("America/New_York");
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale germany(QLocale::German, QLocale::Germany);
// ICU's English puts a narrow no-break space before the day period.
const QString pm = QStringLiteral("\u202FPM");

Date at(int year, int month, int day, int hour, int minute, const QTimeZone& zone)
{
    return Date::fromUnix(
        double(QDateTime(QDate(year, month, day), QTime(hour, minute), zone).toSecsSinceEpoch()));
}

SearchEntry entry(SearchEntry::Given e)
{
    e.session.edit().providerID = QStringLiteral("claude-code");
    if (e.session->id.isEmpty())
        e.session.edit().id = QStringLiteral("5c3a8e2b-1111-4222-8333-944455556666");
    return SearchEntry::make(std::move(e));
}

} // namespace

TEST(SearchCopy, NoResultsTitleQuotesTheTrimmedQuery)
{
    EXPECT_EQ(SearchCopy::noResultsTitle(u""), QStringLiteral("No Results"));
    EXPECT_EQ(SearchCopy::noResultsTitle(u"  \n\t "), QStringLiteral("No Results"));
    EXPECT_EQ(SearchCopy::noResultsTitle(u"  invoice\n"),
              QStringLiteral("No Results for “invoice”"));
    // The user's words are theirs: no Mac word is rewritten in them.
    EXPECT_EQ(SearchCopy::noResultsTitle(u"Mac build"),
              QStringLiteral("No Results for “Mac build”"));
}

TEST(SearchCopy, NoResultsSaysWhatTheFiltersNarrowed)
{
    const QString tryAnother = QStringLiteral(
        "Try another word. We look through names, folders and what you asked, as far back as "
        "Claude keeps sessions on this computer: about a month for Claude Code.");
    struct Case {
        SearchSourceFilter source;
        SearchTimeRange time;
        int hidden;
        QString sentence;
    };
    const Case cases[] = {
        {SearchSourceFilter::all, SearchTimeRange::any, 0, tryAnother},
        {SearchSourceFilter::chats, SearchTimeRange::any, 0,
         QStringLiteral("Nothing from your chats matches.")},
        {SearchSourceFilter::all, SearchTimeRange::threeDays, 0,
         QStringLiteral("Nothing in the last 3 days matches.")},
        {SearchSourceFilter::agentSDK, SearchTimeRange::week, 0,
         QStringLiteral("Nothing from the Agent SDK in the last week matches.")},
        {SearchSourceFilter::all, SearchTimeRange::any, 2,
         tryAnother + QStringLiteral(" 2 hidden sessions match too. Ctrl+Shift+. shows them.")},
        {SearchSourceFilter::claudeApp, SearchTimeRange::any, 1,
         QStringLiteral("Nothing from the Claude app matches. 1 hidden session matches too. "
                        "Ctrl+Shift+. shows it.")},
        {SearchSourceFilter::all, SearchTimeRange::day, 1500,
         QStringLiteral("Nothing in the last 24 hours matches. 1500 hidden sessions match too. "
                        "Ctrl+Shift+. shows them.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        EXPECT_EQ(SearchCopy::noResults(c.source, c.time, c.hidden), c.sentence);
    }
}

TEST(SearchCopy, RefusalsSayWhatTheFooterSays)
{
    EXPECT_EQ(SearchRefusals::message(SearchRefusal::folderGone), SearchCopy::folderGone());
    EXPECT_EQ(SearchRefusals::message(SearchRefusal::possiblyLive), SearchCopy::possiblyLive());
    EXPECT_EQ(SearchRefusals::message(SearchRefusal::noClaudeApp), SearchCopy::noClaudeApp());
    EXPECT_EQ(SearchRefusals::message(SearchRefusal::noT3Code), SearchCopy::noT3Code());
    EXPECT_EQ(SearchCopy::noClaudeApp(),
              QStringLiteral("We couldn't open this one. The Claude app isn't on this computer."));
    EXPECT_EQ(SearchCopy::nothingYet(),
              QStringLiteral("When you've used Claude Code or the Claude app on this computer, "
                             "your sessions will show up here."));
}

TEST(SearchCopy, SpokenLabelNamesWhatTheRowShows)
{
    const SearchEntry plain = entry({.source = SearchSource::vsCode,
                                     .mark = SearchMark::needsYou,
                                     .realTitle = QStringLiteral("Fix login"),
                                     .folder = QStringLiteral("/w/web-app")});
    EXPECT_EQ(SearchCopy::accessibilityLabel(plain, QStringLiteral("5 minutes ago")),
              QStringLiteral("Fix login, VS Code, web-app, last active 5 minutes ago, needs you"));

    const SearchEntry scheduledHidden = entry({.isHidden = true,
                                               .isScheduled = true,
                                               .realTitle = QStringLiteral("Nightly"),
                                               .folder = QStringLiteral("/w/web-app")});
    const QString label = SearchCopy::accessibilityLabel(scheduledHidden, QStringLiteral("today"));
    EXPECT_EQ(label, QStringLiteral("Nightly, ") + SearchSources::label(SearchSource::terminal) +
                         QStringLiteral(", scheduled, last active today, idle, hidden"));

    const SearchEntry noFolder = entry({.realTitle = QStringLiteral("Chat")});
    EXPECT_EQ(SearchCopy::accessibilityLabel(noFolder, QStringLiteral("now")),
              QStringLiteral("Chat, ") + SearchSources::label(SearchSource::terminal) +
                  QStringLiteral(", last active now, idle"));
}

TEST(SearchCopy, AgeIsShortWithinAWeekThenTheDate)
{
    const Date now = at(2026, 3, 12, 9, 0, newYork);
    struct Case {
        const char* name;
        Date date;
        const QLocale& locale;
        QString age;
    };
    const Case cases[] = {
        {"in the future", now + 30, us, QStringLiteral("0s")},
        {"just now", now, us, QStringLiteral("0s")},
        {"a second short of a week", now - 604799, us, QStringLiteral("6d")},
        {"exactly a week", now - 604800, us, QStringLiteral("Mar 5")},
        {"exactly a week, in German", now - 604800, germany, QStringLiteral("5. März")},
        // 03:30 UTC on the 1st is still February in New York.
        {"the zone decides the day",
         Date::fromUnix(double(
             QDateTime(QDate(2026, 3, 1), QTime(3, 30), QTimeZone::utc()).toSecsSinceEpoch())),
         us, QStringLiteral("Feb 28")},
        {"an earlier year", at(2025, 12, 24, 12, 0, newYork), us, QStringLiteral("Dec 24, 2025")},
        {"an earlier year, in German", at(2025, 12, 24, 12, 0, newYork), germany,
         QStringLiteral("24. Dez. 2025")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SearchCopy::age(c.date, now, newYork, c.locale), c.age);
    }
}

void expectStartAndLastActiveInTheLocale()
{
    const Date now = at(2026, 3, 12, 9, 0, newYork);
    const Date start = at(2026, 3, 4, 21, 7, newYork);
    EXPECT_EQ(SearchCopy::started(start, now, newYork, us), QStringLiteral("Mar 4 at 9:07") + pm);
    EXPECT_EQ(SearchCopy::started(start, now, newYork, germany),
              QStringLiteral("4. März at 21:07"));
    EXPECT_EQ(SearchCopy::started(at(2025, 7, 1, 8, 30, newYork), now, newYork, us),
              QStringLiteral("Jul 1, 2025 at 8:30\u202FAM"));
    EXPECT_EQ(SearchCopy::lastActive(start, us, newYork),
              QStringLiteral("Last active Wednesday, March 4 at 9:07") + pm);
    EXPECT_EQ(SearchCopy::lastActive(start, germany, newYork),
              QStringLiteral("Last active Mittwoch, 4. März um 21:07"));
}

TEST(SearchCopy, StartAndLastActiveAreWrittenInTheLocale)
{
    expectStartAndLastActiveInTheLocale();
}

// Formats loaded ahead, for one locale or several, write what formats loaded on demand write.
TEST(SearchCopy, DatesPreparedAheadReadAsDatesFormattedOnDemand)
{
    for (const std::vector<QLocale>& prepared :
         std::vector<std::vector<QLocale>>{{us}, {germany}, {germany, us}}) {
        SCOPED_TRACE(prepared.size());
        std::thread([&] {
            for (const QLocale& locale : prepared)
                SearchCopy::prepareDates(locale);
            expectStartAndLastActiveInTheLocale();
        }).join();
    }
}

TEST(SearchCopy, FolderTooltipShortensTheHomeFolder)
{
    const QString home = QStringLiteral("/home/ann");
    EXPECT_EQ(SearchCopy::folderTooltip(home, home), QStringLiteral("~"));
    EXPECT_EQ(SearchCopy::folderTooltip(QStringLiteral("/home/ann/src/app"), home),
              QStringLiteral("~/src/app"));
    EXPECT_EQ(SearchCopy::folderTooltip(QStringLiteral("/home/anna/src"), home),
              QStringLiteral("/home/anna/src"));
    EXPECT_EQ(SearchCopy::folderTooltip(QStringLiteral("/srv/app"), home),
              QStringLiteral("/srv/app"));
}

TEST(SearchCopy, DetailJoinsTheRowsSecondLine)
{
    const Date now = at(2026, 3, 12, 9, 0, newYork);
    const Date start = at(2026, 3, 4, 21, 7, newYork);
    const SearchQuery none;
    const SearchQuery prompt(QStringLiteral("invoice"), SearchSourceFilter::all,
                             SearchTimeRange::any, false);
    auto detail = [&](const SearchEntry& e, const SearchQuery& q) {
        return SearchCopy::detail(e, q, now, newYork, us);
    };

    SearchEntry bare = entry({.realTitle = QStringLiteral("Chat")});
    EXPECT_EQ(detail(bare, none), QString());

    SearchEntry withBranch = entry({.realTitle = QStringLiteral("Fix"),
                                    .folder = QStringLiteral("/w/web-app"),
                                    .branch = QStringLiteral("main")});
    EXPECT_EQ(detail(withBranch, none), QStringLiteral("web-app · main"));
    withBranch.showsStart = true;
    withBranch.edit().startedAt = start;
    EXPECT_EQ(detail(withBranch, none), QStringLiteral("web-app · main · Mar 4 at 9:07") + pm);

    // A branch of spaces only is left out.
    SearchEntry blankBranch = withBranch;
    blankBranch.edit().branch = QStringLiteral("   ");
    blankBranch.showsStart = false;
    EXPECT_EQ(detail(blankBranch, none), QStringLiteral("web-app"));

    // A prompt snippet takes the branch's place.
    const SearchEntry asked =
        entry({.realTitle = QStringLiteral("Fix"),
               .folder = QStringLiteral("/w/web-app"),
               .branch = QStringLiteral("main"),
               .firstPrompt = QStringLiteral("please check the invoice totals")});
    const std::optional<QString> snippet = asked.snippet(prompt);
    ASSERT_TRUE(snippet);
    EXPECT_EQ(detail(asked, prompt), QStringLiteral("web-app · ") + *snippet);

    SearchEntry scheduled = entry({.isScheduled = true,
                                   .realTitle = QStringLiteral("Nightly"),
                                   .folder = QStringLiteral("/w/web-app"),
                                   .branch = QStringLiteral("main")});
    scheduled.edit().startedAt = start;
    EXPECT_EQ(detail(scheduled, none), QStringLiteral("Scheduled · Mar 4 at 9:07") + pm);
}
