/*
 * Holds the texts of the Advanced page and passes its two switches through to the settings. The
 * page keeps no copy of a switch: each getter asks the settings again. Both settings are declared
 * with the updater and the window focusing, and are only referred to here.
 */
#include "core/settings/AdvancedPage.h"

#include "core/actions/WindowFocus.h"
#include "core/shell/Updates.h"

namespace purrlot {

// These strings are set up during static initialisation, whose order across source files is not
// fixed, so another file's static initialiser must not read them.
const QString AdvancedPage::updatesHeader = QStringLiteral("Updates");
const QString AdvancedPage::testReleasesTitle = QStringLiteral("Get test releases");
const QString AdvancedPage::updatesNote = QStringLiteral(
    "Turn this on and you'll get new versions a day or two early, while we're still trying "
    "them out — so once in a while one might have a bug we haven't caught yet. You can turn it "
    "off any time; you'll stay on the version you have until the next finished release "
    "catches up.");
const QString AdvancedPage::clickingHeader = QStringLiteral("Clicking a tile");
const QString AdvancedPage::preferClaudeAppTitle = QStringLiteral("Prefer the Claude app");
const QString AdvancedPage::clickingNote = QStringLiteral(
    "Some sessions are open in two places at once — the Claude app and an editor. On, a click "
    "takes you to the Claude app. Off, it takes you to the editor that has it open. Either way, "
    "Purrlot only brings forward what's already running; it never opens an editor for you.");
const QString AdvancedPage::windowSwitchingTitle = QStringLiteral("Precise window switching");
const QString AdvancedPage::trustedText = QStringLiteral("On");
const QString AdvancedPage::turnOnText = QStringLiteral("Turn On…");
const QString AdvancedPage::windowSwitchingNote = QStringLiteral(
    "Entirely optional — clicking a tile already brings the right window forward. This helps "
    "in two cases: an app with lots of windows open, like a terminal, and a window you've "
    "minimised. macOS will ask you to allow Accessibility access.");

// Keeps a reference to the settings, which must therefore outlive the page.
AdvancedPage::AdvancedPage(Settings& settings, bool updatesConfigured)
    : m_settings(settings), m_updatesConfigured(updatesConfigured)
{
}

bool AdvancedPage::getsTestReleases() const
{
    return m_settings.get(Updates::betaUpdates);
}

// showsUpdates reads this same setting, so turning it off while the option key is up also makes
// the section with this switch go away.
void AdvancedPage::setGetsTestReleases(bool on)
{
    store(Updates::betaUpdates, on);
}

bool AdvancedPage::prefersClaudeApp() const
{
    return m_settings.get(WindowFocus::preferClaudeApp);
}

void AdvancedPage::setPrefersClaudeApp(bool on)
{
    store(WindowFocus::preferClaudeApp, on);
}

// Both setters write through here, the one place where the page changes a setting.
void AdvancedPage::store(const Setting<bool>& setting, bool on)
{
    m_settings.set(setting, on);
}

} // namespace purrlot
