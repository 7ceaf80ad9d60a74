#pragma once

#include "app/cats/CatNags.h"
#include "core/session/Session.h"

#include <QSet>
#include <QString>

namespace purrlot::test {

// A cat herd that only remembers which sessions nag, by session id.
struct FakeCatNags final : CatNags {
    QSet<QString> on;
    bool nags(const Session& session) const override { return on.contains(session.id); }
    void setNags(bool nag, const Session& session) override
    {
        if (nag)
            on.insert(session.id);
        else
            on.remove(session.id);
    }
};

} // namespace purrlot::test
