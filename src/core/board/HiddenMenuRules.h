#pragma once

#include "core/base/Date.h"
#include "core/base/Settings.h"
#include "core/marks/Hidden.h"
#include "core/marks/Nicknames.h"
#include "core/session/Session.h"
#include "core/session/SourceWindow.h"

#include <QString>
#include <vector>

namespace purrlot {

// The "Hidden" submenu as data: the hidden tiles that would show on the board now, each with
// where it comes from and when it last worked; a count of hidden entries that would not show
// now; and Unhide All, which asks first when some of what comes back will stay off the board.
namespace HiddenMenuRules {

// Unhide All no longer asks.
extern const Setting<bool> skipUnhideAllNotice;

// The owning menu's "Hidden" item: its title counts the hidden entries (sessions and projects
// together), and it is enabled only when there are some.
QString ownerTitle(qsizetype hiddenCount);

struct Row {
    enum class Kind { tile, none, separator, dormant, unhideAll };
    Kind kind = Kind::separator;
    QString text; // as the menu shows it: user text escaped, a subtitle after a tab
    QString tooltip;
    bool enabled = true;
    int tag = -1; // a tile's index among the groups

    bool operator==(const Row&) const = default;
};

// One hidden tile: the name its tile shows and its subtitle (`detail`).
struct Group {
    CustomName name;
    QString detail;
};

std::vector<Row> rows(const std::vector<Group>& groups, int dormantCount, qsizetype hiddenCount);

// "<source> · <when>", and " · whole project hidden" when a session of the group has its
// folder hidden. `sourceName` is the provider's name, or its id when no provider has it.
QString detail(const std::vector<Session>& group, const QString& sourceName, const Hidden& hidden,
               Date now);

// How long ago a moment was, in the largest whole unit and the short style ("5 min. ago",
// "2 hr. ago", "3 days ago").
QString shortAgo(Date when, Date now);

// Whether Unhide All asks before it brings everything back.
bool asks(int dormantCount, bool skipNotice);

struct Notice {
    QString message;
    QString informative;

    bool operator==(const Notice&) const = default;
};
Notice notice(qsizetype hiddenCount, int dormantCount, SourceWindow window);

} // namespace HiddenMenuRules

} // namespace purrlot
