/*
 * Finds sprites through a hash whose entries each hold an iterator into a recency list, so a hit
 * moves its key to the front without a search. A miss renders, evicts from the back of the list
 * until the new image fits, then records it. Hash, list and byte total have to change together.
 */
#include "app/cats/CatSpriteCache.h"

#include <utility>

namespace purrlot {

CatSpriteCache::CatSpriteCache(Render render, qsizetype budget)
    : m_render(std::move(render)), m_budget(budget)
{
}

QImage CatSpriteCache::image(const CatSprites::Key& key, const CatCoat& coat, const Rgb& accent)
{
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        m_uses.splice(m_uses.begin(), m_uses, found->use);
        return found->image;
    }

    QImage image = m_render(key, coat, accent);
    // A renderer that gives nothing leaves an empty image: the key shows nothing, and is not
    // rendered again on every frame.
    const qsizetype size = image.sizeInBytes();
    // An image larger than the whole budget is handed out uncached; the loop below would otherwise
    // empty the cache and still not make room.
    if (size > m_budget)
        return image;
    while (m_bytes + size > m_budget && !m_uses.empty())
        drop(m_entries.find(m_uses.back()));
    m_uses.push_front(key);
    m_entries.insert(key, Entry{image, m_uses.begin()});
    m_bytes += size;
    return image;
}

void CatSpriteCache::forget(CatSize keep)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (entry.key().size == keep) {
            ++entry;
            continue;
        }
        m_bytes -= entry->image.sizeInBytes();
        m_uses.erase(entry->use);
        entry = m_entries.erase(entry);
    }
}

void CatSpriteCache::drop(QHash<CatSprites::Key, Entry>::iterator entry)
{
    m_bytes -= entry->image.sizeInBytes();
    m_uses.erase(entry->use);
    m_entries.erase(entry);
}

} // namespace purrlot
