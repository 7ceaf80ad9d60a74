/*
 * Builds the texts and rows of the menu that lists hidden tiles, and the question asked before all
 * of them are brought back. `detail` describes one group, `rows` sets such descriptions out as
 * menu entries, `asks` decides whether the question is needed and `notice` words it. The functions
 * keep no state and take the counts as arguments, so the caller must pass the same counts to each
 * for the texts to agree.
 */
#include "core/board/HiddenMenuRules.h"

#include "core/base/RelativeTime.h"
#include "core/board/MenuText.h"


namespace purrlot::HiddenMenuRules {

const Setting<bool> skipUnhideAllNotice{"skipUnhideAllNotice", false, Settings::readBool};

QString ownerTitle(qsizetype hiddenCount)
{
    return hiddenCount > 0 ? QStringLiteral("Hidden (%1)").arg(hiddenCount)
                           : QStringLiteral("Hidden");
}

// The order is fixed: the tiles or a line saying there are none, then the dormant count if there
// is one, and "Unhide All" last in every case. The total in that last title is `hiddenCount`, not
// the number of groups.
std::vector<Row> rows(const std::vector<Group>& groups, int dormantCount, qsizetype hiddenCount)
{
    std::vector<Row> rows;
    if (groups.empty())
        rows.push_back(
            {Row::Kind::none, QStringLiteral("None Would Show Right Now"), QString(), false});
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& group = groups[i];
        QString title = group.name.title;
        if (!group.name.subtitle.isEmpty())
            title += QStringLiteral(" — ") + group.name.subtitle;
        // The last value is the position in `groups`, which ties the row to its group, so that
        // list must keep its order while the rows are in use.
        rows.push_back({Row::Kind::tile, MenuText::withSubtitle(title, group.detail),
                        QStringLiteral("Bring this tile back"), true, int(i)});
    }
    if (dormantCount > 0) {
        rows.push_back({});
        rows.push_back(
            {Row::Kind::dormant,
             dormantCount == 1 ? QStringLiteral("1 more, not active right now")
                               : QStringLiteral("%1 more, not active right now").arg(dormantCount),
             QStringLiteral("Hidden sessions older than the board's time window. They stay "
                            "hidden if they wake up."),
             false});
    }
    rows.push_back({});
    rows.push_back({Row::Kind::unhideAll, QStringLiteral("Unhide All (%1)").arg(hiddenCount),
                    QString(), true});
    return rows;
}

QString shortAgo(Date when, Date now)
{
    return RelativeTime::shortEnglish(when, now);
}

// The time shown is that of the first session, so the order of the group matters. An empty group
// returns early, since it has no first session to read.
QString detail(const std::vector<Session>& group, const QString& sourceName, const Hidden& hidden,
               Date now)
{
    if (group.empty())
        return QString();
    QStringList parts{sourceName, shortAgo(group.front().finishedAt(), now)};
    for (const Session& session : group) {
        if (hidden.hidesProject(session)) {
            parts << QStringLiteral("whole project hidden");
            // One session from a hidden project is enough, and the phrase must appear only once.
            break;
        }
    }
    return parts.join(QStringLiteral(" · "));
}

// Without dormant sessions everything comes back at once and there is nothing to explain.
bool asks(int dormantCount, bool skipNotice)
{
    return dormantCount > 0 && !skipNotice;
}

// Meant for when `asks` is true, as the text always speaks of "the other" sessions. With 5 hidden
// and 2 dormant it says that 3 will come back and the other 2 are staying off the board.
Notice notice(qsizetype hiddenCount, int dormantCount, SourceWindow window)
{
    const qsizetype back = hiddenCount - dormantCount;
    const bool one = dormantCount == 1;
    // The window that covers everything has no age limit to name, so it gets its own wording.
    // Other labels are put in lower case because they stand inside a sentence.
    const QString where = window == SourceWindow::everything
                              ? QStringLiteral("not on the board right now")
                              : QStringLiteral("older than ") +
                                    SourceWindows::label(window).toLower() +
                                    QStringLiteral(", the board's time window");
    QString text = (back == 1 ? QStringLiteral("1 will come back")
                              : QStringLiteral("%1 will come back").arg(back)) +
                   QStringLiteral(" on the board now. ");
    // Singular and plural are written out as whole sentences because the verbs and pronouns change
    // too. This choice follows the dormant count, while the sentence before it follows `back`.
    if (one) {
        text += QStringLiteral("The other 1 is ") + where + QStringLiteral(", ") +
                QStringLiteral("so it stays off the board unless it becomes active again ") +
                QStringLiteral("— but it won't be hidden any more if it does.");
    } else {
        text += QStringLiteral("The other %1 are ").arg(dormantCount) + where +
                QStringLiteral(", ") +
                QStringLiteral("so they stay off the board unless they become active again ") +
                QStringLiteral("— but they won't be hidden any more if they do.");
    }
    return {QStringLiteral("Unhide all %1 tiles?").arg(hiddenCount), text};
}

} // namespace purrlot::HiddenMenuRules
