// Drives the program's own store writers, for scripts/store-kill-loop.sh, which kills it with
// SIGKILL at varied moments and then checks what is on disk:
//   storechurn save HOME FIRST   saves every store again and again, the n-th round of saves with
//                                generation FIRST + n, and prints "<store> <generation>" as soon
//                                as a save said it was done
//   storechurn check HOME        prints "<store> <generation>" for what each store holds now,
//                                "<store> absent" when there is no file and "<store> unreadable"
//                                when the file is there but its reader finds no generation in it
// Every store below HOME as the program lays it out (AppPaths::underHome).
#include "core/base/AppPaths.h"
#include "core/base/Settings.h"
#include "core/marks/Hidden.h"
#include "core/marks/Highlights.h"
#include "core/marks/Nicknames.h"
#include "core/marks/Pins.h"
#include "core/session/SessionStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace purrlot;

namespace {

// Marks the one entry that carries the round's number: a key of its own in pins, names and
// sessions, the front part of a key in hidden and highlights. Saving and loading must agree on it,
// and no key from padKey may start with it.
const QString generationKey = QStringLiteral("generation");
const QString settingKey = QStringLiteral("storechurn.generation");

// A few entries more or fewer from one round to the next, so files change size as they would.
int padding(qint64 generation)
{
    // Gives 0 to 39 extra entries for the generations used here: 79 has 39 of them and 80 has
    // none, which is the sharpest drop from one round to the next.
    return int(generation % 40);
}

QString padKey(int i)
{
    return QStringLiteral("claude-code:0000-pad-%1").arg(i);
}

QString setKey(qint64 generation)
{
    // A set has keys but no values, so the number becomes part of the key: generation 17 is stored
    // as "generation:17".
    return generationKey + u':' + QString::number(generation);
}

// Gets back the number that setKey put into a key. The whole set is searched, not just up to the
// first match, so that a second generation is noticed. An empty set, or one with padding alone,
// gives nothing.
std::optional<qint64> fromSetKey(const QSet<QString>& keys)
{
    std::optional<qint64> found;
    for (const QString& key : keys) {
        if (!key.startsWith(generationKey + u':'))
            continue;
        bool ok = false;
        // The extra 1 steps over the colon: "generation:17" is cut after 11 characters and leaves
        // "17". With nothing behind the colon the conversion fails and ok stays false.
        const qint64 generation = key.mid(generationKey.size() + 1).toLongLong(&ok);
        if (!ok || found)
            return std::nullopt; // two generations in one file is a torn file
        found = generation;
    }
    return found;
}

// One kind of file under test. save builds the content for a generation and returns whether the
// store's own writer reported success; load asks the store's own reader and returns the generation
// it finds, or nothing. file serves only to see whether anything is there.
struct Store {
    const char* name;
    QString file;
    std::function<bool(qint64)> save;
    std::function<std::optional<qint64>()> load;
};

// Builds the table that both modes walk, so its order is the order of saving and of printing. The
// lambdas copy paths but hold settings by reference, so the Settings object must outlive the
// returned vector.
std::vector<Store> stores(const AppPaths& paths, Settings& settings)
{
    std::vector<Store> all;
    all.push_back({"pins", paths.storeFile(QStringLiteral("pins.json")),
                   [paths](qint64 generation) {
                       // A new object each round holds just this round's entries; padding from a
                       // bigger round before it is not carried along.
                       Pins pins;
                       pins.slots.insert(generationKey, generation);
                       for (int i = 0; i < padding(generation); ++i)
                           pins.slots.insert(padKey(i), i);
                       return pins.save(paths);
                   },
                   [paths]() -> std::optional<qint64> {
                       const Pins pins = Pins::load(paths);
                       // Asked first because value() gives a default for a missing key, and a 0
                       // from there would pass for generation 0.
                       if (!pins.slots.contains(generationKey))
                           return std::nullopt;
                       return pins.slots.value(generationKey);
                   }});
    all.push_back({"names", paths.storeFile(QStringLiteral("names.json")),
                   [paths](qint64 generation) {
                       Nicknames names;
                       // The number travels as text in the title. No separate test for the key is
                       // needed on loading, since an empty or non-numeric title fails the
                       // conversion and counts as no generation.
                       names.names.insert(generationKey, {QString::number(generation), {}});
                       for (int i = 0; i < padding(generation); ++i)
                           names.names.insert(padKey(i), {QStringLiteral("Name %1").arg(i),
                                                          QStringLiteral("of the churn")});
                       return names.save(paths);
                   },
                   [paths]() -> std::optional<qint64> {
                       const Nicknames names = Nicknames::load(paths);
                       bool ok = false;
                       const qint64 generation =
                           names.names.value(generationKey).title.toLongLong(&ok);
                       return ok ? std::optional<qint64>(generation) : std::nullopt;
                   }});
    all.push_back({"hidden", paths.storeFile(QStringLiteral("hidden.json")),
                   [paths](qint64 generation) {
                       Hidden hidden;
                       hidden.keys.insert(setKey(generation));
                       for (int i = 0; i < padding(generation); ++i)
                           hidden.keys.insert(padKey(i));
                       return hidden.save(paths);
                   },
                   [paths]() { return fromSetKey(Hidden::load(paths).keys); }});
    all.push_back({"highlights", paths.storeFile(QStringLiteral("highlights.json")),
                   [paths](qint64 generation) {
                       Highlights highlights;
                       highlights.keys.insert(setKey(generation));
                       for (int i = 0; i < padding(generation); ++i)
                           highlights.keys.insert(padKey(i));
                       return highlights.save(paths);
                   },
                   [paths]() { return fromSetKey(Highlights::load(paths).keys); }});
    all.push_back(
        {"sessions", SessionStore::file(paths),
         [paths](qint64 generation) {
             SessionMemoryMap memory;
             // The generation is stored as the seconds of a date. A double holds whole numbers
             // exactly up to 2^53, so 17 goes in as 17.0 and the cast on loading makes it 17
             // again.
             memory.insert(generationKey,
                           SessionMemory{SessionStatus::idle, Date{double(generation)}});
             for (int i = 0; i < padding(generation); ++i)
                 memory.insert(padKey(i), SessionMemory{SessionStatus::waiting, Date{double(i)}});
             return SessionStore::save(memory, paths);
         },
         [paths]() -> std::optional<qint64> {
             const SessionMemoryMap memory = SessionStore::load(paths);
             if (!memory.contains(generationKey))
                 return std::nullopt;
             return qint64(memory.value(generationKey).ackedAt.seconds);
         }});
    all.push_back({"settings", paths.settingsFile(),
                   [&settings](qint64 generation) {
                       // Unlike the other stores, this one writes through a single object that
                       // lives for the whole run. Padding keys set in an earlier round are not
                       // removed here.
                       settings.setValue(settingKey, generation);
                       for (int i = 0; i < padding(generation); ++i)
                           settings.setValue(QStringLiteral("storechurn.pad%1").arg(i), i);
                       // The values count as saved only once sync() says so; its result decides
                       // whether the generation is printed.
                       return settings.sync();
                   },
                   [paths]() -> std::optional<qint64> {
                       // Opens the file through a second object, so the answer does not come from
                       // the Settings that main holds.
                       const Settings fresh(paths.settingsFile());
                       const std::optional<double> generation = fresh.number(settingKey);
                       if (!generation)
                           return std::nullopt;
                       return qint64(*generation);
                   }});
    return all;
}

// Straight to the descriptor, unbuffered: a line is out before the next save starts.
void say(const QByteArray& line)
{
    const QByteArray whole = line + '\n';
    qsizetype done = 0;
    while (done < whole.size()) {
        // write() may take only part of the line. If 5 of 12 bytes went out, the next turn starts
        // at byte 5 and asks for the remaining 7.
        const ssize_t n =
            ::write(STDOUT_FILENO, whole.constData() + done, std::size_t(whole.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool save = args.size() == 4 && args[1] == u"save";
    const bool check = args.size() == 3 && args[1] == u"check";
    if (!save && !check) {
        std::fprintf(stderr, "usage: storechurn save HOME FIRST | storechurn check HOME\n");
        return 2;
    }
    const AppPaths paths = AppPaths::underHome(args[2]);
    // Declared before the table, and so destroyed after it, because the settings entry keeps a
    // reference to this object.
    Settings settings(paths.settingsFile());
    const std::vector<Store> all = stores(paths, settings);

    if (check) {
        for (const Store& store : all) {
            QByteArray state;
            // exists() follows symbolic links and is false for one whose target is gone. The
            // second test makes such a link count as present, so it goes on to load() instead of
            // being called absent.
            if (!QFileInfo(store.file).exists() && !QFileInfo(store.file).isSymLink())
                state = "absent";
            else if (const std::optional<qint64> generation = store.load())
                state = QByteArray::number(*generation);
            else
                state = "unreadable";
            say(QByteArray(store.name) + ' ' + state);
        }
        // Absent and unreadable stores do not change the exit status; the printed lines carry the
        // result.
        return 0;
    }

    // With FIRST 100 the rounds are 101, 102 and so on. The loop has no end of its own: it runs
    // until the process is killed or a save fails.
    for (qint64 generation = args[3].toLongLong() + 1;; ++generation) {
        for (const Store& store : all) {
            if (!store.save(generation)) {
                say(QByteArray(store.name) + " failed");
                return 1;
            }
            // Printed after the save, so a kill between the two leaves the disk one generation
            // ahead of the last line for that store. A kill in mid-round can also leave pins at
            // 102 while names is still at 101.
            say(QByteArray(store.name) + ' ' + QByteArray::number(generation));
        }
    }
}
