#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace purrlot {

// The program's main menu as data: which menus, which items in which order, their key
// equivalents, targets and alternates. The application builds its menu bar from this; the
// rules here need no display.
namespace MainMenuLayout {

// Modifier keys of a key equivalent, named as the menus name them (rendered for this desktop
// when the menu is built: command Ctrl, option Alt, control Super).
enum Modifier : int {
    none = 0,
    command = 1 << 0,
    option = 1 << 1,
    shift = 1 << 2,
    control = 1 << 3,
};

enum class Action {
    separator,
    about,
    checkForUpdates,
    showSettings,
    hide,
    hideOthers,
    quit,
    closeWindow,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    findSession,
    toggleAlwaysOnTop,
    biggerTiles,
    smallerTiles,
    actualSize,
    moreColumns,
    fewerColumns,
    toggleSingleRow,
    unpinAll,
    hidden, // the submenu of hidden tiles
    openSite,
    openChangelog,
    showDiagnosticReport,
    sendFeedback,
    copyBoardDetails,
};

// Who carries out an item: the window or text field that has the keyboard, or the menu's
// own controller.
enum class Target { firstResponder, controller };

struct Item {
    QString title;
    Action action = Action::separator;
    QString key;          // empty: no key equivalent
    int modifiers = none; // meaningful only with a key, or for an alternate
    Target target = Target::controller;
    bool alternate = false; // takes the place of the item before it while option is held
    bool hidden = false;    // never shown; its key equivalent still works

    bool isSeparator() const { return action == Action::separator; }
    bool operator==(const Item&) const = default;
};

enum class Menu { application, file, edit, view, help };

struct MenuData {
    Menu menu;
    QString title;
    // The controller updates the menu as it opens (ticks, the hidden tiles, pruning).
    bool hasDelegate = false;
    std::vector<Item> items;
};

// The product's web site and feedback mailbox, as the build was configured with them; none
// for an address it was not given.
struct Links {
    std::optional<QString> site;    // "https://…", without a trailing slash
    std::optional<QString> support; // a mail address
    bool operator==(const Links&) const = default;
};

// The addresses this build was configured with.
Links buildLinks();

// The five menus in order. `appName` titles the application menu and its About, Hide and
// Quit items; "Check for Updates…" and its separator appear only when `updatesConfigured`.
// Help offers the site's pages ("Purrlot Website", "What's New", and the diagnostic report as
// their alternate) only with a site, and "Send Feedback…" only with a support address; without
// them "Diagnostic Report…" and "Copy Board Details" stand on their own.
std::vector<MenuData> build(const QString& appName, bool updatesConfigured,
                            const Links& links = {});

// "Purrlot 1.2 (34) — <system>", with "?" for a missing version or build.
QString feedbackSubject(const std::optional<QString>& version, const std::optional<QString>& build,
                        const QString& systemVersion);

// The mail link the feedback item opens: the support address and the subject, the subject
// percent-encoded whole so that no character of it can change the link.
QString feedbackLink(const QString& support, const QString& subject);

// The site's news page ("What's New").
QString changelogAddress(const QString& site);

} // namespace MainMenuLayout

} // namespace purrlot
