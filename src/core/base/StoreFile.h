#pragma once

#include "core/base/Date.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// Reading and writing the program's own small JSON files.
namespace purrlot::StoreFile {

// Our files are small; anything larger than this was not written by us and is not loaded.
inline constexpr qint64 maxSize = 64 * 1024 * 1024;

// How reading one of our files went: its bytes, or why there are none.
struct Bytes {
    enum class Kind { read, missing, link, notPlain, tooLarge, failed };
    Kind kind = Kind::missing;
    QByteArray bytes;
    QString error; // the system's words, for `failed`
    // The file read belongs to another user: what a followed link led to may be anyone's.
    bool othersFile = false;
};
enum class Links { follow, refuse };

// The whole file, opened without blocking (a FIFO or device is never waited on) and read only
// when it is a regular file of at most `maxBytes`, also when it grows while it is read.
Bytes readBytes(const QString& path, qint64 maxBytes, Links links);

// The whole file, or nothing when it is missing, unreadable, not a regular file or larger
// than `maxBytes`. A file that is there but could not be read is not written over by
// writeAtomically for as long as no later read of it succeeds: the empty value its reader
// falls back to would replace what it holds.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes = maxSize);

// Who may use a file we write: its owner only, to read and write, or also to run it.
enum class Mode { Private, PrivateProgram };

// Replaces the file in one step: the folder is created (0700) when missing, the bytes go to a
// fresh temporary file beside it, made private before any byte is written and on disk before it
// is renamed over the old one. Nothing is written through a link, over anything but a plain
// file, over a file whose last read failed, or into a folder that is a link, is someone
// else's or others may write in. Returns false, notes why in the debug log (and in `reason`,
// when given) and leaves any old file as it was when anything fails.
bool writeAtomically(const QString& path, const QByteArray& bytes, Mode mode = Mode::Private,
                     QString* reason = nullptr);

// The first pause after a refused writeWhenDue, doubled at each refusal up to the longest.
inline constexpr double firstPause = 1;
inline constexpr double longestPause = 300;

// When writeWhenDue tries a write of a path whose last write was refused: only once its pause
// is over (a store saved again on every refresh), or at once (a change the user just made).
enum class Attempt { paced, now };

// writeAtomically for every store of ours: once a write of this path is refused, the newest
// bytes asked for are kept, tried again after a pause that doubles with each refusal (by the
// store's next save or by writeRefusedWhenDue, whichever comes first), and the reason goes to
// the debug log once (again only when it changes), until a write goes through. A write of one
// path at a time: bytes asked for while another write of the path is under way are written
// after it. False when refused or not yet written.
bool writeWhenDue(const QString& path, const QByteArray& bytes, Attempt attempt = Attempt::paced);

// Tries again each refused writeWhenDue whose pause is over, with the newest bytes asked for; a
// write that goes through after the disk refused one ends the pauses of the others that wait on
// the disk. For the program's clock, so that a change is written once it can be, whether or not
// its store is saved again.
void writeRefusedWhenDue();

// The system's words for why the disk refused a writeWhenDue that is still waiting to be written
// again (a full disk, say); nothing while every such write went through or was refused for
// another reason. Any thread.
std::optional<QString> unsavedBecause();

// A refused writeWhenDue that is not written yet: its file, and the system's words when the
// disk refused it (empty when it was refused for another reason).
struct Waiting {
    QString path;
    QString diskError;

    bool operator==(const Waiting&) const = default;
};
// Every refused writeWhenDue not written yet, sorted by path. Any thread.
QList<Waiting> waiting();

// Tries every refused writeWhenDue once more at once, with the newest bytes asked for, whatever
// its pause: the program quits, and there is no later try. True when each was written.
bool writeRefusedNow();

// Our own folder, made private: created (0700, the folders above it as the user's) when
// missing, opened without following a link and, when it is ours but open to others, closed
// to them through that opening, so a link at its name never has its target changed. Nothing
// when it is a private folder of ours now; otherwise the reason.
std::optional<QString> makePrivateFolder(const QString& folder);

// Removes a file of ours: a plain file of this user's in a folder of ours that is not a link
// and that nobody else may write in. Nothing when it is removed or was not there; otherwise
// why it was left as it is (a link, say, is the user's and is never removed or followed).
std::optional<QString> removeOwnFile(const QString& path);

// Temporary files of writes that were cut short (the program killed between creating and
// renaming) are removed from `folder` once they are this many seconds old.
inline constexpr double leftoverAge = 60;
// How many base-36 digits end a temporary file's name.
inline constexpr int temporarySuffixLength = 13;
// Removes our leftover temporary files from `folder`, only when it is a folder of ours that
// nobody else may write in; with `onlyFor`, only those beside the file of that name (in a
// folder that other programs' files share).
void removeLeftovers(const QString& folder, const QString& onlyFor = {});

// Makes the folder (0700) when it is missing, then checks that it is a real folder of ours
// that nobody else may enter. Nothing when it is; otherwise the reason, for the user.
std::optional<QString> ensurePrivateFolder(const QString& path);

// The file's JSON object; nothing when the file is missing, unreadable or not one object.
std::optional<QJsonObject> readObject(const QString& path);

// A JSON array of strings as a set; nothing when the file is missing or is anything else.
std::optional<QSet<QString>> readStringSet(const QString& path);
// The set as a compact JSON array sorted by code point, so the file is stable.
QByteArray encodeStringSet(const QSet<QString>& strings);

// Compact JSON as our stores write it; "/" inside strings is written as "\/".
QByteArray encode(const QJsonDocument& document);

// A JSON number that is a whole number within 64 bits (1.5 is not).
std::optional<qint64> integer(const QJsonValue& value);

// Dates are JSON numbers of seconds since 2001-01-01.
std::optional<Date> date(const QJsonValue& value);
inline QJsonValue toJson(Date date)
{
    return QJsonValue(date.seconds);
}

namespace testing {
// The clock writeWhenDue measures its pauses with (nothing: the real one), and a fresh start.
void setPacingClock(std::function<double()> clock);
} // namespace testing

} // namespace purrlot::StoreFile
