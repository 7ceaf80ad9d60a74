/*
 * Describes the main menu as plain data, with no widgets. `build` puts the five menus together
 * from small makers: `item` sets the defaults, and `responder` and `alternateOf` change its target
 * or modifiers. What varies is the application's name, the update item and the Help menu, which
 * follows the links it is given, such as those `buildLinks` takes from the build's configuration.
 * The order of items carries meaning, because an alternate stands in for the item right before it.
 * The last functions form the feedback mail's subject and link and the news page's address.
 */
#include "core/shell/MainMenuLayout.h"

#include <QUrl>

namespace purrlot::MainMenuLayout {

namespace {

#ifndef PURRLOT_SITE_ADDRESS
#define PURRLOT_SITE_ADDRESS ""
#endif
#ifndef PURRLOT_FEEDBACK_ADDRESS
#define PURRLOT_FEEDBACK_ADDRESS ""
#endif

std::optional<QString> unlessEmpty(const char* configured)
{
    // Trimmed first, so an address configured as blanks alone counts as none.
    const QString text = QString::fromUtf8(configured).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

Item separatorItem()
{
    return Item{};
}

Item item(const QString& title, Action action, const QString& key = {}, int modifiers = command,
          Target target = Target::controller)
{
    Item made;
    made.title = title;
    made.action = action;
    made.key = key;
    // An item without a key gets no modifiers, even though `command` is the default argument.
    // `Item` compares all its fields, so a stray modifier would make two like items unequal.
    made.modifiers = key.isEmpty() ? none : modifiers;
    made.target = target;
    return made;
}

Item responder(const QString& title, Action action, const QString& key, int modifiers = command)
{
    return item(title, action, key, modifiers, Target::firstResponder);
}

Item alternateOf(const QString& title, Action action)
{
    Item made = item(title, action);
    // Set after `item`, which clears the modifiers of an item without a key. Here they name the
    // key to hold, not a shortcut.
    made.modifiers = option;
    made.alternate = true;
    return made;
}

} // namespace

Links buildLinks()
{
    Links links{unlessEmpty(PURRLOT_SITE_ADDRESS), unlessEmpty(PURRLOT_FEEDBACK_ADDRESS)};
    // A loop, so that several trailing slashes all go; `changelogAddress` adds its own and would
    // otherwise double it.
    while (links.site && links.site->endsWith(u'/'))
        links.site->chop(1);
    return links;
}

std::vector<MenuData> build(const QString& appName, bool updatesConfigured, const Links& links)
{
    std::vector<MenuData> menus;

    MenuData application{Menu::application, appName, false, {}};
    application.items.push_back(
        responder(QStringLiteral("About ") + appName, Action::about, QString()));
    if (updatesConfigured) {
        application.items.push_back(separatorItem());
        application.items.push_back(
            item(QStringLiteral("Check for Updates…"), Action::checkForUpdates));
    }
    application.items.push_back(separatorItem());
    application.items.push_back(
        item(QStringLiteral("Settings…"), Action::showSettings, QStringLiteral(",")));
    application.items.push_back(separatorItem());
    application.items.push_back(
        responder(QStringLiteral("Hide ") + appName, Action::hide, QStringLiteral("h")));
    // Shares the H key with Hide; the added option tells the two apart.
    application.items.push_back(responder(QStringLiteral("Hide Others"), Action::hideOthers,
                                          QStringLiteral("h"), option | command));
    application.items.push_back(separatorItem());
    application.items.push_back(
        responder(QStringLiteral("Quit ") + appName, Action::quit, QStringLiteral("q")));
    menus.push_back(std::move(application));

    menus.push_back(
        {Menu::file,
         QStringLiteral("File"),
         false,
         {responder(QStringLiteral("Close Window"), Action::closeWindow, QStringLiteral("w"))}});

    menus.push_back(
        {Menu::edit,
         QStringLiteral("Edit"),
         true,
         {responder(QStringLiteral("Undo"), Action::undo, QStringLiteral("z")),
          responder(QStringLiteral("Redo"), Action::redo, QStringLiteral("z"), shift | command),
          separatorItem(), responder(QStringLiteral("Cut"), Action::cut, QStringLiteral("x")),
          responder(QStringLiteral("Copy"), Action::copy, QStringLiteral("c")),
          responder(QStringLiteral("Paste"), Action::paste, QStringLiteral("v")),
          responder(QStringLiteral("Select All"), Action::selectAll, QStringLiteral("a")),
          separatorItem(),
          item(QStringLiteral("Find Session…"), Action::findSession, QStringLiteral("f"))}});

    // On many keyboards plus is the shifted equals key, so this unseen twin lets the shortcut work
    // without shift. It has to keep the same action as the visible item.
    Item hiddenBigger =
        item(QStringLiteral("Bigger Tiles"), Action::biggerTiles, QStringLiteral("="));
    hiddenBigger.hidden = true;
    menus.push_back(
        {Menu::view,
         QStringLiteral("View"),
         true,
         {item(QStringLiteral("Keep Above Other Windows"), Action::toggleAlwaysOnTop,
               QStringLiteral("t"), control | command),
          separatorItem(),
          item(QStringLiteral("Bigger Tiles"), Action::biggerTiles, QStringLiteral("+")),
          hiddenBigger,
          item(QStringLiteral("Smaller Tiles"), Action::smallerTiles, QStringLiteral("-")),
          item(QStringLiteral("Actual Size"), Action::actualSize, QStringLiteral("0")),
          separatorItem(),
          item(QStringLiteral("More Columns"), Action::moreColumns, QStringLiteral("]")),
          item(QStringLiteral("Fewer Columns"), Action::fewerColumns, QStringLiteral("[")),
          item(QStringLiteral("Single Row"), Action::toggleSingleRow), separatorItem(),
          item(QStringLiteral("Unpin All"), Action::unpinAll),
          item(QStringLiteral("Hidden"), Action::hidden)}});

    MenuData help{Menu::help, QStringLiteral("Help"), true, {}};
    if (links.site) {
        help.items.push_back(item(QStringLiteral("Purrlot Website"), Action::openSite));
        help.items.push_back(item(QStringLiteral("What's New"), Action::openChangelog));
        // Has to follow What's New directly, as that is the item it replaces while option is held.
        // A separator or another item between them would break the pairing.
        help.items.push_back(
            alternateOf(QStringLiteral("Diagnostic Report…"), Action::showDiagnosticReport));
        help.items.push_back(separatorItem());
    } else {
        // Without the site's pages there is no item to stand behind: the report stands alone.
        help.items.push_back(
            item(QStringLiteral("Diagnostic Report…"), Action::showDiagnosticReport));
        help.items.push_back(separatorItem());
    }
    // Decided apart from the site: with a support address alone, the report stands by itself while
    // Copy Board Details hides behind Send Feedback.
    if (links.support) {
        help.items.push_back(item(QStringLiteral("Send Feedback…"), Action::sendFeedback));
        help.items.push_back(
            alternateOf(QStringLiteral("Copy Board Details"), Action::copyBoardDetails));
    } else {
        help.items.push_back(item(QStringLiteral("Copy Board Details"), Action::copyBoardDetails));
    }
    menus.push_back(std::move(help));
    return menus;
}

QString feedbackSubject(const std::optional<QString>& version, const std::optional<QString>& build,
                        const QString& systemVersion)
{
    return QStringLiteral("Purrlot ") + version.value_or(QStringLiteral("?")) +
           QStringLiteral(" (") + build.value_or(QStringLiteral("?")) + QStringLiteral(") — ") +
           systemVersion;
}

QString feedbackLink(const QString& support, const QString& subject)
{
    // Each byte outside letters, digits and - . _ ~ becomes a % code: a blank turns into %20 and &
    // into %26, so neither can end the subject early. The result is pure ASCII, which makes the
    // Latin-1 conversion below lossless.
    QByteArray encoded = QUrl::toPercentEncoding(subject);
    if (encoded.isEmpty())
        encoded = "Purrlot";
    return QStringLiteral("mailto:") + support + QStringLiteral("?subject=") +
           QString::fromLatin1(encoded);
}

QString changelogAddress(const QString& site)
{
    // Expects a site without a trailing slash, as `buildLinks` gives it.
    return site + QStringLiteral("/changelog");
}

} // namespace purrlot::MainMenuLayout
