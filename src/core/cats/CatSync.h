#pragma once

#include "core/session/TrackedSession.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

namespace purrlot {

class PurrlotModel;

// Re-syncs the cat herd when the board's sessions change in a way the cats care about: a
// session comes or goes, or changes its triage state or the moment it is measured from, or
// display names change (two tiles came to share a title). A session only growing older is no
// change; the herd's clock re-syncs on its own while cats are out.
class CatSync final : public QObject {
    Q_OBJECT

public:
    CatSync(const PurrlotModel& model, std::function<void()> sync, QObject* parent = nullptr);

    // One key per session that changes whenever its id, state or since does.
    static QStringList changeKeys(const std::vector<TrackedSession>& sessions);

private:
    void sessionsChanged();

    const PurrlotModel& m_model;
    std::function<void()> m_sync;
    QStringList m_keys;
};

} // namespace purrlot
