#pragma once

#include "core/base/Settings.h"

#include <QString>

namespace purrlot {

// What the Advanced page shows and what its switches do, without the widgets: test releases
// (offered only where updates are set up, and there while the option key is held or once they
// are on), the Claude app over the editor, and the row of precise window switching. Test
// releases are the updater's `betaUpdates` setting.
class AdvancedPage {
public:
    // `updatesConfigured`: the build has an update feed (Updates::isConfigured).
    AdvancedPage(Settings& settings, bool updatesConfigured);

    bool getsTestReleases() const;
    void setGetsTestReleases(bool on);
    bool prefersClaudeApp() const;
    void setPrefersClaudeApp(bool on);

    // Whether the page has an Updates section at all: a switch for test releases promises
    // versions that a build without an update feed never gets.
    bool offersUpdates() const { return m_updatesConfigured; }
    // Where it has one, the section is there while the option key is held or test releases
    // are on.
    static bool showsUpdates(bool updatesConfigured, bool optionHeld, bool testReleases)
    {
        return updatesConfigured && (optionHeld || testReleases);
    }
    bool showsUpdates(bool optionHeld) const
    {
        return showsUpdates(m_updatesConfigured, optionHeld, getsTestReleases());
    }

    static const QString updatesHeader;
    static const QString testReleasesTitle;
    static const QString updatesNote;
    static const QString clickingHeader;
    static const QString preferClaudeAppTitle;
    static const QString clickingNote;
    static const QString windowSwitchingTitle;
    static const QString trustedText;
    static const QString turnOnText;
    static const QString windowSwitchingNote;

private:
    void store(const Setting<bool>& setting, bool on);

    Settings& m_settings;
    bool m_updatesConfigured;
};

} // namespace purrlot
