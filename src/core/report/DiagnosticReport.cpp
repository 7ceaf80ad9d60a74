/*
 * Builds the text of the diagnostic report in two stages. The facts functions gather what the
 * model and settings know into one Facts value, and make combines that with the files under the
 * given paths and the process table. The sections append in turn to one shared Writer, which
 * collects both the lines and the tally of verdicts. Since the tally is printed near the top but
 * read only after the sections have run, make cuts the finished lines in two and puts it between
 * them.
 */
#include "core/report/DiagnosticReport.h"

#include "core/base/KeyNames.h"
#include "core/base/Settings.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/report/Scrub.h"
#include "core/shell/BoardDetails.h"

#include <algorithm>
#include <cmath>

namespace purrlot::DiagnosticReport {

namespace {

// Whole minutes since `since`, never less than one, so that a fresh start reads "over 1 min".
qint64 minutesSince(Date since, Date now)
{
    // Truncation drops the started minute: 150 seconds give 2, and 59 seconds give 0, which is
    // raised to 1 below.
    const double minutes = std::trunc((now - since) / 60);
    if (!(minutes >= 1)) // NaN included
        return 1;
    // The cap comes before the cast because converting a double too large for qint64 is undefined
    // behaviour.
    return qint64(std::min(minutes, 1e15));
}

// Gives nothing for a name that matches no window, which lets cutoff fall back to the window from
// the settings.
std::optional<SourceWindow> windowNamed(const QString& name)
{
    for (SourceWindow window : SourceWindows::allCases) {
        if (SourceWindows::caseName(window) == name)
            return window;
    }
    return std::nullopt;
}

} // namespace

// Writes one line per source with the most frequent verdict first, so counts of 2 for a and 5 for
// b read "5 b, 2 a". The empty first string sets the block off from the lines above, and the
// heading appears even when the tally is empty.
QStringList tallyLines(const Writer& writer)
{
    QStringList lines{QString(), QStringLiteral("== Where the records went (details by each "
                                                "record below)")};
    for (const auto& [source, verdicts] : writer.tally) {
        std::vector<std::pair<QString, int>> counted(verdicts.begin(), verdicts.end());
        // The stable sort leaves verdicts with equal counts in the order the tally gave them, so
        // the same tally gives the same text.
        std::stable_sort(counted.begin(), counted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList pieces;
        for (const auto& [verdict, count] : counted)
            pieces << QString::number(count) + u' ' + verdict;
        lines << source + QStringLiteral(": ") + pieces.join(QStringLiteral(", "));
    }
    return lines;
}

// The window named in the facts wins over setWindow, so a caller can report on another window by
// changing the name alone.
Date cutoff(const Facts& facts, Date now)
{
    return SourceWindows::cutoff(windowNamed(facts.window).value_or(facts.setWindow), now);
}

QString preamble()
{
    return KeyNames::forDesktop(
        u"This report describes how Claude's files are laid out on this Mac, so we can see what "
        u"Purrlot is reading and what it is missing. It contains no personal data: no names, "
        u"titles, messages, email addresses, file or folder names, or account details. Text is "
        u"shown only as the word \"text\"; identifiers are replaced with short tags such as W1 "
        u"or C3 that mean nothing outside this report; times are shown as how long ago.");
}

QString watchingLine(const PurrlotModel::WatchStats& stats, Date now)
{
    return QStringLiteral("watching: ") +
           (stats.streaming ? QStringLiteral("file stream") : QStringLiteral("kernel queues")) +
           QStringLiteral("  reads ") + QString::number(stats.reads) + QStringLiteral(" (") +
           QString::number(stats.readsFromChanges) + QStringLiteral(" from changes)") +
           QStringLiteral("  events ") + QString::number(stats.keptEvents) +
           QStringLiteral("  rescans ") + QString::number(stats.rescans) +
           QStringLiteral("  over ") + QString::number(minutesSince(stats.since, now)) +
           QStringLiteral(" min");
}

Facts facts(const PurrlotModel& model, const Settings& settings, Date now,
            const QString& purrlotVersion, const QString& system)
{
    Facts facts;
    facts.purrlotVersion = purrlotVersion;
    facts.system = system;
    facts.setWindow = SourceWindows::current(settings);
    // Name and window start out as the same choice, so cutoff gives the same limit through either
    // until one of them is changed.
    facts.window = SourceWindows::caseName(facts.setWindow);
    for (const auto& provider : model.providers()) {
        if (PurrlotModel::isEnabled(settings, provider->id()))
            facts.enabledSources << provider->id();
    }
    facts.watching = watchingLine(model.watching(), now);
    facts.tiles = model.sessions();
    facts.gathered = model.gathered();
    // Runs over the gathered sessions rather than the tiles, and must follow the line that fills
    // them. A hidden session therefore appears in both gathered and hidden.
    for (const Session& session : facts.gathered) {
        if (model.hidden().hides(session))
            facts.hidden.push_back(session);
    }
    return facts;
}

// Version 1.2 with build 34 reads "1.2 (34)", without a build "1.2", and a missing version with
// build 34 "? (34)".
QString versionText(const std::optional<QString>& version, const std::optional<QString>& build)
{
    QString text = version.value_or(QStringLiteral("?"));
    // A build that was given no number says nothing of one.
    if (build)
        text += QStringLiteral(" (") + *build + u')';
    return text;
}

Facts facts(const PurrlotModel& model, const Settings& settings, Date now)
{
    // Calls the overload above that takes the version and system as text. That one can be given
    // fixed strings, while this one asks the running program for them.
    return facts(model, settings, now,
                 versionText(BoardDetails::programVersion(), BoardDetails::programBuild()),
                 BoardDetails::systemText());
}

QString make(const Facts& facts, const AppPaths& paths, Date now, const ProcessTable& processes)
{
    Writer writer;
    // Set before any section runs, so that all of them can measure ages from the same moment.
    writer.now = now;

    writer.lines << QStringLiteral("Purrlot diagnostic report") << QString()
                 << QStringLiteral("Purrlot ") + facts.purrlotVersion;
    ClaudeAppCache::Install app = ClaudeAppCache::install(paths);
    // Only a version that was found is scrubbed; a missing one stays unset for describe to deal
    // with.
    if (app.version)
        app.version = Scrub::version(*app.version);
    writer.lines << QStringLiteral("Claude app ") + ClaudeAppCache::describe(app);
    writer.lines << BoardDetails::systemLine(Scrub::release(facts.system));
    // The window and source names are plain strings that a caller can set in Facts, so they pass
    // through Scrub before they reach the text.
    writer.lines << QStringLiteral("window ") + Scrub::word(facts.window);
    QStringList sources;
    for (const QString& source : facts.enabledSources)
        sources << Scrub::word(source);
    writer.lines << QStringLiteral("sources on: ") + sources.join(QStringLiteral(", "));
    writer.lines << facts.watching;

    board(facts.tiles, writer);
    // Marks where the tally will go, right after the board. It cannot be written yet, because the
    // sections below still have the Writer in hand.
    const qsizetype tallyAt = writer.lines.size();

    const QString claude = ClaudeAppCache::appFolder(paths);
    layout(claude, writer);
    caches(ClaudeAppCache::indexedDBRoot(paths), writer);

    // Uses the cutoff built from the facts and the same now as the rest of the report, so one time
    // limit holds for all the outcomes.
    const Outcomes outcomes(facts, cutoff(facts, now));
    readers(paths, outcomes, processes, writer);
    log(ClaudeAppCache::indexedDBRoot(paths), writer);

    QStringList lines =
        writer.lines.mid(0, tallyAt) + tallyLines(writer) + writer.lines.mid(tallyAt);
    return preamble() + QStringLiteral("\n\n") + lines.join(u'\n') + u'\n';
}

} // namespace purrlot::DiagnosticReport
