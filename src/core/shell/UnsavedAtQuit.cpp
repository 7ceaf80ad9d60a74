/*
 * Works out what would be lost if the program quit while store files still wait to be written, and
 * puts it into words. `loss` turns the waiting files into names and a reason, `question` words
 * them for the user and `lostLine` for the log. `beforeQuit` and `lastTry` both call
 * `writeRefusedNow` and build the loss from the waiting list read after it, so what they name is
 * what still waits then.
 */
#include "core/shell/UnsavedAtQuit.h"

#include "core/base/PurrlotLog.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <utility>

namespace purrlot::UnsavedAtQuit {

namespace {

// Our store files, each with what it keeps in the words of the questions ("your ..."), in the
// order they are named.
struct Store {
    const char* file; // in our own folder; empty: the settings file
    const char* words;
};
constexpr std::array stores{
    Store{"names.json", "names"},
    Store{"highlights.json", "highlights"},
    Store{"pins.json", "pins"},
    Store{"hidden.json", "hidden tiles"},
    Store{"", "settings"},
    Store{"sessions.json", "record of the sessions you've seen"},
    Store{"host-ids.json", "sessions' links to the Claude app"},
};

QString pathOf(const Store& store, const AppPaths& paths)
{
    return *store.file ? paths.storeFile(QString::fromUtf8(store.file)) : paths.settingsFile();
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList& words)
{
    // `value(0)` gives an empty string for an empty list, where `first` would fail.
    if (words.size() <= 1)
        return words.value(0);
    return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) +
           QStringLiteral(" and ") + words.last();
}

} // namespace

std::optional<Loss> loss(const QList<StoreFile::Waiting>& waiting, const AppPaths& paths)
{
    if (waiting.isEmpty())
        return std::nullopt;
    Loss loss;
    // Going through our stores first gives the names their fixed order, whatever order the files
    // wait in; the break names a store once even if its path is listed twice.
    for (const Store& store : stores) {
        const QString path = pathOf(store, paths);
        for (const StoreFile::Waiting& each : waiting) {
            if (each.path == path) {
                loss.what.append(QString::fromUtf8(store.words));
                break;
            }
        }
    }
    // A store of ours not in the list above still goes by its file's name.
    for (const StoreFile::Waiting& each : waiting) {
        const bool known = std::any_of(stores.begin(), stores.end(), [&](const Store& store) {
            return pathOf(store, paths) == each.path;
        });
        if (!known)
            loss.what.append(QFileInfo(each.path).fileName());
    }
    // The first reason found stands for all; later ones are not shown.
    for (const StoreFile::Waiting& each : waiting) {
        if (!each.diskError.isEmpty()) {
            loss.reason = each.diskError;
            break;
        }
    }
    return loss;
}

Question question(const Loss& loss)
{
    // With a reason of "No space left" this reads "They can't be saved right now: No space left.",
    // the full stop being added here.
    const QString why = loss.reason.isEmpty() ? QStringLiteral("They can't be saved right now.")
                                              : QStringLiteral("They can't be saved right now: ") +
                                                    loss.reason + u'.';
    return {QStringLiteral("Quit without saving your ") + listed(loss.what) + u'?',
            why + QStringLiteral(" Once they can be, Purrlot saves them on its own; if you quit "
                                 "now, they're lost.")};
}

QString lostLine(const Loss& loss)
{
    QString line = QStringLiteral("Purrlot quit without saving your ") + listed(loss.what);
    if (!loss.reason.isEmpty())
        line += QStringLiteral(": ") + loss.reason;
    return line;
}

std::optional<Question> beforeQuit(const AppPaths& paths)
{
    // The check for an empty list comes first, so with nothing waiting `writeRefusedNow` is not
    // called.
    if (StoreFile::waiting().isEmpty() || StoreFile::writeRefusedNow())
        return std::nullopt;
    const std::optional<Loss> lost = loss(StoreFile::waiting(), paths);
    if (!lost)
        return std::nullopt;
    return question(*lost);
}

std::optional<QString> lastTry(const AppPaths& paths)
{
    if (StoreFile::writeRefusedNow())
        return std::nullopt;
    const std::optional<Loss> lost = loss(StoreFile::waiting(), paths);
    if (!lost)
        return std::nullopt;
    const QString line = lostLine(*lost);
    // The log gets the prefixed line, the caller the bare one.
    PurrlotLog::note(QStringLiteral("quit: ") + line);
    return line;
}

} // namespace purrlot::UnsavedAtQuit
