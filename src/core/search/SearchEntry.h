#pragma once

#include "core/base/Date.h"
#include "core/search/SearchField.h"
#include "core/search/SearchHaystack.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchSource.h"
#include "core/session/Session.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace purrlot {

struct SearchQuery;

// One current or past session that search can find and open, made by `make`. Immutable once
// made, except `showsStart`, which a search sets on its own copies; safe to copy and read on any
// thread.
struct SearchEntry {
    // What a search reads of every entry, first and together: one cache line.
    alignas(64) Date lastActive;
    SearchSource source = SearchSource::terminal;
    bool isHidden = false;
    // The folded text of each SearchField; absent where the field has no text.
    SearchHaystack haystack;

    QString id; // provider id, ":" and session id
    Session session;
    QString title; // the display title, never empty
    std::optional<QString> ownName;
    std::optional<QString> projectName;
    std::optional<QString> realTitle;
    std::optional<QString> folder;
    std::optional<QString> branch;
    std::optional<QString> firstPrompt;
    std::optional<QString> lastPrompt;
    SearchMark mark = SearchMark::quiet;
    bool isOnBoard = false;
    bool isRunning = false;
    bool isArchived = false;
    bool isScheduled = false;
    std::optional<QString> claudeAppID; // always begins with "local_"
    Date startedAt = session.startedAt; // the session's start when left out
    bool folderExists = false;
    std::optional<QString> entrypoint;
    std::optional<QString> transcript; // the transcript file's path
    std::optional<QString> t3ThreadID; // always a lower-case UUID
    bool showsStart = false;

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
