/*
 * Lends out one root-locale character iterator per thread, set to each call's text.
 */
#include "core/base/Graphemes.h"

#include <memory>

namespace purrlot {

icu::BreakIterator* graphemeBreaks(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Creation runs once per thread, so on later calls only the null test reveals its failure.
    if (U_FAILURE(status) || !iterator)
        return nullptr;
    iterator->setText(text);
    return iterator.get();
}

} // namespace purrlot
