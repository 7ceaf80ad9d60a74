#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"
#include "core/claudeapp/V8Value.h"
#include "core/model/PurrlotModel.h"
#include "core/report/Facts.h"
#include "core/report/Outcomes.h"
#include "core/report/Writer.h"

#include <QString>
#include <QStringList>
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace purrlot {

class Settings;

// An anonymised plain-text account of how the Claude tools' files lie on disk and what every
// reader made of them, for the user to send to the program's makers. Every piece of the
// user's data goes through Scrub or the tagger; a file that cannot be read gives a fixed word
// in its line and never fails the report. Nothing here keeps state between two reports.
namespace DiagnosticReport {

// The paragraph that opens every report.
QString preamble();

// The facts of the running program: the model's board, gathered and hidden sessions, the
// sources that are on, the watching counters, and this build's version and platform.
// Main thread.
Facts facts(const PurrlotModel& model, const Settings& settings, Date now);
Facts facts(const PurrlotModel& model, const Settings& settings, Date now,
            const QString& purrlotVersion, const QString& system);
// "watching: file stream  reads 14 (3 from changes)  events 27  rescans 0  over 12 min"
QString watchingLine(const PurrlotModel::WatchStats& stats, Date now);

// The whole report. Reads files below `paths`; runs off the main thread; never fails.
QString make(const Facts& facts, const AppPaths& paths, Date now);

// The oldest moment the board's window reaches: the window the facts name, else the one set.
Date cutoff(const Facts& facts, Date now);
// The summary of where the records went: its heading, then one line per source, sources in
// text order, verdicts by descending count.
QStringList tallyLines(const Writer& writer);

// The board: tiles counted by source and triage state.
void board(const std::vector<TrackedSession>& tiles, Writer& writer);

} // namespace DiagnosticReport

} // namespace purrlot
