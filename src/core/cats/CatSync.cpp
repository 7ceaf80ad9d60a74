/*
 * Compares the sessions' keys with the last ones seen and calls the sync callback when they
 * differ, or whenever colliding titles change.
 */
#include "core/cats/CatSync.h"

#include "core/model/PurrlotModel.h"

namespace purrlot {

// The keys start from the model's present sessions, so these alone cause no sync. The model is
// held by reference and must outlive its use here.
CatSync::CatSync(const PurrlotModel& model, std::function<void()> sync, QObject* parent)
    : QObject(parent), m_model(model), m_sync(std::move(sync)), m_keys(changeKeys(model.sessions()))
{
    connect(&model, &PurrlotModel::sessionsChanged, this, &CatSync::sessionsChanged);
    connect(&model, &PurrlotModel::collidingTitlesChanged, this, [this] {
        if (m_sync)
            m_sync();
    });
}

QStringList CatSync::changeKeys(const std::vector<TrackedSession>& sessions)
{
    QStringList keys;
    keys.reserve(qsizetype(sessions.size()));
    for (const TrackedSession& tracked : sessions)
        keys << tracked.id() + u'|' + toString(tracked.state) + u'|' +
                    QString::number(tracked.since.toUnix(), 'f', 3);
    return keys;
}

void CatSync::sessionsChanged()
{
    QStringList keys = changeKeys(m_model.sessions());
    // Order counts too: the same sessions in another order trigger a sync.
    if (keys == m_keys)
        return;
    // Stored before the callback runs, so a change signalled during the sync is compared with the
    // new keys.
    m_keys = std::move(keys);
    if (m_sync)
        m_sync();
}

} // namespace purrlot
