/*
 * Parses a comma-separated list of name:seed:state entries. A malformed piece is not dropped: it
 * stays in the list with its text but without being marked valid.
 */
#include "core/cats/CatCoatEntry.h"

namespace purrlot {

QList<CatCoatEntry> CatCoatEntry::list(QStringView text)
{
    QList<CatCoatEntry> entries;
    for (const QStringView piece : text.split(u',', Qt::SkipEmptyParts))
        entries.append(entry(piece.toString()));
    return entries;
}

CatCoatEntry CatCoatEntry::entry(const QString& text)
{
    CatCoatEntry entry;
    entry.text = text;
    const QStringList pieces = text.split(u':', Qt::SkipEmptyParts);
    // Empty parts are already gone, so a doubled colon does not add to the count.
    if (pieces.size() != 3)
        return entry;
    const std::optional<TriageState> state = fromString<TriageState>(pieces[2]);
    if (!state)
        return entry;
    entry.valid = true;
    entry.name = pieces[0];
    entry.seed = pieces[1];
    entry.state = *state;
    return entry;
}

} // namespace purrlot
