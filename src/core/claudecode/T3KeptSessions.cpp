/*
 * Converts finished T3 Code sessions to and from JSON and hands out the store that holds them, one
 * per file. Reading tolerates absent members but not members of the wrong type: each optional
 * member is read through optionalMember, and a single flag gathers the failures until fromJson
 * decides on the whole entry.
 */
#include "core/claudecode/T3KeptSessions.h"

#include "core/base/DisplayText.h"
#include "core/base/SharedPerFile.h"
#include "core/base/StoreFile.h"

#include <QJsonObject>

namespace purrlot {

namespace {

// A member that is missing or null is absent; `ok` turns false for one of another type.
template <typename T, typename Read>
std::optional<T> optionalMember(const QJsonObject& object, const char* key, bool& ok, Read read)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    std::optional<T> result = read(value);
    // The flag is only ever cleared, so one variable can serve a row of calls and a later good
    // member does not hide an earlier bad one.
    if (!result)
        ok = false;
    return result;
}

std::optional<QString> readString(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<bool> readBool(const QJsonValue& value)
{
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

} // namespace

std::optional<T3KeptSessions::Entry> T3KeptSessions::Entry::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    bool ok = true;
    const std::optional<QString> folder = optionalMember<QString>(object, "folder", ok, readString);
    const std::optional<Date> finishedAt =
        optionalMember<Date>(object, "finishedAt", ok, StoreFile::date);
    const std::optional<QString> title = optionalMember<QString>(object, "title", ok, readString);
    const std::optional<bool> derived =
        optionalMember<bool>(object, "titleIsDerived", ok, readBool);
    const std::optional<Date> startedAt =
        optionalMember<Date>(object, "startedAt", ok, StoreFile::date);
    // Tested after all members are read, so a mistyped optional member, such as a number for
    // "title", rejects the entry just as a missing folder does.
    if (!ok || !folder || !finishedAt)
        return std::nullopt;
    Entry entry;
    entry.folder = *folder;
    // A title kept by an earlier version was stored before titles were cleaned where read.
    entry.title = title ? std::optional<QString>(DisplayText::clean(*title)) : std::nullopt;
    // Goes by whether a title was stored, not by what is left of it after cleaning.
    entry.titleIsDerived = derived.value_or(!title.has_value());
    entry.startedAt = startedAt.value_or(*finishedAt);
    entry.finishedAt = *finishedAt;
    return entry;
}

QJsonValue T3KeptSessions::Entry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("folder"), folder);
    // Left out rather than written as null; fromJson reads an absent title back as none.
    if (title)
        object.insert(QStringLiteral("title"), *title);
    object.insert(QStringLiteral("titleIsDerived"), titleIsDerived);
    object.insert(QStringLiteral("startedAt"), StoreFile::toJson(startedAt));
    object.insert(QStringLiteral("finishedAt"), StoreFile::toJson(finishedAt));
    return object;
}

QString T3KeptSessions::file(const AppPaths& paths)
{
    return paths.storeFile(QStringLiteral("t3-finished.json"));
}

T3KeptSessions& T3KeptSessions::at(const QString& file)
{
    // The constructor is private; the lambda may call it because it is written inside a member
    // function.
    return sharedPerFile<T3KeptSessions>(
        file, [](const QString& path) { return new T3KeptSessions(path); });
}

} // namespace purrlot
