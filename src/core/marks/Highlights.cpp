#include "core/marks/Highlights.h"

#include "core/base/StoreFile.h"

namespace purrlot {

namespace {

const QString fileName = QStringLiteral("highlights.json");

} // namespace

Highlights Highlights::load(const AppPaths& paths)
{
    return Highlights{
        StoreFile::readStringSet(paths.storeFile(fileName)).value_or(QSet<QString>())};
}

bool Highlights::save(const AppPaths& paths) const
{
    return StoreFile::writeWhenDue(paths.storeFile(fileName), StoreFile::encodeStringSet(keys),
                                   StoreFile::Attempt::now);
}

void Highlights::highlight(const Session& session)
{
    keys.insert(session.key());
}

void Highlights::remove(const Session& session)
{
    keys.remove(session.key());
}

bool Highlights::contains(const Session& session) const
{
    // Asked for every tile the board shows again: with none highlighted, no key is made.
    return !keys.isEmpty() && keys.contains(session.key());
}

} // namespace purrlot
