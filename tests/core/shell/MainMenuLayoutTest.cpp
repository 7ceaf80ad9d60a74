/*
 * Builds the menu bar's description with different names, update flags and links, and compares the
 * titles, keys and flags with written-out lists. Two helpers carry most checks: one picks a menu
 * out of a built set, the other flattens it to strings, so a failed comparison prints the whole
 * menu. The tests share no state, since each one builds the menus it needs. The last tests cover
 * the plain string functions behind the feedback mail and the changelog address.
 */
#include "core/shell/MainMenuLayout.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

using namespace MainMenuLayout;

// Returns a reference into the given vector, so the vector must outlive its use. Passing a
// temporary build() is fine inside one expression; a result kept longer has to be copied.
const MenuData& menuOf(const std::vector<MenuData>& menus, Menu which)
{
    for (const MenuData& data : menus) {
        if (data.menu == which)
            return data;
    }
    // An exception fails the calling test at once, so callers can use the result without checking
    // it.
    throw std::runtime_error("no such menu");
}

// Hidden and alternate items are listed like any other, and a separator becomes "-". That lets one
// list comparison check order, grouping and titles together.
QStringList titles(const MenuData& menu)
{
    QStringList list;
    for (const Item& item : menu.items)
        list << (item.isSeparator() ? QStringLiteral("-") : item.title);
    return list;
}

TEST(MainMenuLayout, FiveMenusInOrderWithTheAppNameInTheApplicationMenu)
{
    const std::vector<MenuData> menus = build(QStringLiteral("Kitty"), false);
    // Must stop the test on failure, because the checks below index menus 0 to 4 directly.
    ASSERT_EQ(menus.size(), 5u);
    QStringList names;
    for (const MenuData& menu : menus)
        names << menu.title;
    EXPECT_EQ(names, (QStringList{"Kitty", "File", "Edit", "View", "Help"}));
    // Only Edit, View and Help are updated as they open.
    EXPECT_FALSE(menus[0].hasDelegate);
    EXPECT_FALSE(menus[1].hasDelegate);
    EXPECT_TRUE(menus[2].hasDelegate && menus[3].hasDelegate && menus[4].hasDelegate);
}

TEST(MainMenuLayout, CheckForUpdatesOnlyWhenConfigured)
{
    // The two builds differ only in the flag. Setting it adds the update item together with one
    // more separator, so the list grows from 8 entries to 10 and no two separators end up side by
    // side.
    EXPECT_EQ(titles(menuOf(build(QStringLiteral("Purrlot"), false), Menu::application)),
              (QStringList{"About Purrlot", "-", "Settings…", "-", "Hide Purrlot", "Hide Others",
                           "-", "Quit Purrlot"}));
    EXPECT_EQ(titles(menuOf(build(QStringLiteral("Purrlot"), true), Menu::application)),
              (QStringList{"About Purrlot", "-", "Check for Updates…", "-", "Settings…", "-",
                           "Hide Purrlot", "Hide Others", "-", "Quit Purrlot"}));
}

TEST(MainMenuLayout, KeyEquivalents)
{
    struct Case {
        Menu menu;
        Action action;
        // Part of the search, not just an expected value: Bigger Tiles exists twice with the same
        // action, shown with "+" and hidden with "=", and only this flag tells the two apart.
        bool hidden;
        QString key;
        // Compared as a whole mask, so a surplus modifier fails as well as a missing one. Items
        // without a key are expected to have none.
        int modifiers;
    };
    const std::vector<Case> cases = {
        {Menu::application, Action::showSettings, false, ",", command},
        {Menu::application, Action::hideOthers, false, "h", option | command},
        {Menu::application, Action::quit, false, "q", command},
        {Menu::file, Action::closeWindow, false, "w", command},
        {Menu::edit, Action::redo, false, "z", shift | command},
        {Menu::edit, Action::findSession, false, "f", command},
        {Menu::view, Action::toggleAlwaysOnTop, false, "t", control | command},
        {Menu::view, Action::biggerTiles, false, "+", command},
        {Menu::view, Action::biggerTiles, true, "=", command},
        {Menu::view, Action::smallerTiles, false, "-", command},
        {Menu::view, Action::actualSize, false, "0", command},
        {Menu::view, Action::moreColumns, false, "]", command},
        {Menu::view, Action::fewerColumns, false, "[", command},
        {Menu::view, Action::toggleSingleRow, false, "", none},
        {Menu::view, Action::unpinAll, false, "", none},
    };
    const std::vector<MenuData> menus = build(QStringLiteral("Purrlot"), false);
    for (const Case& c : cases) {
        const MenuData& menu = menuOf(menus, c.menu);
        // Finds the first item with both the action and the hidden flag. The check after it has to
        // be fatal, since the end iterator must not be dereferenced.
        const auto found = std::find_if(menu.items.begin(), menu.items.end(), [&](const Item& i) {
            return i.action == c.action && i.hidden == c.hidden;
        });
        ASSERT_NE(found, menu.items.end()) << int(c.action);
        EXPECT_EQ(found->key, c.key) << found->title.toStdString();
        EXPECT_EQ(found->modifiers, c.modifiers) << found->title.toStdString();
    }
}

