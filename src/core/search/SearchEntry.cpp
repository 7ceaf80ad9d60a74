/*
 * Builds the searchable entry of one session and answers queries against it. SearchEntry::make
 * cleans the given fields, then either shares the session's record or copies the texts into an Own
 * record, and from there derives the title and the folded haystack. Matching reads that haystack
 * alone, while snippet goes back to the prompts themselves for the text to quote. The texts are
 * read through accessors that depend on holdsOwn, so that flag and the session pointer have to
 * change together.
 */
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
        // A character outside the basic plane takes two UTF-16 units, so a pair is joined and
        // tested as one. An unpaired surrogate is tested by itself and counts as text.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!u_isUWhiteSpace(static_cast<UChar32>(scalar)))
            return false;
    }
    // Empty text gets here too, so it counts as blank.
    return true;
}

void dropIfBlank(MaybeText& text)
{
    if (text && isBlank(*text))
        text.reset();
}

// Git gives "HEAD" in place of a branch name when no branch is checked out. Only spaces and tabs
// around it are ignored: " HEAD\t" is detached, "head" and "HEAD~1" are not.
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

// Whether the record holds the texts given as they are, so that the entry can read them there.
bool holdsAsGiven(const HistoricSession& record, const SearchEntry::Given& e)
{
    // The given texts are already cleaned when compared. A record whose branch is "HEAD" therefore
    // differs from the absent branch given, and the entry gets a record of its own; sharing would
    // bring the dropped value back through branch(). The two names have no place in a
    // HistoricSession, so either one rules sharing out.
    return !e.ownName && !e.projectName &&
           e.realTitle == (record.titleIsReal ? record.session.title : MaybeText()) &&
           e.folder == record.folder && e.branch == record.session.branch &&
           e.firstPrompt == record.firstPrompt && e.lastPrompt == record.lastPrompt &&
           e.claudeAppID == record.claudeAppID && e.startedAt == record.startedAt &&
           e.entrypoint == record.entrypoint && e.transcript == record.transcript &&
           e.t3ThreadID == record.t3ThreadID;
}

} // namespace

SearchEntry SearchEntry::make(Given e)
{
    // All cleaning is done on the given fields before holdsAsGiven compares them and before
    // anything is derived from them.
    if (e.t3ThreadID && !SessionIDs::isUUID(*e.t3ThreadID))
        e.t3ThreadID.reset();
    for (MaybeText* text : {&e.ownName, &e.projectName, &e.realTitle, &e.folder, &e.firstPrompt,
                            &e.lastPrompt, &e.branch})
        dropIfBlank(*text);
    if (e.branch && isDetachedHead(*e.branch))
        e.branch.reset();
    if (e.claudeAppID && !SessionIDs::isHostID(*e.claudeAppID))
        e.claudeAppID.reset();

    // The id is taken here because the session may be moved out of the given fields just below.
    SearchEntry out{
        .lastActive = e.lastActive,
        .source = e.source,
        .isHidden = e.isHidden,
        .folderExists = e.folderExists,
        .showsStart = e.showsStart,
        .mark = e.mark,
        .isOnBoard = e.isOnBoard,
        .isRunning = e.isRunning,
        .isArchived = e.isArchived,
        .isScheduled = e.isScheduled,
        .id = e.session->key(),
    };
    if (holdsAsGiven(e.session.record(), e)) {
        out.session = std::move(e.session);
    } else {
        auto own = std::make_shared<Own>();
        // Only the session is copied from the old record, so titleIsReal keeps its default. That
        // does no harm, as realTitle() reads the Own field once holdsOwn is set.
        own->session = *e.session;
        own->folder = std::move(e.folder);
        own->firstPrompt = std::move(e.firstPrompt);
        own->lastPrompt = std::move(e.lastPrompt);
        own->claudeAppID = std::move(e.claudeAppID);
        own->startedAt = e.startedAt;
        own->entrypoint = std::move(e.entrypoint);
        own->transcript = std::move(e.transcript);
        own->t3ThreadID = std::move(e.t3ThreadID);
        own->ownName = std::move(e.ownName);
        own->projectName = std::move(e.projectName);
        own->realTitle = std::move(e.realTitle);
        own->branch = std::move(e.branch);
        // holdsOwn has to follow this assignment: own() casts the record to Own on the strength of
        // that flag alone.
        out.session = SharedSession(std::shared_ptr<const HistoricSession>(std::move(own)));
        out.holdsOwn = true;
    }

    // A folder that is not blank can still have a blank name, so the name is tested again after it
    // is cut out and cleaned.
    std::optional<QString> folderName = out.folderName();
    if (folderName && isBlank(*folderName))
        folderName.reset();

    // Refers into the record out.session now holds, so the session must not be replaced while this
    // is in use.
    const MaybeText& firstPrompt = out.firstPrompt();
    QString opening;
    bool openingIsPrompt = false;
    if (firstPrompt) {
        opening = ClaudeConversations::shortOpening(*firstPrompt);
        // A short prompt is its own opening: the title then shares its text.
        openingIsPrompt = opening == *firstPrompt;
    }
    const Session& session = *out.session;
    // The first text present wins: with a project name "Build" and a first prompt "fix tests", the
    // title is "Build". The names and the real title need no blank test, having been cleaned
    // above; session.title was not, so it is tested here.
    if (out.ownName())
        out.title = out.ownName();
    else if (out.realTitle())
        out.title = out.realTitle();
    else if (out.projectName())
        out.title = out.projectName();
    else if (openingIsPrompt && !opening.isEmpty())
        out.title = firstPrompt;
    // A title made here is held by the entry alone, one for each past session of a long
    // history, and read only for the few rows shown: packed, at a byte a character.
    else if (!opening.isEmpty()) // a prompt whose first line is only spaces gives no title
        out.title = MaybeText::packed(opening);
    else if (folderName)
        out.title = MaybeText::packed(*folderName);
    else if (session.title && !isBlank(*session.title))
        out.title = session.title;
    else
        out.title = session.id;

    // Indexed by each field's raw value, which has to stay below 8.
    std::array<std::optional<FoldedText>, 8> fields;
    auto slot = [&fields](SearchField field) -> std::optional<FoldedText>& {
        return fields[static_cast<std::size_t>(SearchFields::rawValue(field))];
    };
    slot(SearchField::ownName) = folded(out.ownName());
    slot(SearchField::projectName) = folded(out.projectName());
    // The real title is folded, not the display title, so a title taken from a prompt does not
    // count as a title match. snippet relies on this to tell matches found only in prompts.
    slot(SearchField::title) = folded(out.realTitle());
    slot(SearchField::folderName) =
        folderName ? std::optional<FoldedText>(FoldedText(*folderName)) : std::nullopt;
    slot(SearchField::folderPath) = folded(out.folder());
    slot(SearchField::branch) = folded(out.branch());
    slot(SearchField::firstPrompt) = folded(firstPrompt);
    slot(SearchField::lastPrompt) = folded(out.lastPrompt());
    out.haystack = SearchHaystack(fields, firstPrompt, out.lastPrompt());
    return out;
}

