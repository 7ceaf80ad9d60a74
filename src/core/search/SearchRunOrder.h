#pragma once

#include <cstddef>

namespace purrlot {

// Numbers the searches the panel starts, so that a search typed into a large index first
// waits for the next keystroke and a late result never replaces a newer one. Used from the
// main thread only; the counters keep growing for the life of the panel's model.
struct SearchRunOrder {
    // The number of the most recently started search; searches count 1, 2, 3...
    int started = 0;
    // The newest search whose result was published.
    int shown = 0;
    // The newest search started by an edit of the query or of a filter.
    int newestKeystroke = 0;

    // An edit over more entries than this waits `pause` before searching.
    static constexpr std::size_t waitsAbove = 2000;
    // Seconds.
    static constexpr double pause = 0.08;

    bool operator==(const SearchRunOrder&) const = default;

    // Whether a search started thus over that many entries first waits `pause`. Searches for
    // index updates never wait.
    static bool waits(bool fromKeystroke, std::size_t entries)
    {
        return fromKeystroke && entries > waitsAbove;
    }

    // Numbers a starting search and returns its number.
    int start(bool fromKeystroke);

    // Whether no later edit has started a search: a waiting search goes on only then.
    bool isNewestKeystroke(int number) const { return number == newestKeystroke; }

    // Whether the search's result may be published: it answers the query the field still holds
    // and nothing newer has been shown. Marks it shown when so.
    bool finish(int number, bool answersTheField);
};

} // namespace purrlot
