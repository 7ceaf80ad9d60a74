#pragma once

#include "core/search/SearchEntry.h"

#include <functional>
#include <memory>
#include <vector>

namespace purrlot {

// One publication of the session index: every entry it can offer now, whole each time, and
// whether a read of the transcripts for the current opening is still under way. The list is
// shared and never changed once published, so an update costs no copy of it.
struct SearchIndexUpdate {
    std::shared_ptr<const std::vector<SearchEntry>> entries =
        std::make_shared<const std::vector<SearchEntry>>();
    bool isReading = false;

    bool operator==(const SearchIndexUpdate& other) const
    {
        return isReading == other.isReading &&
               (entries == other.entries || *entries == *other.entries);
    }
};

// Where the index hands its updates: called on the index's own thread.
using SearchIndexPublish = std::function<void(const SearchIndexUpdate&)>;

} // namespace purrlot
