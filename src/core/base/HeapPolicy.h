#pragma once

namespace purrlot::HeapPolicy {

// Asks the C library to keep memory it gets back instead of returning it to the system at
// once. Search runs per keystroke and the catalogue reads windows of a MiB per transcript:
// returned pages would be faulted in again by the very next run. Called once, first thing in
// main; does nothing where the C library has no such setting.
void keepFreedMemory();

// Hands the freed memory the C library keeps back to the system at once. Called after a
// cache was dropped because memory ran short; does nothing where the C library cannot.
void giveBackFreedMemory();

} // namespace purrlot::HeapPolicy
