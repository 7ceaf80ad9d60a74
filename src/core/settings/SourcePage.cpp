/*
 * Keeps what the user picks on the page in memory and passes it on to the settings. Reads look at
 * the remembered pick first and fall back to the stored value; each setter remembers, then stores,
 * then runs the callback, so a reader called from that callback already sees the new value.
 */
#include "core/settings/SourcePage.h"

#include "core/base/Settings.h"
#include "core/model/PurrlotModel.h"

namespace purrlot {

const QString SourcePage::note = QStringLiteral(
    "Claude changes how its apps work from time to time, and that can stop one of these "
    "updating for a while. When that happens, we'll fix it as soon as possible. Everything's "
    "read right here on your Mac — nothing is ever sent to us or anyone else.");
const QString SourcePage::windowTitle = QStringLiteral("Show if touched in the last");
const QString SourcePage::windowSubtitle =
    QStringLiteral("Older work leaves the board, and comes back when you pick it up again.");

SourcePage::SourcePage(Settings& settings, std::vector<SourceSwitch> sources,
                       AfterChange afterChange)
    : m_settings(settings), m_sources(std::move(sources)), m_afterChange(std::move(afterChange))
{
}

std::vector<SourceSwitch>
SourcePage::switches(const std::vector<std::shared_ptr<SessionProvider>>& providers)
{
    std::vector<SourceSwitch> list;
    for (const auto& provider : providers) {
        // Null entries are skipped, so the result can be shorter than the input.
        if (provider)
            list.push_back({provider->id(), provider->name()});
    }
    return list;
}

bool SourcePage::isOn(const QString& id) const
{
    // The lookup must tell a remembered "off" from no entry, as only the latter may fall through
    // to the settings.
    const auto recorded = m_enabled.constFind(id);
    if (recorded != m_enabled.constEnd())
        return *recorded;
    return PurrlotModel::isEnabled(m_settings, id);
}

void SourcePage::setOn(const QString& id, bool on)
{
    m_enabled.insert(id, on);
    PurrlotModel::setEnabled(m_settings, on, id);
    // An empty callback would throw when called.
    if (m_afterChange)
        m_afterChange();
}

SourceWindow SourcePage::window() const
{
    return m_chosenWindow.value_or(SourceWindows::current(m_settings));
}

void SourcePage::setWindow(SourceWindow window)
{
    m_chosenWindow = window;
    SourceWindows::set(window, m_settings);
    if (m_afterChange)
        m_afterChange();
}

} // namespace purrlot
