#pragma once

#include "core/search/SearchEntry.h"
#include "core/search/SearchSection.h"

#include <vector>

namespace purrlot {

// The result rows under one day header.
struct SearchGroup {
    SearchSection section = SearchSection::today;
    std::vector<SearchEntry> rows;

    QString id() const { return toString(section); }

    bool operator==(const SearchGroup&) const = default;
};

} // namespace purrlot
