/*
 * Gathers the words of a tile and of its tooltip from a tracked session; the user's chosen name
 * goes on the tile only, while the tooltip keeps the session's own title.
 */
#include "core/board/TileTexts.h"

#include "core/base/DisplayText.h"
#include "core/board/StatePalette.h"
#include "core/session/SessionLabel.h"

namespace purrlot {

TileTexts tileTexts(const TrackedSession& item, const CustomName& name)
{
    TileTexts texts;
    texts.title = name.title;
    texts.subtitle = item.state == TriageState::blocked ? shortReason(item.reason) : name.subtitle;
    texts.age = shortDuration(item.age);
    texts.tag = item.session.label().tag;
    texts.hostBadge = item.session.hostBadge();
    return texts;
}

QString tileTooltip(const TrackedSession& item)
{
    const Session& session = item.session;
    // The id stands in only for an absent title; one that is present but empty leaves the first
    // line empty.
    return session.title.value_or(session.id) + u'\n' + caption(item.state) +
           QStringLiteral(" \u00B7 ") + shortDuration(item.age) + u'\n' +
           DisplayText::clean(session.workingDirectory.value_or(QString()));
}

} // namespace purrlot
