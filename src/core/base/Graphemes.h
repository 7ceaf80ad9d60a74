#pragma once

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace purrlot {

// This thread's character break iterator, set to `text`; none when ICU has no break data.
// Making an iterator costs far more than segmenting a title with it, so one is made per thread
// and kept. `text` must outlive the use, and nothing else on the thread may set it meanwhile.
icu::BreakIterator* graphemeBreaks(const icu::UnicodeString& text);

} // namespace purrlot
