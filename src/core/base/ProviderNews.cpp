/*
 * Keeps one mutex-guarded list of callbacks: subscribing adds an entry that its handle later
 * erases, and a post queues each callback whose context still lives to that object's thread.
 */
#include "core/base/ProviderNews.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <list>
#include <mutex>

namespace purrlot::ProviderNews {

namespace {

struct Subscriber {
    QPointer<QObject> context;
    std::function<void()> onNews;
};

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

std::list<Subscriber>& subscribers()
{
    static std::list<Subscriber> list;
    return list;
}

class Handle final : public Subscription {
public:
    explicit Handle(std::list<Subscriber>::iterator it) : m_it(it) {}
    ~Handle() override
    {
        std::lock_guard<std::mutex> guard(lock());
        subscribers().erase(m_it);
    }

private:
    // Stays valid while other entries come and go, as a list's iterators do.
    std::list<Subscriber>::iterator m_it;
};

} // namespace

void post()
{
    std::lock_guard<std::mutex> guard(lock());
    for (const Subscriber& s : subscribers()) {
        if (QObject* context = s.context.data()) {
            // Queued even on the same thread: run here, under the lock, a callback that subscribes
            // or drops a handle would deadlock.
            QMetaObject::invokeMethod(context, s.onNews, Qt::QueuedConnection);
        }
    }
}

std::unique_ptr<Subscription> subscribe(QObject* context, std::function<void()> onNews)
{
    std::lock_guard<std::mutex> guard(lock());
    subscribers().push_back(Subscriber{context, std::move(onNews)});
    // Still under the lock, so the last entry is the one just added.
    return std::make_unique<Handle>(std::prev(subscribers().end()));
}

} // namespace purrlot::ProviderNews
