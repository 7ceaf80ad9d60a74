/*
 * Cuts the typed text at white space, folds each piece and strips it down to where its first word
 * character begins. Each surviving term is stored as text and as UTF-8 in step, so an index means
 * the same term in terms and termBytes.
 */
#include "core/search/SearchQuery.h"

#include "core/search/SearchMatcher.h"

#include <unicode/uchar.h>

namespace purrlot {

namespace {

// A surrogate without its partner is returned as it is with length 1, so the loops here move
// forward on malformed text too.
char32_t scalarAt(QStringView text, qsizetype i, qsizetype* length)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    }
    *length = 1;
    return text[i].unicode();
}

} // namespace

SearchQuery::SearchQuery(QString text_, SearchSourceFilter source_, SearchTimeRange time_,
                         bool includeHidden_)
    : text(std::move(text_)), source(source_), time(time_), includeHidden(includeHidden_)
{
    // The pieces are views into the member text, which must stay unchanged until they are folded.
    std::vector<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = 1;
        const char32_t scalar = scalarAt(text, i, &n);
        if (u_isUWhiteSpace(static_cast<UChar32>(scalar))) {
            if (i > start)
                pieces.push_back(QStringView(text).mid(start, i - start));
            start = i + n;
        }
        i += n;
    }
    if (text.size() > start)
        pieces.push_back(QStringView(text).mid(start));

    for (const QStringView piece : pieces) {
        const QString folded = SearchMatcher::fold(piece);
        qsizetype first = 0;
        while (first < folded.size()) {
            qsizetype n = 1;
            if (SearchMatcher::isWordCharacter(scalarAt(folded, first, &n)))
                break;
            first += n;
        }
        // A piece without a word character, such as "--", gives no term.
        if (first == folded.size())
            continue;
        const QString term = folded.mid(first);
        const QByteArray bytes = term.toUtf8();
        terms.push_back(term);
        termBytes.emplace_back(bytes.begin(), bytes.end());
    }
}

} // namespace purrlot
