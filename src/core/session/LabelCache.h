#pragma once

#include "core/session/Session.h"
#include "core/session/SessionLabel.h"

#include <QHash>
#include <QString>
#include <cstddef>
#include <iterator>

namespace purrlot {

// Session::label of the sessions seen lately. A label follows from a session's title, process,
// folder and id alone, which seldom change, and working one out runs regular expressions: the
// board names every tile again each time an age it shows moves on. Main thread only.
class LabelCache {
public:
    // The session's label, as Session::label gives it.
    const SessionLabel& label(const Session& session);

    // Forgets the labels of sessions no longer among `sessions`, once there are many more
    // labels kept than sessions.
    template <typename Range, typename SessionOf>
    void keepOnly(const Range& sessions, SessionOf sessionOf)
    {
        const auto count = std::size_t(std::distance(std::begin(sessions), std::end(sessions)));
        if (std::size_t(m_entries.size()) <= 2 * count + spare)
            return;
        QHash<QString, Entry> kept;
        kept.reserve(qsizetype(count));
        for (const auto& item : sessions) {
            const Session& session = sessionOf(item);
            if (auto it = m_entries.constFind(session.id); it != m_entries.constEnd())
                kept.insert(session.id, *it);
        }
        m_entries = std::move(kept);
    }

    qsizetype size() const { return m_entries.size(); }

private:
    static constexpr std::size_t spare = 64;

    struct Entry {
        decltype(Session::title) title;
        decltype(Session::workingDirectory) workingDirectory;
        decltype(Session::processID) processID;
        SessionLabel label;
    };
    QHash<QString, Entry> m_entries; // by session id
};

} // namespace purrlot
