// The user's edits of the board: hiding, pins, names and highlights.
#include "core/model/PurrlotModel.h"

#include <algorithm>

namespace purrlot {

// Runs after hide, show and pin edits. Renames and highlights do not pass through here, so a
// listener of this signal hears nothing of them.
void PurrlotModel::bumpArrangement()
{
    m_arrangementEdits += 1;
    Q_EMIT arrangementEditsChanged();
}

// The common tail of the hide and show edits. The caller must change m_hidden first, because the
// set is announced and saved here as it stands; the refresh is then asked for before the
// arrangement signal goes out.
void PurrlotModel::saveHiddenAndReadAgain()
{
    Q_EMIT hiddenChanged();
    // A refused write keeps the edit in memory, and the set waits to be written once it can be.
    m_hidden.save(m_services.paths);
    refresh();
    bumpArrangement();
}

void PurrlotModel::hide(const Session& session)
{
    m_hidden.hide(session);
    saveHiddenAndReadAgain();
}

void PurrlotModel::hideProject(const Session& session)
{
    m_hidden.hideProject(session);
    saveHiddenAndReadAgain();
}

void PurrlotModel::show(const std::vector<Session>& sessions)
{
    // The whole list is applied before the one save and refresh, so showing ten sessions costs a
    // single write. An empty list still saves and refreshes.
    for (const Session& session : sessions)
        m_hidden.show(session);
    saveHiddenAndReadAgain();
}

void PurrlotModel::showEverything()
{
    m_hidden.showEverything();
    saveHiddenAndReadAgain();
}

void PurrlotModel::highlight(const Session& session)
{
    m_highlights.highlight(session);
    Q_EMIT highlightsChanged();
    m_highlights.save(m_services.paths);
}

void PurrlotModel::removeHighlight(const Session& session)
{
    m_highlights.remove(session);
    Q_EMIT highlightsChanged();
    m_highlights.save(m_services.paths);
}

void PurrlotModel::pin(const Session& session, qint64 slot)
{
    m_pins.pin(session, slot);
    Q_EMIT pinsChanged();
    m_pins.save(m_services.paths);
    bumpArrangement();
}

void PurrlotModel::unpin(const Session& session)
{
    m_pins.unpin(session);
    Q_EMIT pinsChanged();
    m_pins.save(m_services.paths);
    bumpArrangement();
}

void PurrlotModel::unpinAll()
{
    m_pins.removeAll();
    Q_EMIT pinsChanged();
    m_pins.save(m_services.paths);
    bumpArrangement();
}

void PurrlotModel::rename(const Session& session, const std::optional<CustomName>& name)
{
    m_nicknames.set(name, session);
    Q_EMIT nicknamesChanged();
    m_nicknames.save(m_services.paths);
    // A new name can create or clear a clash with tiles other than the renamed one, so the
    // collisions are worked out again over the whole board, and only after the nickname is set.
    assign(m_collidingTitles, collisions(m_sessions, m_nicknames, m_labels),
           &PurrlotModel::collidingTitlesChanged);
}

CustomName PurrlotModel::displayName(const Session& session) const
{
    return m_nicknames.displayName(session, m_labels);
}

// Groups the hidden sessions of the last gathering by name key, latest finish first within a group
// and between groups. With A finished at 10, B at 30 and A again at 20, the result is [B30], [A20,
// A10].
std::vector<std::vector<Session>> PurrlotModel::hiddenTiles() const
{
    // QHash has no stable order, so the keys are kept here as well; without them, groups with
    // equal times could change places between calls.
    std::vector<QString> order; // name keys in first-seen order
    QHash<QString, std::vector<Session>> groups;
    for (const Session& session : m_gathered) {
        if (!m_hidden.hides(session))
            continue;
        const QString key = Nicknames::key(session);
        auto it = groups.find(key);
        if (it == groups.end()) {
            order.push_back(key);
            it = groups.insert(key, {});
        }
        it->push_back(session);
    }
    std::vector<std::vector<Session>> result;
    result.reserve(order.size());
    for (const QString& key : order) {
        // Each key is in the order list once, so take can empty the hash entry without a later
        // pass missing it.
        std::vector<Session> group = groups.take(key);
        std::stable_sort(group.begin(), group.end(), [](const Session& a, const Session& b) {
            return a.finishedAt() > b.finishedAt();
        });
        result.push_back(std::move(group));
    }
    // Groups with equal times keep their first-seen order.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        // front() is valid because a group is created only when a session is about to be added,
        // and it is the latest finish because each group was sorted above.
        return a.front().finishedAt() > b.front().finishedAt();
    });
    return result;
}

// Counts the hidden entries that match no gathered session. The set counts an entry shared by
// several sessions once: 5 entries of which 3 are in use give 2. The result never goes below zero.
int PurrlotModel::dormantHiddenCount() const
{
    QSet<QString> used;
    for (const Session& session : m_gathered)
        used.unite(m_hidden.entries(session));
    return std::max(0, static_cast<int>(m_hidden.count() - used.size()));
}

} // namespace purrlot
