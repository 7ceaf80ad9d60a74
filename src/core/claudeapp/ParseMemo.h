#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <mutex>
#include <utility>

namespace purrlot {

// A reader's parse results, kept per file version (the stamp of ClaudeAppCache::Unpacked), so
// that an unchanged file is parsed once. The lock is held only around a lookup or a store,
// never while `make` runs.
template <typename T> class ParseMemo {
public:
    template <typename Make> T value(const QString& stamp, Make&& make)
    {
        {
            std::lock_guard lock(m_lock);
            const auto found = m_values.constFind(stamp);
            if (found != m_values.constEnd()) {
                return *found;
            }
        }
        T made = std::forward<Make>(make)();
        std::lock_guard lock(m_lock);
        m_values.insert(stamp, made);
        return made;
    }

    // Forgets every result whose stamp is not in `stamps`.
    void retain(const QSet<QString>& stamps)
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_values.begin(); it != m_values.end();) {
            it = stamps.contains(it.key()) ? std::next(it) : m_values.erase(it);
        }
    }

private:
    std::mutex m_lock;
    QHash<QString, T> m_values;
};

} // namespace purrlot
