// One cold build of the session index over a home folder's Claude Code history, as the search
// panel's first opening makes it, and nothing else: for a processor profiler or /usr/bin/time,
// which then see the build alone. Prints the entries held, the build's processor time and a
// digest of what the entries show, in their order, to tell that two builds made the same list.
//
//   index-build HOME
//   realistic-history /tmp/h 20000 && valgrind --tool=callgrind index-build /tmp/h
#include "core/base/HeapPolicy.h"
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/search/SessionIndex.h"

#include <QCryptographicHash>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

using namespace purrlot;

namespace {

double processorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HOME\n", argv[0]);
        return 2;
    }
    // As the program sets its heap.
    HeapPolicy::keepFreedMemory();
    const AppPaths paths = AppPaths::underHome(QString::fromLocal8Bit(argv[1]));
    const SystemClock clock;
    SessionIndex::Collaborators c;
    c.history = std::make_shared<ClaudeCodeHistory>(paths.home);
    c.clock = &clock;

    const double start = processorSeconds();
    SessionIndex index(paths, std::move(c));
    SearchSnapshot snapshot;
    snapshot.enabled = {QStringLiteral("claude-code")};
    snapshot.takenAt = clock.now();
    std::mutex lock;
    std::condition_variable done;
    std::shared_ptr<const SearchEntries> entries;
    bool finished = false;
    index.open(snapshot, clock.now(), [&](const SearchIndexUpdate& update) {
        if (update.isReading)
            return;
        const std::lock_guard guard(lock);
        entries = update.entries;
        finished = true;
        done.notify_all();
    });
    {
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return finished; });
    }
    index.close();
    const double seconds = processorSeconds() - start;
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const SearchEntry& entry : *entries) {
        const QString shown = QStringList{entry.id,
                                          *entry.title,
                                          entry.folder().value_or(QString()),
                                          entry.firstPrompt().value_or(QString()),
                                          entry.lastPrompt().value_or(QString()),
                                          QString::number(entry.lastActive.seconds, 'f', 3),
                                          QString::number(int(entry.mark)),
                                          QString::number(int(entry.folderExists))}
                                  .join(u'\x1f');
        digest.addData(shown.toUtf8());
        digest.addData("\x1e");
    }
    std::printf("%zu entries, %.3f s of processor time, digest %s\n", entries->size(), seconds,
                digest.result().toHex().constData());
    return 0;
}
