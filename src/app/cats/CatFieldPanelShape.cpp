#include "app/cats/CatFieldPanel.h"
#include "app/cats/CatFieldWindows.h"
#include "core/system/OwnWindow.h"

#include <QWindow>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace purrlot {

QRegion CatFieldPanel::simplified(std::vector<QRect> rects)
{
    // Every rectangle of the region is sent to the display on its own: overlapping
    // rectangles, which a region splits into many, become the one round them when that
    // paints little more.
    std::erase_if(rects, [](const QRect& rect) { return rect.isEmpty(); });
    auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size() && !merged; ++j) {
                if (!rects[i].intersects(rects[j]))
                    continue;
                const QRect round = rects[i].united(rects[j]);
                if (4 * area(round) > 5 * (area(rects[i]) + area(rects[j])))
                    continue;
                rects[i] = round;
                rects.erase(rects.begin() + std::ptrdiff_t(j));
                merged = true;
            }
        }
    }
    QRegion region;
    for (const QRect& rect : rects)
        region += rect;
    return region;
}

QRegion CatFieldPanel::shapeOf(const QImage& image, QPoint at, QRect area)
{
    // Runs of pixels at least half opaque, row by row; a row that repeats the one above
    // deepens its rectangles, so the list comes out banded as a region keeps it.
    // Read in place: a copy of an image that a painter is on copies its pixels.
    QImage converted;
    if (image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_ARGB32)
        converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage& argb = converted.isNull() ? image : converted;
    // Whether a pixel's alpha is at least half is its top bit.
    const auto past = [](const QRgb* line, int x, int right, bool drawn) {
#if defined(__SSE2__)
        // Sixteen pixels at a time: packing keeps each one's top bit, which lands in the mask
        // in the pixels' order.
        const auto load = [line](int at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
        };
        const int sixteen = drawn ? 0xffff : 0;
        for (; x + 16 <= right; x += 16) {
            const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(load(x), load(x + 4)),
                                                  _mm_packs_epi32(load(x + 8), load(x + 12)));
            const int bits = _mm_movemask_epi8(bytes);
            if (bits != sixteen)
                return x + std::countr_zero(unsigned(bits ^ sixteen));
        }
        const int all = drawn ? 0xf : 0;
        for (; x + 4 <= right; x += 4) {
            const int bits = _mm_movemask_ps(
                _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x))));
            if (bits != all)
                return x + std::countr_zero(unsigned(bits ^ all));
        }
#endif
        while (x < right && (line[x] >> 31) == QRgb(drawn))
            ++x;
        return x;
    };
    // Kept from call to call: the cats following the pointer have their shapes cut at every
    // frame, and these would be allocated and grown again each time.
    thread_local std::vector<QRect> rects;
    thread_local std::vector<std::pair<int, int>> runs, above;
    rects.clear();
    above.clear();
    size_t band = 0; // where the rectangles of the row above begin
    const QRect scanned = area.isNull() ? argb.rect() : area & argb.rect();
    const int right = scanned.right() + 1;
    for (int y = scanned.top(); y <= scanned.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        runs.clear();
        for (int x = past(line, scanned.left(), right, false); x < right;
             x = past(line, x, right, false)) {
            const int from = x;
            x = past(line, x, right, true);
            runs.emplace_back(from, x - from);
        }
        if (!runs.empty() && runs == above) {
            for (size_t i = band; i < rects.size(); ++i)
                rects[i].setBottom(rects[i].bottom() + 1);
            continue;
        }
        band = rects.size();
        for (const auto& [x, length] : runs)
            rects.emplace_back(at.x() + x, at.y() + y, length, 1);
        std::swap(runs, above);
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

void CatFieldPanel::updateMask()
{
    // Without a compositing manager the window would show black where it is clear: its
    // shape is cut to the drawn pixels of its cats, as their pictures hold them.
    if (m_keptPixels) {
        // Qt paints nothing here, so it needs no mask of its own: the display joins the
        // cats' shapes itself, where the cats following the pointer reshape the window at
        // every frame.
        thread_local std::vector<QRect> rects;
        rects.clear();
        for (const auto& [cat, picture] : m_pictures)
            rects.insert(rects.end(), picture.shape.begin(), picture.shape.end());
        if (m_fields.ownWindow()->setShape(windowHandle(), rects))
            return;
    }
    std::vector<QRegion> shapes;
    shapes.reserve(m_pictures.size());
    for (const auto& [cat, picture] : m_pictures)
        shapes.push_back(picture.shape);
    const QRegion shape = joined(shapes);
    setMask(shape.isEmpty() ? QRegion(-2, -2, 1, 1) : shape);
}

QRegion CatFieldPanel::joined(const std::vector<QRegion>& shapes)
{
    // In one sweep down the shapes' bands, as the cats following the pointer reshape the
    // window at every frame: joining regions two at a time goes over the same rectangles
    // once for each join and allocates a region each time.
    struct Cursor {
        const QRect* at;
        const QRect* end;
    };
    std::vector<Cursor> cursors;
    const QRegion* only = nullptr;
    for (const QRegion& shape : shapes) {
        if (shape.isEmpty())
            continue;
        cursors.push_back({shape.begin(), shape.end()});
        only = &shape;
    }
    if (cursors.size() <= 1)
        return only ? *only : QRegion();
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> spans, above; // left and one past the right
    size_t band = 0;                               // where the band above begins in rects
    int aboveEnds = std::numeric_limits<int>::min();
    int y = std::numeric_limits<int>::max();
    for (const Cursor& cursor : cursors)
        y = std::min(y, cursor.at->top());
    for (;;) {
        int next = std::numeric_limits<int>::max();
        spans.clear();
        for (Cursor& cursor : cursors) {
            while (cursor.at != cursor.end && cursor.at->bottom() < y)
                ++cursor.at;
            if (cursor.at == cursor.end)
                continue;
            const int top = cursor.at->top();
            if (top > y) {
                next = std::min(next, top);
                continue;
            }
            next = std::min(next, cursor.at->bottom() + 1);
            for (const QRect* r = cursor.at; r != cursor.end && r->top() == top; ++r)
                spans.emplace_back(r->left(), r->right() + 1);
        }
        if (next == std::numeric_limits<int>::max())
            break;
        if (!spans.empty()) {
            std::sort(spans.begin(), spans.end());
            size_t kept = 0;
            for (size_t i = 1; i < spans.size(); ++i) {
                if (spans[i].first <= spans[kept].second)
                    spans[kept].second = std::max(spans[kept].second, spans[i].second);
                else
                    spans[++kept] = spans[i];
            }
            spans.resize(kept + 1);
            if (aboveEnds == y && spans == above) {
                for (size_t i = band; i < rects.size(); ++i)
                    rects[i].setBottom(next - 1);
            } else {
                band = rects.size();
                for (const auto& [left, right] : spans)
                    rects.emplace_back(left, y, right - left, next - y);
                std::swap(spans, above);
            }
            aboveEnds = next;
        }
        y = next;
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace purrlot
