/*
 * Hiding is membership in one flat set of strings, where session keys and working directories mix.
 * A session counts as hidden when either of its two keys is in the set. The methods that hide or
 * show change only the set in memory, so a change reaches the disk only through a call to save.
 */
#include "core/marks/Hidden.h"

#include "core/base/StoreFile.h"

namespace purrlot {

namespace {

const QString fileName = QStringLiteral("hidden.json");

} // namespace

QString Hidden::key(const Session& session)
{
    return session.key();
}

std::optional<QString> Hidden::projectKey(const Session& session)
{
    return session.workingDirectory;
}

Hidden Hidden::load(const AppPaths& paths)
{
    return Hidden{StoreFile::readStringSet(paths.storeFile(fileName)).value_or(QSet<QString>())};
}

bool Hidden::save(const AppPaths& paths) const
{
    return StoreFile::writeWhenDue(paths.storeFile(fileName), StoreFile::encodeStringSet(keys),
                                   StoreFile::Attempt::now);
}

void Hidden::hide(const Session& session)
{
    keys.insert(key(session));
}

void Hidden::hideProject(const Session& session)
{
    keys.insert(projectKey(session).value_or(key(session)));
}

void Hidden::show(const Session& session)
{
    // Both keys have to go, because hides accepts either: with the project key left in, the
    // session would stay hidden.
    keys.remove(key(session));
    if (const std::optional<QString> project = projectKey(session))
        keys.remove(*project);
}

bool Hidden::hides(const Session& session) const
{
    // Asked for every session at every settle, and most boards hide nothing: no keys made.
    if (keys.isEmpty())
        return false;
    return keys.contains(key(session)) || hidesProject(session);
}

bool Hidden::hidesProject(const Session& session) const
{
    const std::optional<QString> project = projectKey(session);
    return project && keys.contains(*project);
}

QSet<QString> Hidden::entries(const Session& hiding) const
{
    QSet<QString> found;
    if (const QString own = key(hiding); keys.contains(own))
        found.insert(own);
    // hidesProject is true only when projectKey has a value, so the dereference is never made on
    // an empty optional.
    if (hidesProject(hiding))
        found.insert(*projectKey(hiding));
    return found;
}

} // namespace purrlot
