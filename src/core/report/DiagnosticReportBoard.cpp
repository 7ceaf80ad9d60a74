// The board section: the tiles the user sees, counted by source and triage state.
#include "core/report/DiagnosticReport.h"
#include "core/report/Scrub.h"

#include <map>

namespace purrlot::DiagnosticReport {

void board(const std::vector<TrackedSession>& tiles, Writer& writer)
{
    writer.section(QStringLiteral("Board: ") + counted(qint64(tiles.size()), u"tile", u"tiles"));
    std::map<QString, std::map<TriageState, int>> bySource;
    for (const TrackedSession& tile : tiles)
        ++bySource[tile.session.providerID][tile.state];
    for (const auto& [source, states] : bySource) {
        QStringList pieces;
        int total = 0;
        for (const auto& [state, count] : states) {
            pieces << QString::number(count) + u' ' + toString(state);
            total += count;
        }
        // As text, not by number or triage order: "10 working" before "2 done".
        pieces.sort(Qt::CaseSensitive);
        writer.lines << Scrub::word(source) + QStringLiteral(": ") + QString::number(total) +
                            QStringLiteral(" (") + pieces.join(QStringLiteral(", ")) + u')';
    }
}

} // namespace purrlot::DiagnosticReport
