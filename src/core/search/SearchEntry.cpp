#include "core/search/SearchEntry.h"

#include "core/base/DisplayText.h"
#include "core/base/PathText.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/search/SearchMatcher.h"
#include "core/search/SearchQuery.h"
#include "core/session/SessionIDs.h"

#include <unicode/uchar.h>

namespace purrlot {

namespace {

// Empty once white space and line breaks are trimmed from both ends.
bool isBlank(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!u_isUWhiteSpace(static_cast<UChar32>(scalar)))
            return false;
    }
    return true;
}

void dropIfBlank(MaybeText& text)
{
    if (text && isBlank(*text))
        text.reset();
}

bool isDetachedHead(QStringView branch)
{
    while (!branch.isEmpty() && (branch.front() == u' ' || branch.front() == u'\t'))
        branch = branch.mid(1);
    while (!branch.isEmpty() && (branch.back() == u' ' || branch.back() == u'\t'))
        branch.chop(1);
    return branch == u"HEAD";
}

std::optional<FoldedText> folded(const MaybeText& text)
{
    if (!text)
        return std::nullopt;
    return FoldedText(*text);
}

} // namespace

SearchEntry SearchEntry::make(SearchEntry e)
{
    e.id = e.session->key();
    if (e.t3ThreadID && !SessionIDs::isUUID(*e.t3ThreadID))
        e.t3ThreadID.reset();
    for (MaybeText* text : {&e.ownName, &e.projectName, &e.realTitle, &e.folder, &e.firstPrompt,
                            &e.lastPrompt, &e.branch})
        dropIfBlank(*text);
    if (e.branch && isDetachedHead(*e.branch))
        e.branch.reset();
    if (e.claudeAppID && !SessionIDs::isHostID(*e.claudeAppID))
        e.claudeAppID.reset();

    std::optional<QString> folderName = e.folderName();
    if (folderName && isBlank(*folderName))
        folderName.reset();

    QString opening;
    if (e.firstPrompt) {
        opening = ClaudeConversations::shortOpening(*e.firstPrompt);
        // A short prompt is its own opening: the title then shares its text.
        if (opening == *e.firstPrompt)
            opening = *e.firstPrompt;
    }
    if (e.ownName)
        e.title = *e.ownName;
    else if (e.realTitle)
        e.title = *e.realTitle;
    else if (e.projectName)
        e.title = *e.projectName;
    else if (!opening.isEmpty()) // a prompt whose first line is only spaces gives no title
        e.title = opening;
    else if (folderName)
        e.title = *folderName;
    else if (e.session->title && !isBlank(*e.session->title))
        e.title = *e.session->title;
    else
        e.title = e.session->id;

    std::array<std::optional<FoldedText>, 8> fields;
    auto slot = [&fields](SearchField field) -> std::optional<FoldedText>& {
        return fields[static_cast<std::size_t>(SearchFields::rawValue(field))];
    };
    slot(SearchField::ownName) = folded(e.ownName);
    slot(SearchField::projectName) = folded(e.projectName);
    slot(SearchField::title) = folded(e.realTitle);
    slot(SearchField::folderName) =
        folderName ? std::optional<FoldedText>(FoldedText(*folderName)) : std::nullopt;
    slot(SearchField::folderPath) = folded(e.folder);
    slot(SearchField::branch) = folded(e.branch);
    slot(SearchField::firstPrompt) = folded(e.firstPrompt);
    slot(SearchField::lastPrompt) = folded(e.lastPrompt);
    e.haystack = SearchHaystack(fields, e.firstPrompt, e.lastPrompt);
    return e;
}

std::optional<QString> SearchEntry::folderName() const
{
    if (!folder)
        return std::nullopt;
    // The path stays whole for resuming; only the name that is shown and searched is cleaned.
    return DisplayText::clean(lastPathComponent(*folder));
}

bool SearchEntry::matches(const SearchQuery& query) const
{
    for (const std::vector<std::uint8_t>& term : query.termBytes) {
        if (!haystack.anyHasPrefix(term))
            return false;
    }
    return true;
}

std::vector<SearchField> SearchEntry::fields(std::span<const std::uint8_t> term) const
{
    std::vector<SearchField> out;
    for (SearchField field : SearchFields::allCases) {
        if (haystack.hasPrefix(field, term))
            out.push_back(field);
    }
    return out;
}

std::optional<QString> SearchEntry::snippet(const SearchQuery& query) const
{
    for (qsizetype i = 0; i < query.terms.size(); ++i) {
        const std::vector<SearchField> matched =
            fields(query.termBytes[static_cast<std::size_t>(i)]);
        if (matched.empty())
            continue;
        bool onlyPrompts = true;
        for (SearchField field : matched)
            onlyPrompts = onlyPrompts && SearchFields::isPrompt(field);
        if (!onlyPrompts)
            continue;
        if (SearchMatcher::matchesDisplay(title, query.terms[i]))
            continue;
        const bool inFirst = matched.front() == SearchField::firstPrompt;
        const MaybeText& prompt = inFirst ? firstPrompt : lastPrompt;
        if (!prompt)
            return std::nullopt;
        return SearchMatcher::snippet(*prompt, query.terms[i], 60);
    }
    return std::nullopt;
}

} // namespace purrlot
