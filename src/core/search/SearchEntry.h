#pragma once

#include "core/base/Date.h"
#include "core/base/MaybePath.h"
#include "core/base/MaybeText.h"
#include "core/search/SearchField.h"
#include "core/search/SearchHaystack.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchSource.h"
#include "core/session/Session.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace purrlot {

struct SearchQuery;

// An entry's session, held by a shared pointer to an immutable one: a past session's entry
// shares the session its summary holds instead of keeping a copy of its own, which over a long
// history is most of an entry. Reads as the session it holds; equal when the sessions are.
class SharedSession {
public:
    SharedSession() : m_session(empty()) {}
    // A copy of the session, held alone.
    SharedSession(Session session) : m_session(std::make_shared<const Session>(std::move(session)))
    {
    }
    // The very session given, shared with its other holders; never null.
    explicit SharedSession(std::shared_ptr<const Session> session) : m_session(std::move(session))
    {
    }

    // A session of the entry's own to change, while the entry is being put together: a copy of
    // the one it held, which stays as it was for its other holders.
    Session& edit()
    {
        auto own = std::make_shared<Session>(*m_session);
        Session& edited = *own;
        m_session = std::move(own);
        return edited;
    }

    const Session& operator*() const { return *m_session; }
    const Session* operator->() const { return m_session.get(); }
    operator const Session&() const { return *m_session; }

    bool operator==(const SharedSession& other) const
    {
        return m_session == other.m_session || *m_session == *other.m_session;
    }

private:
    static const std::shared_ptr<const Session>& empty()
    {
        static const std::shared_ptr<const Session> none = std::make_shared<const Session>();
        return none;
    }

    std::shared_ptr<const Session> m_session;
};

// One current or past session that search can find and open, made by `make`. Immutable once
// made, except `showsStart`, which a search sets on its own copies; safe to copy and read on any
// thread.
struct SearchEntry {
    // What a search reads of every entry, first and together. Not aligned to a cache line: a
    // published list lays these out side by side for searching, and of a long history the
    // padding an alignment costs each entry (and its shared pointer's block) adds up.
    Date lastActive;
    SearchSource source = SearchSource::terminal;
    bool isHidden = false;
    // Not read by a search, but held beside the flags above, in room their alignment leaves,
    // rather than each taking eight bytes of its own further on.
    bool folderExists = false;
    bool showsStart = false;
    // Held here too, in the rest of that room, rather than in eight bytes of their own further
    // on: of a long history, the entry and the record it is kept in then fit a smaller block.
    SearchMark mark = SearchMark::quiet;
    bool isOnBoard : 1 = false;
    bool isRunning : 1 = false;
    bool isArchived : 1 = false;
    bool isScheduled : 1 = false;
    // The folded text of each SearchField; absent where the field has no text.
    SearchHaystack haystack;

    QString id; // provider id, ":" and session id
    SharedSession session;
    QString title; // the display title, never empty
    MaybeText ownName;
    MaybeText projectName;
    MaybeText realTitle;
    MaybeText folder;
    MaybeText branch;
    MaybeText firstPrompt;
    MaybeText lastPrompt;
    MaybeText claudeAppID;               // always begins with "local_"
    Date startedAt = session->startedAt; // the session's start when left out
    MaybeText entrypoint;
    MaybePath transcript; // the transcript file's path
    MaybeText t3ThreadID; // always a lower-case UUID

    bool operator==(const SearchEntry&) const = default;

    // The entry for the fields the index fills (a designated initialiser): derives the id, the
    // title and the folded texts, and drops blank texts, a detached HEAD and ids that are not
    // of the expected form.
    static SearchEntry make(SearchEntry given);

    // The last component of the folder path; a trailing slash does not count.
    std::optional<QString> folderName() const;

    // True when every term of the query starts a word in some field. Filters play no part.
    bool matches(const SearchQuery& query) const;

    // The fields whose folded text the term (folded UTF-8) matches, in field order.
    std::vector<SearchField> fields(std::span<const std::uint8_t> term) const;

    // A quoted excerpt of a prompt for a term that matched only there and does not show in
    // the title; nothing otherwise.
    std::optional<QString> snippet(const SearchQuery& query) const;
};

} // namespace purrlot
