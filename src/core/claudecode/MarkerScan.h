#pragma once

#include <QByteArrayView>
#include <bit>
#include <cstdint>
#include <optional>

// Looks over many transcript bytes at once for the few places where a marker a reader wants may
// begin; the reader checks the rest of each marker only there. Each look is a little wider
// than its markers where that makes it cheaper, never narrower: a place it misses is a place
// no marker begins.
namespace purrlot::MarkerScan {

// The places one look found in a block of the bytes: bit k of `places` stands for `at + k`.
// The next look starts at `next`; no places means none is left before the end.
struct Hits {
    qsizetype at = 0;
    qsizetype next = 0;
    std::uint64_t places = 0;
};

using Look = Hits (*)(const char* bytes, qsizetype from, qsizetype size);

// Where a tail line's own type ("-title\"", "-prompt\"", "-session\"") or a \u escape that
// could spell one may begin: a dash before any of "p" to "t", a backslash before any of "u"
// to "y".
Hits tailTypes(const char* bytes, qsizetype from, qsizetype size);

// Where a head line may name a folder, a branch, an entry point or a bridge session, or hold
// a \u escape that could spell one: "\u", "\"cw", "\"gi", "\"en" and "-se".
Hits headNames(const char* bytes, qsizetype from, qsizetype size);
// The same but for a branch and an entry point: "\\u", "\"cw" and "-se".
Hits headFolders(const char* bytes, qsizetype from, qsizetype size);

// A dash with a quote six places on, where "-title\"" may begin.
Hits titleEnds(const char* bytes, qsizetype from, qsizetype size);

// Calls `stop` with every place of `bytes` from `from` on that `look` finds, in ascending
// order, until it answers true: that place; nothing when it never does.
template <typename Stop>
std::optional<qsizetype> firstPlace(Look look, QByteArrayView bytes, qsizetype from, Stop&& stop)
{
    for (;;) {
        const Hits hits = look(bytes.data(), from, bytes.size());
        if (hits.places == 0)
            return std::nullopt;
        for (std::uint64_t mask = hits.places; mask != 0; mask &= mask - 1) {
            const qsizetype at = hits.at + std::countr_zero(mask);
            if (stop(at))
                return at;
        }
        from = hits.next;
    }
}

} // namespace purrlot::MarkerScan