TEST(MainMenuLayout, ViewAndHelpMenus)
{
    const Links links{QStringLiteral("https://purrlot.test"), QStringLiteral("cats@purrlot.test")};
    const std::vector<MenuData> menus = build(QStringLiteral("Purrlot"), false, links);
    // Bigger Tiles is listed twice because the hidden item with the second key counts too.
    EXPECT_EQ(titles(menuOf(menus, Menu::view)),
              (QStringList{"Keep Above Other Windows", "-", "Bigger Tiles", "Bigger Tiles",
                           "Smaller Tiles", "Actual Size", "-", "More Columns", "Fewer Columns",
                           "Single Row", "-", "Unpin All", "Hidden"}));
    const MenuData& help = menuOf(menus, Menu::help);
    EXPECT_EQ(titles(help), (QStringList{"Purrlot Website", "What's New", "Diagnostic Report…", "-",
                                         "Send Feedback…", "Copy Board Details"}));
    // Each alternate follows its primary, with no key and the option mask.
    for (std::size_t i = 0; i < help.items.size(); ++i) {
        if (!help.items[i].alternate)
            continue;
        // Guards the i - 1 below: the index is unsigned, so an alternate in first place would wrap
        // round to a huge index.
        ASSERT_GT(i, 0u);
        EXPECT_FALSE(help.items[i - 1].alternate);
        EXPECT_FALSE(help.items[i - 1].isSeparator());
        EXPECT_TRUE(help.items[i].key.isEmpty());
        EXPECT_EQ(help.items[i].modifiers, option);
    }
    // Without this the loop would also pass on a menu with no alternates at all. Index 2 is
    // Diagnostic Report, behind What's New, and index 5 is Copy Board Details, behind Send
    // Feedback.
    EXPECT_TRUE(help.items[2].alternate && help.items[5].alternate);
}

TEST(MainMenuLayout, HelpLeavesOutTheItemsWhoseAddressTheBuildLacks)
{
    struct Case {
        Links links;
        QStringList titles;
        // Copy Board Details is an alternate only when Send Feedback stands before it. Without a
        // support address the item before it is a separator, so it becomes an ordinary item with
        // no modifiers.
        bool detailsAlternate;
    };
    const QString site = QStringLiteral("https://purrlot.test");
    const QString support = QStringLiteral("cats@purrlot.test");
    const Case cases[] = {
        {{}, {"Diagnostic Report…", "-", "Copy Board Details"}, false},
        {{site, std::nullopt},
         {"Purrlot Website", "What's New", "Diagnostic Report…", "-", "Copy Board Details"},
         false},
        {{std::nullopt, support},
         {"Diagnostic Report…", "-", "Send Feedback…", "Copy Board Details"},
         true},
    };
    for (const Case& c : cases) {
        // Copied rather than bound by reference, because the built vector is gone at the end of
        // this statement.
        const MenuData help = menuOf(build(QStringLiteral("Purrlot"), false, c.links), Menu::help);
        EXPECT_EQ(titles(help), c.titles);
        // The last item is Copy Board Details in every row, so back() checks the same item each
        // time.
        EXPECT_EQ(help.items.back().alternate, c.detailsAlternate);
        EXPECT_EQ(help.items.back().modifiers, c.detailsAlternate ? option : none);
    }
    // This build was given no addresses.
    EXPECT_EQ(buildLinks(), Links{});
}

TEST(MainMenuLayout, FeedbackSubjectAndLink)
{
    EXPECT_EQ(
        feedbackSubject(QStringLiteral("1.2"), QStringLiteral("34"), QStringLiteral("Debian 12")),
        QStringLiteral("Purrlot 1.2 (34) — Debian 12"));
    // A missing version or build number shows as "?", and the shape of the subject stays the same.
    EXPECT_EQ(feedbackSubject(std::nullopt, std::nullopt, QStringLiteral("Debian 12")),
              QStringLiteral("Purrlot ? (?) — Debian 12"));

    // A system name with characters that mean something in a link stays in the subject.
    const QString subject = feedbackSubject(QStringLiteral("1.0"), std::nullopt,
                                            QStringLiteral("Odd&cc=x@y.z?#1 100%"));
    const QString support = QStringLiteral("cats@purrlot.test");
    const QString link = feedbackLink(support, subject);
    EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:cats@purrlot.test?subject=")));
    // Takes everything after the first "?subject=", so an unescaped character further on is still
    // in the part being checked.
    const QString encoded = link.section(QStringLiteral("?subject="), 1);
    // "%" is not in this list because the encoding itself produces it; the round trip below covers
    // the one in "100%".
    for (const char* meaningful : {"&", "=", "?", "#", " ", "@"})
        EXPECT_FALSE(encoded.contains(QLatin1String(meaningful))) << meaningful;
    // toLatin1 cannot carry the subject's long dash, so the round trip works only if the dash was
    // percent-encoded too.
    EXPECT_EQ(QUrl::fromPercentEncoding(encoded.toLatin1()), subject);
    EXPECT_TRUE(QUrl(link, QUrl::StrictMode).isValid());
    // An empty subject is replaced by the program's name, so the link still carries one.
    EXPECT_EQ(feedbackLink(support, QString()),
              QStringLiteral("mailto:cats@purrlot.test?subject=Purrlot"));
}

TEST(MainMenuLayout, ChangelogIsTheSitesPage)
{
    EXPECT_EQ(changelogAddress(QStringLiteral("https://purrlot.test")),
              QStringLiteral("https://purrlot.test/changelog"));
}

} // namespace
} // namespace purrlot
