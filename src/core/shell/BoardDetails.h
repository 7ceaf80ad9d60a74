#pragma once

#include "core/base/Date.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace purrlot {

class PurrlotModel;
class Settings;

// A plain-text account of the program and of what the board shows right now, for the user to
// paste into a message: versions, the source window, how files are watched, and one block per
// tile. It is not anonymised: session ids, titles and folders appear as they are. Reads the
// model's published state only; main thread.
namespace BoardDetails {

// What the text says about the program and its surroundings, apart from the model.
struct Facts {
    std::optional<QString> version; // "?" when missing
    std::optional<QString> build;   // left out when this build was given no number
    std::optional<QString> claudeAppVersion;
    // The app's data folder holds something, whether or not its version is known.
    bool claudeAppPresent = false;
    QString system; // the system as the diagnostic report names it (`systemText`)
    Date now;
    // A moment as the user reads it: their locale, abbreviated date and short time.
    std::function<QString(Date)> formatTime;
};

// The facts of this program on this machine, now.
Facts programFacts();

// The system's release as os-release(5) names it ("Debian GNU/Linux 12 (bookworm)"): its
// PRETTY_NAME, else NAME and VERSION_ID; empty when the file says neither or cannot be read.
QString systemRelease(const QString& osReleasePath);
// This machine's release, from /etc/os-release or the vendor's copy.
QString systemRelease();
// The platform as os-release(5) names it for programs: ID and VERSION_ID ("debian 12"), ID
// alone without a version, "linux" when the file names none; no host or kernel.
QString systemPlatform(const QString& osReleasePath);
QString systemPlatform();
// Whether a release name reads as nothing but one ("Pop!_OS 22.04 LTS", "Debian GNU/Linux 12
// (bookworm)"): at most 64 ASCII letters, digits, blanks and . ( ) / ! _ characters. A quote,
// an at sign, a hyphen (as in a host name) and the like are refused, as they may bring in a
// person's name, address or machine.
bool isPlainRelease(QStringView text);
// The system as the diagnostic report, the board details and the feedback subject name it, with
// nothing personal in it: the release when it is plain, else the platform when that is, else
// "linux". One text for all three, so that they never disagree.
QString systemText(const QString& release, const QString& platform);
QString systemText();
// The line that names the system in the board details and the diagnostic report, as Linux
// programs' reports name it ("system: Debian GNU/Linux 12 (bookworm)").
QString systemLine(const QString& system);

// The program's own version and build number, as this build knows them.
std::optional<QString> programVersion();
std::optional<QString> programBuild();

// A moment in the user's locale and time zone: abbreviated date, short time.
QString localTime(Date date);

// The whole text, ending in a line feed; it never fails.
QString text(const PurrlotModel& model, const Settings& settings, const Facts& facts);
QString text(const PurrlotModel& model, const Settings& settings);

} // namespace BoardDetails

} // namespace purrlot
