#pragma once

#include "core/base/BackgroundQueue.h"
#include "core/base/Clock.h"
#include "core/base/Date.h"
#include "core/base/ProviderNews.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace purrlot {

// A cache for a slow read. The first request reads on the caller's thread; every later one
// returns the cached result at once and starts at most one fresh read in the background, no
// sooner than `spacing` seconds after the previous read ended. A background read that changes
// the result calls `announce` (by default it posts provider news).
//
// Always held by a shared_ptr (create()), since a scheduled read keeps its reader alive.
template <typename T> class BackgroundRead : public std::enable_shared_from_this<BackgroundRead<T>> {
public:
    using Reader = std::function<std::vector<T>()>;

    struct Options {
        double spacing = 5;
        double emptyIsBelievedAfter = std::numeric_limits<double>::infinity();
        std::function<void()> announce = &ProviderNews::post;
        const Clock* clock = nullptr;     // the system clock when absent
        BackgroundQueue* queue = nullptr; // the utility queue when absent
    };

    static std::shared_ptr<BackgroundRead> create(Options options, Reader read)
    {
        return std::shared_ptr<BackgroundRead>(new BackgroundRead(std::move(options), std::move(read)));
    }

    // The cached items; reads first when nothing was ever read. Any thread.
    std::vector<T> current()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_scheduled) {
            if (m_started)
                m_again = true;
            return m_items;
        }
        m_scheduled = true;
        const bool hasRead = m_hasRead;
        const double elapsed = now() - m_readAt;
        std::vector<T> items = m_items;
        lock.unlock();

        if (hasRead) {
            auto self = this->shared_from_this();
            queue().after(std::max(0.0, m_options.spacing - elapsed),
                          [self] { self->run(true); });
            return items;
        }
        run(false);
        lock.lock();
        return m_items;
    }

    // The items as they stand; never reads and never waits for a read. Any thread.
    std::vector<T> cachedItems() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items;
    }

private:
    BackgroundRead(Options options, Reader read)
        : m_options(std::move(options)), m_read(std::move(read))
    {
    }

    Date now() const { return m_options.clock ? m_options.clock->now() : Date::now(); }
    BackgroundQueue& queue() const
    {
        return m_options.queue ? *m_options.queue : BackgroundQueue::utility();
    }

    // Same elements, whatever their order or repeat counts.
    static bool sameElements(const std::vector<T>& a, const std::vector<T>& b)
    {
        if (a.size() != b.size())
            return false;
        const auto inOther = [](const std::vector<T>& from, const std::vector<T>& to) {
            return std::all_of(from.begin(), from.end(), [&](const T& x) {
                return std::find(to.begin(), to.end(), x) != to.end();
            });
        };
        return inOther(a, b) && inOther(b, a);
    }

    void run(bool announcing)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_started = true;
        }
        std::vector<T> fresh = m_read();

        bool changed = false;
        bool again = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            std::vector<T> old = m_items;
            const Date end = now();
            if (!fresh.empty()) {
                m_items = std::move(fresh);
                m_confirmedAt = end;
            } else if (end - m_confirmedAt > m_options.emptyIsBelievedAfter) {
                m_items.clear();
            }
            changed = !sameElements(old, m_items);
            m_hasRead = true;
            m_readAt = end;
            m_scheduled = false;
            m_started = false;
            again = m_again;
            m_again = false;
        }
        if (announcing && changed && m_options.announce)
            m_options.announce();
        if (again)
            current();
    }

    const Options m_options;
    const Reader m_read;

    mutable std::mutex m_lock;
    std::vector<T> m_items;
    bool m_hasRead = false;
    Date m_readAt = Date::distantPast();
    Date m_confirmedAt = Date::distantPast();
    bool m_scheduled = false;
    bool m_started = false;
    bool m_again = false;
};

} // namespace purrlot
