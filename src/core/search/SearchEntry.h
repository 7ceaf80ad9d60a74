#pragma once

#include "core/base/Date.h"
#include "core/base/MaybePath.h"
#include "core/base/MaybeText.h"
#include "core/search/SearchField.h"
#include "core/search/SearchHaystack.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchSource.h"
#include "core/session/HistoricSession.h"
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

// An entry's record of its session: the session and what a source or a transcript says of it,
// held by a shared pointer to an immutable one. A past session's entry shares the summary the
// index holds, which over a long history is most of an entry, instead of keeping copies of its
// session and its texts. Reads as the session it holds; equal when the sessions are.
class SharedSession {
public:
    SharedSession() : m_record(empty()) {}
    // A record of the session alone, held alone.
    SharedSession(Session session)
        : m_record(std::make_shared<const HistoricSession>(
              HistoricSession{.session = std::move(session)}))
    {
    }
    // The very record given, shared with its other holders; never null.
    explicit SharedSession(std::shared_ptr<const HistoricSession> record)
        : m_record(std::move(record))
    {
    }

    const Session& operator*() const { return m_record->session; }
    const Session* operator->() const { return &m_record->session; }
    operator const Session&() const { return m_record->session; }
    const HistoricSession& record() const { return *m_record; }

    bool operator==(const SharedSession& other) const
    {
        return m_record == other.m_record || m_record->session == other.m_record->session;
    }

protected:
    // A record of its own to change: a copy of the one held, which stays as it was for its
    // other holders.
    HistoricSession& editRecord()
    {
        auto own = std::make_shared<HistoricSession>(*m_record);
        HistoricSession& edited = *own;
        m_record = std::move(own);
        return edited;
    }

private:
    static const std::shared_ptr<const HistoricSession>& empty()
    {
        static const std::shared_ptr<const HistoricSession> none =
            std::make_shared<const HistoricSession>();
        return none;
    }

    std::shared_ptr<const HistoricSession> m_record;
};

// The session `make` is given, which the one putting an entry together may change first.
class GivenSession : public SharedSession {
public:
    using SharedSession::SharedSession;
    GivenSession(SharedSession session) : SharedSession(std::move(session)) {}

    Session& edit() { return editRecord().session; }
};

// One current or past session that search can find and open, made by `make`. Immutable once
// made, except `showsStart`, which a search sets on its own copies; safe to copy and read on any
// thread.
struct SearchEntry {
    // What `make` is given: every field an entry reads, as the index fills it.
    struct Given {
        Date lastActive;
        SearchSource source = SearchSource::terminal;
        bool isHidden = false;
        bool folderExists = false;
        bool showsStart = false;
        SearchMark mark = SearchMark::quiet;
        bool isOnBoard = false;
        bool isRunning = false;
        bool isArchived = false;
        bool isScheduled = false;
        // The record the texts below are taken from where they are its own: the entry then
        // holds it rather than copies of them.
        GivenSession session;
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
    };

    // The texts an entry holds in a record of its own, where its session's record does not
    // hold them as they are: the session's record, and what it has no room for.
    struct Own : HistoricSession {
        MaybeText ownName;
        MaybeText projectName;
        MaybeText realTitle;
        MaybeText branch;
    };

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
    // The session's record is an Own, made for this entry (by `make` or `edit` only).
    bool holdsOwn : 1 = false;
    // The folded text of each SearchField; absent where the field has no text.
    SearchHaystack haystack;

    QString id; // provider id, ":" and session id
    // The record the texts below are read from.
    SharedSession session;
    // The display title, never empty (never none once made): the very text it is taken from
    // where that is held as a text already, a name, a title or the first prompt.
    MaybeText title;

    const MaybeText& ownName() const { return holdsOwn ? own().ownName : none(); }
    const MaybeText& projectName() const { return holdsOwn ? own().projectName : none(); }
    const MaybeText& realTitle() const
    {
        if (holdsOwn)
            return own().realTitle;
        const HistoricSession& record = session.record();
        return record.titleIsReal ? record.session.title : none();
    }
    const MaybeText& folder() const { return session.record().folder; }
    const MaybeText& branch() const
    {
        return holdsOwn ? own().branch : session.record().session.branch;
    }
    const MaybeText& firstPrompt() const { return session.record().firstPrompt; }
    const MaybeText& lastPrompt() const { return session.record().lastPrompt; }
    const MaybeText& claudeAppID() const { return session.record().claudeAppID; }
    Date startedAt() const { return session.record().startedAt; }
    const MaybeText& entrypoint() const { return session.record().entrypoint; }
    const MaybePath& transcript() const { return session.record().transcript; }
    const MaybeText& t3ThreadID() const { return session.record().t3ThreadID; }

    // The texts to change while the entry is put together by hand: a record of the entry's
    // own, a copy of what it read, which stays as it was for its other holders.
    Own& edit();

    bool operator==(const SearchEntry& other) const;

    // The entry for the fields the index fills (a designated initialiser): derives the id, the
    // title and the folded texts, and drops blank texts, a detached HEAD and ids that are not
    // of the expected form.
    static SearchEntry make(Given given);

    // The last component of the folder path; a trailing slash does not count.
    std::optional<QString> folderName() const;

    // True when every term of the query starts a word in some field. Filters play no part.
    bool matches(const SearchQuery& query) const;

    // The fields whose folded text the term (folded UTF-8) matches, in field order.
    std::vector<SearchField> fields(std::span<const std::uint8_t> term) const;

    // A quoted excerpt of a prompt for a term that matched only there and does not show in
    // the title; nothing otherwise.
    std::optional<QString> snippet(const SearchQuery& query) const;

private:
    const Own& own() const { return static_cast<const Own&>(session.record()); }
    static const MaybeText& none()
    {
        static const MaybeText nothing;
        return nothing;
    }
};

} // namespace purrlot
