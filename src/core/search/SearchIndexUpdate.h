#pragma once

#include "core/search/SearchEntries.h"

#include <functional>
#include <memory>
#include <vector>

namespace purrlot {

// One publication of the session index: every entry it can offer now, whole each time, and
// whether a read of the transcripts for the current opening is still under way. The list is
// shared and never changed once published, so an update costs no copy of it, and its entries
// are shared with the publications before it; an update that changed nothing hands over the
// very list of the one before.
struct SearchIndexUpdate {
    std::shared_ptr<const SearchEntries> entries = std::make_shared<const SearchEntries>();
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
