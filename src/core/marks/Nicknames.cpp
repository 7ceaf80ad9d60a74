/*
 * Stores the names users give, and works out which one applies to a session. Lookups go from the
 * most specific key to the least: the pair keys, the session key, then the working directory. For
 * display, a real title comes before the folder's name, and the label is the last resort. Loading
 * and saving move the whole map at once, and set changes it only in memory.
 */
#include "core/marks/Nicknames.h"

#include "core/base/StoreFile.h"
#include "core/session/LabelCache.h"
#include "core/session/SessionLabel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace purrlot {

namespace {

QString namesFile(const AppPaths& paths)
{
    return paths.storeFile(QStringLiteral("names.json"));
}

// All or nothing: a single entry of another shape gives nullopt, which sends load on to the older
// form. An empty object passes here as no names.
std::optional<Nicknames> decodeCurrent(const QJsonObject& object)
{
    Nicknames result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject entry = it.value().toObject();
        const QJsonValue title = entry.value(QStringLiteral("title"));
        const QJsonValue subtitle = entry.value(QStringLiteral("subtitle"));
        if (!title.isString() || !subtitle.isString())
            return std::nullopt;
        result.names.insert(it.key(), CustomName{title.toString(), subtitle.toString()});
    }
    return result;
}

// Earlier versions stored only a title per key.
std::optional<Nicknames> decodeOlder(const QJsonObject& object)
{
    Nicknames result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        result.names.insert(it.key(), CustomName{it.value().toString(), QString()});
    }
    return result;
}

CustomName fromLabel(const SessionLabel& label)
{
    return CustomName{label.title, label.subtitle};
}

// What a tile shows: a folder's name never covers a session's real title.
template <typename LabelOf>
CustomName displayNameWith(const Nicknames& names, const Session& session, LabelOf labelOf)
{
    if (std::optional<CustomName> own = names.ownName(session))
        return *own;
    // A derived title does not count as real, so a folder's name may still replace it.
    const bool realTitle = session.title && !session.title->isEmpty() && !session.titleIsDerived;
    if (realTitle)
        return fromLabel(labelOf(session));
    if (std::optional<CustomName> project = names.projectName(session))
        return *project;
    return fromLabel(labelOf(session));
}

} // namespace

Nicknames Nicknames::load(const AppPaths& paths)
{
    const std::optional<QJsonObject> stored = StoreFile::readObject(namesFile(paths));
    if (!stored)
        return {};
    const QJsonObject& object = *stored;
    if (std::optional<Nicknames> current = decodeCurrent(object))
        return *current;
    if (std::optional<Nicknames> older = decodeOlder(object))
        return *older;
    return {};
}

bool Nicknames::save(const AppPaths& paths) const
{
    QJsonObject object;
    for (auto it = names.begin(); it != names.end(); ++it) {
        object.insert(it.key(), QJsonObject{{QStringLiteral("title"), it.value().title},
                                            {QStringLiteral("subtitle"), it.value().subtitle}});
    }
    return StoreFile::writeWhenDue(namesFile(paths), StoreFile::encode(QJsonDocument(object)),
                                   StoreFile::Attempt::now);
}

QString Nicknames::key(const Session& session)
{
    if (const std::optional<QString> paired = session.pairedID())
        return QStringLiteral("work:") + *paired;
    return session.key();
}

QStringList Nicknames::pairKeys(const Session& session)
{
    const std::optional<QString> paired = session.pairedID();
    if (!paired)
        return {};
    const QString work = QStringLiteral("work:");
    QStringList keys{work + *paired};

    // The Claude app names one record with any of these prefixes depending on where it
    // came from; the order decides which variant is tried first.
    static const std::array<QString, 3> prefixes{QStringLiteral("cse_"), QStringLiteral("session_"),
                                                 QStringLiteral("cshk_")};
    // A paired id "cse_7" gives "work:cse_7", "work:session_7", "work:cshk_7"; "session_7" gives
    // the same three keys with its own first. An id with none of these prefixes keeps just its one
    // key.
    for (const QString& prefix : prefixes) {
        if (!paired->startsWith(prefix))
            continue;
        const QString rest = paired->mid(prefix.size());
        for (const QString& other : prefixes) {
            if (other != prefix)
                keys.append(work + other + rest);
        }
        break;
    }
    return keys;
}

std::optional<CustomName> Nicknames::ownName(const Session& session) const
{
    // Pair keys come before the session key, so a name shared by the pair wins over one stored for
    // this session alone.
    for (const QString& key : pairKeys(session)) {
        if (auto it = names.constFind(key); it != names.constEnd())
            return *it;
    }
    if (auto it = names.constFind(session.key()); it != names.constEnd())
        return *it;
    return std::nullopt;
}

std::optional<CustomName> Nicknames::projectName(const Session& session) const
{
    if (!session.workingDirectory)
        return std::nullopt;
    if (auto it = names.constFind(*session.workingDirectory); it != names.constEnd())
        return *it;
    return std::nullopt;
}

std::optional<CustomName> Nicknames::name(const Session& session) const
{
    // Unlike displayName, this ignores the session's title: a folder's name is returned even when
    // the session has a real one.
    if (std::optional<CustomName> own = ownName(session))
        return own;
    return projectName(session);
}

CustomName Nicknames::displayName(const Session& session) const
{
    return displayNameWith(*this, session, [](const Session& s) { return s.label(); });
}

CustomName Nicknames::displayName(const Session& session, LabelCache& labels) const
{
    // The return type is written out because a lambda otherwise returns by value, which would copy
    // the label on each call.
    return displayNameWith(*this, session, [&labels](const Session& s) -> const SessionLabel& {
        return labels.label(s);
    });
}

void Nicknames::set(const std::optional<CustomName>& name, const Session& session)
{
    const QStringList pairs = pairKeys(session);
    const QString own = session.key();
    // Every key is cleared before anything is inserted. If a rename through "session_7" left an
    // old name under "work:cse_7", the other side, which tries that key first, would go on showing
    // the old name.
    names.remove(own);
    for (const QString& key : pairs)
        names.remove(key);

    if (!name)
        return;
    const CustomName trimmed{name->title.trimmed(), name->subtitle.trimmed()};
    // Only a name with both parts blank counts as un-naming; a subtitle without a title is still
    // stored.
    if (trimmed.title.isEmpty() && trimmed.subtitle.isEmpty())
        return;
    // One pair key is enough, since the other side also tries this variant of the id.
    if (!pairs.isEmpty())
        names.insert(pairs.first(), trimmed);
    // Stored under the session key too, so ownName still finds the name if the session later
    // reports no paired id.
    names.insert(own, trimmed);
}

} // namespace purrlot
