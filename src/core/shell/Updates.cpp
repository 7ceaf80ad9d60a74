#include "core/shell/Updates.h"


namespace purrlot {

namespace {

// Linux desktops have no software-update framework a program can hand its feed to: updates
// arrive through the distribution's package manager or whatever installed the program. The
// build publishes no feed, so no menu offers a check and this updater is never made in
// practice; if it is, asking it to check does nothing rather than pretend to have checked.
class AbsentUpdater final : public Updates::Controller {
public:
    void checkForUpdates() override {}
};

} // namespace

const Setting<bool> Updates::betaUpdates{"betaUpdates", false, Settings::readBool};

Updates::Updates(QVariant feed, const Settings& settings, Activation& activation,
                 ControllerFactory makeController)
    : m_feed(std::move(feed)), m_settings(settings), m_activation(activation),
      m_makeController(std::move(makeController))
{
}

Updates::~Updates() = default;

bool Updates::isConfigured(const QVariant& feed)
{
    if (feed.metaType().id() != QMetaType::QString)
        return false;
    return !feed.toString().contains(placeholderHost);
}

QSet<QString> Updates::allowedChannels(const Settings& settings)
{
    if (settings.get(betaUpdates))
        return {betaChannel};
    return {};
}

Updates::Controller& Updates::controller()
{
    if (!m_controller) {
        m_controller = m_makeController ? m_makeController(*this) : nullptr;
        if (!m_controller)
            m_controller = std::make_unique<AbsentUpdater>();
    }
    return *m_controller;
}

void Updates::willShowUpdate(const UpdateState& state)
{
    if (state.userInitiated)
        m_activation.activate();
}

void Updates::willShowModalAlert()
{
    m_activation.activate();
}

QVariant Updates::buildFeed()
{
    return QVariant();
}

} // namespace purrlot
