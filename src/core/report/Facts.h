#pragma once

#include "core/session/Session.h"
#include "core/session/SourceWindow.h"
#include "core/session/TrackedSession.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace purrlot::DiagnosticReport {

// What the report needs of the running program, taken from the model on the main thread and
// handed as a plain value to the background build.
struct Facts {
    QString purrlotVersion; // "1.2 (34)", or "1.2" from a build given no number
    QString system;         // the release as os-release names it: "Debian GNU/Linux 12 (bookworm)"
    QString window;         // the source window's case name
    QStringList enabledSources;
    QString watching; // the watching line
    std::vector<TrackedSession> tiles;
    std::vector<Session> gathered;
    std::vector<Session> hidden; // the gathered sessions the user hides
    // The source window as set when the facts were taken: the cutoff when `window` names no
    // window (settings are read on the main thread only).
    SourceWindow setWindow = SourceWindow::day;

    bool operator==(const Facts&) const = default;
};

} // namespace purrlot::DiagnosticReport
