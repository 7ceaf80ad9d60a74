#include "core/report/Outcomes.h"

namespace purrlot::DiagnosticReport {

Outcomes::Outcomes(const Facts& facts, Date cutoff) : cutoff(cutoff)
{
    for (const TrackedSession& tile : facts.tiles)
        tiles.insert(recordKey(tile.session.providerID, tile.session.id), tile);
    for (const Session& session : facts.gathered)
        gathered.insert(recordKey(session.providerID, session.id));
    for (const Session& session : facts.hidden)
        hidden.insert(recordKey(session.providerID, session.id));
    for (const QString& source : facts.enabledSources)
        enabled.insert(source);
}

QString Outcomes::recordKey(const QString& provider, const QString& id)
{
    return provider + u'|' + id;
}

std::optional<TrackedSession> Outcomes::tile(const QString& provider, const QString& id) const
{
    if (const auto found = tiles.constFind(recordKey(provider, id)); found != tiles.constEnd())
        return *found;
    return std::nullopt;
}

QString Outcomes::verdict(const QString& provider, const QString& id,
                          const std::function<std::optional<QString>()>& mergedInto,
                          const std::function<QString()>& notOffered) const
{
    const QString key = recordKey(provider, id);
    if (tiles.contains(key))
        return QStringLiteral("tile");
    if (hidden.contains(key))
        return QStringLiteral("hidden by you");
    if (gathered.contains(key)) {
        if (const std::optional<QString> pair = mergedInto ? mergedInto() : std::nullopt)
            return QStringLiteral("merged into ") + *pair;
        return QStringLiteral("merged with its pair");
    }
    if (!enabled.contains(provider))
        return QStringLiteral("source off");
    return notOffered();
}

QString Outcomes::verdict(const QString& provider, const QString& id,
                          const std::function<QString()>& notOffered) const
{
    return verdict(provider, id, {}, notOffered);
}

} // namespace purrlot::DiagnosticReport
