/*
 * Keeps one set of strings that says which sessions are hidden, and stores it as a JSON array. A
 * single session is entered as "provider:id" and a whole project as its working directory, so both
 * kinds share the set, and a session counts as hidden when either entry is there. Changes touch
 * memory alone until save is called.
 */
#include "Hidden.h"

#include "StoreFile.h"
#include "TextOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

namespace purrlot {

namespace {

const QString fileName = QStringLiteral("hidden.json");

} // namespace

QString Hidden::key(const Session& session)
{
    return session.providerID + u':' + session.id;
}

std::optional<QString> Hidden::projectKey(const Session& session)
{
    return session.workingDirectory;
}

Hidden Hidden::load(const AppPaths& paths)
{
    const std::optional<QByteArray> bytes = StoreFile::read(paths.storeFile(fileName));
    if (!bytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return {};
    Hidden hidden;
    // One element that is not a string rejects the whole file: the half-filled set is dropped and
    // an empty one returned.
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return {};
        hidden.keys.insert(value.toString());
    }
    return hidden;
}

bool Hidden::save(const AppPaths& paths) const
{
    // QSet has no fixed order, so sorting makes equal sets give equal bytes.
    QStringList sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end(), CodePointLess{});
    const QByteArray bytes = StoreFile::encode(QJsonDocument(QJsonArray::fromStringList(sorted)));
    return StoreFile::writeAtomically(paths.storeFile(fileName), bytes);
}

void Hidden::hide(const Session& session)
{
    keys.insert(key(session));
}

void Hidden::hideProject(const Session& session)
{
    // Without a working directory only the session itself is hidden.
    keys.insert(projectKey(session).value_or(key(session)));
}

void Hidden::show(const Session& session)
{
    // Both entries go, since either one alone would keep the session hidden. This also brings back
    // the project's other sessions, unless they have entries of their own.
    keys.remove(key(session));
    if (const std::optional<QString> project = projectKey(session))
        keys.remove(*project);
}

bool Hidden::hides(const Session& session) const
{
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
    if (hidesProject(hiding))
        found.insert(*projectKey(hiding));
    return found;
}

} // namespace purrlot
