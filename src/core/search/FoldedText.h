#pragma once

#include <QStringView>
#include <cstdint>
#include <span>
#include <vector>

namespace purrlot {

// The folded form of one searchable text, made once when an entry is built so that a query
// only compares bytes: the UTF-8 of the folded text and the offsets at which its words start.
struct FoldedText {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> starts; // ascending

    FoldedText() = default;
    explicit FoldedText(QStringView text);

    // True when a word of the text begins with the term (given folded, as UTF-8). The match
    // may run on past the word's end; it never begins inside a word. An empty term matches.
    bool hasPrefix(std::span<const std::uint8_t> term) const
    {
        const std::size_t n = term.size();
        if (n == 0)
            return true;
        if (n > bytes.size())
            return false;
        const std::size_t last = bytes.size() - n;
        const std::uint8_t first = term[0];
        const std::uint8_t* data = bytes.data();
        for (const std::int32_t s : starts) {
            const auto at = static_cast<std::size_t>(s);
            if (at > last)
                break;
            if (data[at] == first && std::equal(term.begin() + 1, term.end(), data + at + 1))
                return true;
        }
        return false;
    }

    bool operator==(const FoldedText&) const = default;
};

} // namespace purrlot
