/*
 * Keeps the set of highlighted sessions as "provider:id" strings and stores it as a sorted JSON
 * array. load replaces nothing in place but returns a new set, and changes to a set reach the disk
 * only through save.
 */
#include "Highlights.h"

#include "StoreFile.h"
#include "TextOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

namespace purrlot {

namespace {

const QString fileName = QStringLiteral("highlights.json");

QString keyOf(const Session& session)
{
    return session.providerID + u':' + session.id;
}

} // namespace

Highlights Highlights::load(const AppPaths& paths)
{
    const std::optional<QByteArray> bytes = StoreFile::read(paths.storeFile(fileName));
    // No readable file, a document that is not an array, or one element that is not a string all
    // give an empty set.
    if (!bytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return {};
    Highlights highlights;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return {};
        highlights.keys.insert(value.toString());
    }
    return highlights;
}

bool Highlights::save(const AppPaths& paths) const
{
    // The set's own order can differ between runs; sorted, the same highlights give the same file.
    QStringList sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end(), CodePointLess{});
    const QByteArray bytes = StoreFile::encode(QJsonDocument(QJsonArray::fromStringList(sorted)));
    return StoreFile::writeAtomically(paths.storeFile(fileName), bytes);
}

void Highlights::highlight(const Session& session)
{
    keys.insert(keyOf(session));
}

void Highlights::remove(const Session& session)
{
    keys.remove(keyOf(session));
}

bool Highlights::contains(const Session& session) const
{
    return keys.contains(keyOf(session));
}

} // namespace purrlot
