/*
 * Runs scheduled work from a queue ordered by due time, and hands out activity tokens, file
 * streams and path watches whose effects a test can inspect. A queue entry is shared between the
 * queue and the handle given to the caller, so either may go first. Tokens and watches undo their
 * mark on the owning fake when destroyed, so that fake must outlive them.
 */
#include "support/FakeServices.h"

namespace purrlot::test {

class FakeTime::Task final : public ScheduledTask {
public:
    explicit Task(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
    // Dropping the handle cancels the work, so a caller must keep it for as long as the work is
    // wanted.
    ~Task() override { cancel(); }
    // Only marks the entry; it stays queued until advance() reaches its due time and discards it.
    void cancel() override { m_entry->cancelled = true; }

private:
    std::shared_ptr<Entry> m_entry;
};

std::unique_ptr<ScheduledTask> FakeTime::after(double seconds, std::function<void()> work)
{
    auto entry = std::make_shared<Entry>(Entry{std::move(work), 0, false});
    // A negative delay counts as zero, but even then nothing runs before the next advance().
    m_queue.emplace(m_now.seconds + std::max(0.0, seconds), entry);
    return std::make_unique<Task>(entry);
}

std::unique_ptr<ScheduledTask> FakeTime::every(double seconds, std::function<void()> work)
{
    auto entry = std::make_shared<Entry>(Entry{std::move(work), seconds, false});
    m_queue.emplace(m_now.seconds + seconds, entry);
    return std::make_unique<Task>(entry);
}

void FakeTime::advance(double seconds)
{
    const double end = m_now.seconds + seconds;
    // The front is read afresh each round, so work queued by a running task also runs in this call
    // if due by `end`.
    while (!m_queue.empty() && m_queue.begin()->first <= end) {
        auto it = m_queue.begin();
        const double due = it->first;
        std::shared_ptr<Entry> entry = it->second;
        m_queue.erase(it);
        if (entry->cancelled)
            continue;
        m_now = Date{due};
        // Requeued before the work runs, so the work can cancel its own repeat. With an interval
        // of 10, advance(25) runs it at 10 and 20 and leaves it queued for 30.
        if (entry->interval > 0)
            m_queue.emplace(due + entry->interval, entry);
        entry->work();
    }
    m_now = Date{end};
}

int FakeTime::pending() const
{
    int count = 0;
    for (const auto& [due, entry] : m_queue)
        count += entry->cancelled ? 0 : 1;
    return count;
}

namespace {

class CountedToken final : public SystemActivity::Token {
public:
    explicit CountedToken(int& held) : m_held(held) { ++m_held; }
    ~CountedToken() override { --m_held; }

private:
    int& m_held;
};

class FakeWatch final : public PathWatch {
public:
    FakeWatch(FakePathWatches& owner, QString path) : m_owner(owner), m_path(std::move(path)) {}
    ~FakeWatch() override { m_owner.live.erase(m_path); }

private:
    FakePathWatches& m_owner;
    QString m_path;
};

} // namespace

std::unique_ptr<SystemActivity::Token> FakeActivity::begin(const QString& reason)
{
    reasons << reason;
    return std::make_unique<CountedToken>(held);
}

FileStreamFactory FakeFileStreams::factory()
{
    // The factory captures `this`, so it must not be called after this object is gone.
    return [this](const FileStream::Options& options,
                  FileStream::Handler handler) -> std::unique_ptr<FileStream> {
        if (!available)
            return nullptr;
        auto stream = std::make_unique<FakeFileStream>(options, std::move(handler));
        // Not owned: the pointer is valid only while the caller keeps the stream.
        last = stream.get();
        ++made;
        return stream;
    };
}

PathWatchFactory FakePathWatches::factory()
{
    return [this](const QString& path,
                  std::function<void()> onChange) -> std::unique_ptr<PathWatch> {
        if (missing.contains(path))
            return nullptr;
        live[path] = std::move(onChange);
        return std::make_unique<FakeWatch>(*this, path);
    };
}

void FakePathWatches::fire(const QString& path) const
{
    if (auto it = live.find(path); it != live.end())
        it->second();
}

} // namespace purrlot::test
