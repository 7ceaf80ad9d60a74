#pragma once

#include "app/cats/CatSprites.h"

#include <QHash>
#include <QImage>
#include <functional>
#include <list>

namespace purrlot {

// Sprites by key, bounded by their bytes: the least recently used go first when a new one
// would pass the budget. Equal keys give the same shared image until it is evicted.
class CatSpriteCache {
public:
    using Render = std::function<QImage(const CatSprites::Key&, const CatCoat&, const Rgb&)>;

    // Room for several hundred medium sprites on a 2x screen, some two hundred large ones.
    static constexpr qsizetype defaultBudget = qsizetype(64) * 1024 * 1024;

    explicit CatSpriteCache(Render render, qsizetype budget = defaultBudget);

    QImage image(const CatSprites::Key& key, const CatCoat& coat, const Rgb& accent);
    void forget(CatSize keep);

    qsizetype bytes() const { return m_bytes; }
    qsizetype budget() const { return m_budget; }
    qsizetype count() const { return m_entries.size(); }
    bool contains(const CatSprites::Key& key) const { return m_entries.contains(key); }

private:
    struct Entry {
        QImage image;
        std::list<CatSprites::Key>::iterator use;
    };

    void drop(QHash<CatSprites::Key, Entry>::iterator entry);

    Render m_render;
    qsizetype m_budget;
    qsizetype m_bytes = 0;
    QHash<CatSprites::Key, Entry> m_entries;
    std::list<CatSprites::Key> m_uses; // most recent first
};

} // namespace purrlot