// Every call puts a new record in place, so use the latest reference and finish writing before the
// entry is copied, as copies share the record. The id, title and haystack are not derived again.
SearchEntry::Own& SearchEntry::edit()
{
    auto own = std::make_shared<Own>();
    static_cast<HistoricSession&>(*own) = session.record();
    // These accessors must run before session and holdsOwn change, since they read through both.
    own->ownName = ownName();
    own->projectName = projectName();
    own->realTitle = realTitle();
    own->branch = branch();
    Own& edited = *own;
    session = SharedSession(std::shared_ptr<const HistoricSession>(std::move(own)));
    holdsOwn = true;
    return edited;
}

bool SearchEntry::operator==(const SearchEntry& other) const
{
    if (lastActive != other.lastActive || source != other.source ||
        isHidden != other.isHidden || folderExists != other.folderExists ||
        showsStart != other.showsStart || mark != other.mark || isOnBoard != other.isOnBoard ||
        isRunning != other.isRunning || isArchived != other.isArchived ||
        isScheduled != other.isScheduled || !(haystack == other.haystack) || id != other.id ||
        title != other.title)
        return false;
    // The very record read the same way: the same texts.
    if (&session.record() == &other.session.record() && holdsOwn == other.holdsOwn)
        return true;
    // Comparing sessions leaves out the other texts, so each is compared in turn. holdsOwn is not:
    // a shared and a copied record with the same texts are equal.
    return *session == *other.session && ownName() == other.ownName() &&
           projectName() == other.projectName() && realTitle() == other.realTitle() &&
           folder() == other.folder() && branch() == other.branch() &&
           firstPrompt() == other.firstPrompt() && lastPrompt() == other.lastPrompt() &&
           claudeAppID() == other.claudeAppID() && startedAt() == other.startedAt() &&
           entrypoint() == other.entrypoint() && transcript() == other.transcript() &&
           t3ThreadID() == other.t3ThreadID();
}

std::optional<QString> SearchEntry::folderName() const
{
    const MaybeText& path = folder();
    if (!path)
        return std::nullopt;
    // The path stays whole for resuming; only the name that is shown and searched is cleaned.
    return DisplayText::clean(lastPathComponent(*path));
}

bool SearchEntry::matches(const SearchQuery& query) const
{
    // Terms may match in different fields, one in the branch and another in a prompt.
    for (const std::vector<std::uint8_t>& term : query.termBytes) {
        if (!haystack.anyHasPrefix(term))
            return false;
    }
    // A query without terms matches every entry.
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
    // terms and termBytes run in parallel. The first term that passes the tests below decides the
    // result.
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
        // Needs a title, which make sets.
        if (SearchMatcher::matchesDisplay(*title, query.terms[i]))
            continue;
        // A term found in both prompts is quoted from the one allCases lists first.
        const bool inFirst = matched.front() == SearchField::firstPrompt;
        const MaybeText& prompt = inFirst ? firstPrompt() : lastPrompt();
        if (!prompt)
            return std::nullopt;
        return SearchMatcher::snippet(*prompt, query.terms[i], 60);
    }
    return std::nullopt;
}

} // namespace purrlot
