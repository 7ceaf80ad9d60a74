#include "core/marks/Pins.h"

#include "core/base/StoreFile.h"
#include "core/base/TextOrder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>
#include <utility>

namespace purrlot {

namespace {

const QString fileName = QStringLiteral("pins.json");

// The board has this many places a pin can claim.
constexpr qint64 pinnablePlaces = 500;

} // namespace

QString Pins::key(const Session& session)
{
    return session.key();
}

Pins Pins::load(const AppPaths& paths)
{
    const std::optional<QJsonObject> stored = StoreFile::readObject(paths.storeFile(fileName));
    if (!stored)
        return {};
    Pins pins;
    const QJsonObject& object = *stored;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<qint64> slot = StoreFile::integer(it.value());
        if (!slot)
            return {};
        pins.slots.insert(it.key(), *slot);
    }
    return pins;
}

bool Pins::save(const AppPaths& paths) const
{
    QJsonObject object;
    for (auto it = slots.cbegin(); it != slots.cend(); ++it)
        object.insert(it.key(), QJsonValue(it.value()));
    return StoreFile::writeWhenDue(paths.storeFile(fileName),
                                   StoreFile::encode(QJsonDocument(object)),
                                   StoreFile::Attempt::now);
}

std::optional<qint64> Pins::slot(const Session& session) const
{
    // Asked for every tile of every arrangement: with no pins, no key is made.
    if (slots.isEmpty())
        return std::nullopt;
    const auto it = slots.constFind(key(session));
    if (it == slots.cend())
        return std::nullopt;
    return *it;
}

void Pins::pin(const Session& session, qint64 slot)
{
    const QString pinned = key(session);
    std::vector<std::pair<QString, qint64>> others;
    others.reserve(slots.size());
    for (auto it = slots.cbegin(); it != slots.cend(); ++it) {
        if (it.key() != pinned)
            others.emplace_back(it.key(), it.value());
    }
    // Pins sharing a slot (only a hand-edited file has them) move on in key order, so the
    // outcome does not depend on the hash's order.
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second < b.second;
        return codePointLess(a.first, b.first);
    });

    QHash<QString, qint64> result;
    result.insert(pinned, slot);
    qint64 last = slot;
    for (const auto& [other, at] : others) {
        if (at < slot) {
            result.insert(other, at);
        } else if (at > last) {
            result.insert(other, at);
            last = at;
        } else {
            // A hand-edited slot at the very end of the range has nowhere further to go: the
            // pins pile up there rather than wrap round to negative slots.
            if (last < std::numeric_limits<qint64>::max())
                ++last;
            result.insert(other, last);
        }
    }
    slots = std::move(result);
}

void Pins::unpin(const Session& session)
{
    slots.remove(key(session));
}

std::vector<std::optional<TrackedSession>> arrange(const std::vector<TrackedSession>& sessions,
                                                   const Pins& pins)
{
    std::vector<const TrackedSession*> placed(pinnablePlaces, nullptr);
    std::vector<const TrackedSession*> rest;
    std::size_t end = 0;
    for (const TrackedSession& tracked : sessions) {
        const std::optional<qint64> slot = pins.slot(tracked.session);
        if (slot && *slot >= 0 && *slot < pinnablePlaces && !placed[std::size_t(*slot)]) {
            placed[std::size_t(*slot)] = &tracked;
            end = std::max(end, std::size_t(*slot) + 1);
        } else {
            rest.push_back(&tracked);
        }
    }

    const std::size_t count = std::max(end, sessions.size());
    std::vector<std::optional<TrackedSession>> board;
    board.reserve(count);
    auto next = rest.cbegin();
    for (std::size_t j = 0; j < count; ++j) {
        if (j < placed.size() && placed[j])
            board.emplace_back(*placed[j]);
        else if (next != rest.cend())
            board.emplace_back(**next++);
        else
            board.emplace_back(std::nullopt);
    }
    return board;
}

} // namespace purrlot
