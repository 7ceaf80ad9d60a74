#include "app/board/ImageInk.h"

#include <algorithm>
#include <vector>

namespace purrlot::ImageInk {

QRect bounds(const QImage& image, int minAlpha)
{
    // Each line from both ends inward, to its first pixel with ink: a tile's images have ink
    // in every line of the card, a margin's width from either end.
    const int width = image.width();
    int left = width, right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < width && qAlpha(line[first]) < minAlpha)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (qAlpha(line[last]) < minAlpha)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRegion region(const QImage& image)
{
    // Rows with the same runs make one band: a card's border is a band at the top, one at
    // the bottom and its two sides between, not a rect for every row.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs;
    std::vector<std::pair<int, int>> bandRuns;
    int bandTop = 0;
    const auto closeBand = [&](int end) {
        for (const auto& [left, right] : bandRuns)
            rects.emplace_back(QPoint(left, bandTop), QPoint(right, end - 1));
    };
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        runs.clear();
        for (int x = 0; x < image.width(); ++x) {
            // A premultiplied pixel of 0 is the only one that blends to nothing: alpha 0 with
            // colour would still add its colour.
            if (line[x] == 0)
                continue;
            if (!runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.emplace_back(x, x);
        }
        if (runs != bandRuns) {
            closeBand(y);
            bandRuns = runs;
            bandTop = y;
        }
    }
    closeBand(image.height());
    QRegion ink;
    ink.setRects(rects.data(), int(rects.size()));
    return ink;
}

} // namespace purrlot::ImageInk
