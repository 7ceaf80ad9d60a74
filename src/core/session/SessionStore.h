#pragma once

#include "core/base/AppPaths.h"
#include "core/session/SessionMemory.h"

// The triage memory across launches: sessions.json in the app-support folder.
namespace purrlot::SessionStore {

QString file(const AppPaths& paths);

// The stored memory; empty when the file is missing or does not decode as a whole (one bad
// entry empties it all).
SessionMemoryMap load(const AppPaths& paths);

// Writes the whole map; false when it is not on disk. Once a write is refused, the next tries
// wait for the store files' growing pause (StoreFile::writeWhenDue).
bool save(const SessionMemoryMap& memory, const AppPaths& paths);

} // namespace purrlot::SessionStore
