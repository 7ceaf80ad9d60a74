#pragma once

namespace purrlot::HeapPolicy {

// Asks the C library to keep memory it gets back instead of returning it to the system at
// once. Search runs per keystroke and the catalogue reads windows of a MiB per transcript:
// returned pages would be faulted in again by the very next run. Called once, first thing in
// main; does nothing where the C library has no such setting.
void keepFreedMemory();

} // namespace purrlot::HeapPolicy
