#include "core/claudeapp/ClaudeConversations.h"

#include "core/base/LineText.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace purrlot::ClaudeConversations {

QString shortOpening(QStringView text)
{
    QStringView line;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            if (i > start) {
                line = text.mid(start, i - start);
                break;
            }
            start = i + 1;
        }
    }
    line = trimmedOfSpacesAndTabs(line);

    // Count user-perceived characters, so that an emoji or an accented letter written with a
    // combining mark is never cut in half.
    constexpr int limit = 60;
    if (line.size() <= limit)
        return line.toString();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(line.utf16()),
                                    static_cast<int32_t>(line.size()));
    if (U_FAILURE(status) || !it)
        return line.left(limit - 1).toString() + QStringLiteral("…");
    it->setText(source);
    int count = 0;
    int32_t cut = 0;
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) {
        ++count;
        if (count == limit - 1)
            cut = end;
        if (count > limit)
            return line.left(cut).toString() + QStringLiteral("…");
    }
    return line.toString();
}

} // namespace purrlot::ClaudeConversations
