/*
 * Rebuilds session records from the flat run of string tokens in the app's database files, without
 * decoding the objects around them. read() takes each file's stored values, parses them one by one
 * through a memo keyed by the file's stamp, and lets newestPerID() settle repeats within and
 * across files. parse() keeps one record open at a time and assigns each known key's value to it
 * until the next session begins.
 */
#include "core/claudeapp/ClaudeCodeSessions.h"

#include "core/base/DisplayText.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/ParseMemo.h"
#include "core/claudeapp/V8Strings.h"

#include <QHash>
#include <QSet>
#include <atomic>

namespace purrlot::ClaudeCodeSessions {

namespace {

// Atomic, so that parses() can be called while another thread is reading.
std::atomic<int> parseCount{0};

// Built on first use and kept for the life of the process, which lets one read() reuse what an
// earlier one parsed.
ParseMemo<std::vector<RemoteSession>>& parsed()
{
    static ParseMemo<std::vector<RemoteSession>> memo;
    return memo;
}

// The record being rebuilt; a field once set keeps its first value.
struct OpenRecord {
    std::optional<QString> id;
    std::optional<QString> title;
    OptionalDate createdAt;
    OptionalDate updatedAt;
    std::optional<QString> bucket;
    std::optional<QString> workerStatus;
    std::optional<QString> connectionStatus;
    std::optional<QString> environmentKind;
    std::optional<QString> origin;
    std::optional<QString> branch;
    std::optional<bool> unread;
};

std::optional<QString> shown(std::optional<QString> text)
{
    if (text)
        *text = DisplayText::clean(*text);
    return text;
}

} // namespace

// An unset or unknown group matches none of the names and so counts as idle.
SessionStatus RemoteSession::status() const
{
    if (bucket == u"working")
        return SessionStatus::busy;
    if (bucket == u"awaiting" || bucket == u"blocked")
        return SessionStatus::waiting;
    return SessionStatus::idle;
}

std::vector<RemoteSession> read(const QString& root)
{
    const std::vector<ClaudeAppCache::Unpacked> files =
        ClaudeAppCache::allUnpackedStamped(marker, root);
    QSet<QString> stamps;
    for (const ClaudeAppCache::Unpacked& file : files)
        stamps.insert(file.stamp);
    // Lets go of results whose stamp no longer belongs to a current file, before new ones are
    // added.
    parsed().retain(stamps);
    std::vector<RemoteSession> all;
    for (const ClaudeAppCache::Unpacked& file : files) {
        const std::vector<RemoteSession> found = parsed().value(file.stamp, [&] {
            ++parseCount;
            // Each stored value by itself, so that no record runs on into the next value.
            std::vector<RemoteSession> sessions;
            for (const QByteArrayView value : file.each()) {
                const std::vector<RemoteSession> more = parse(value);
                sessions.insert(sessions.end(), more.begin(), more.end());
            }
            return sessions;
        });
        all.insert(all.end(), found.begin(), found.end());
    }
    return newestPerID(all);
}

std::vector<RemoteSession> parse(QByteArrayView data)
{
    const std::vector<V8Strings::Token> tokens = V8Strings::scan(data);
    std::vector<RemoteSession> out;
    OpenRecord open;
    bool isOpen = false;

    // Ends the open record. It is kept only if its id begins with "session_", but the state is
    // cleared either way, so nothing carries over into the next record.
    const auto close = [&] {
        if (isOpen && open.id && open.id->startsWith(u"session_")) {
            out.push_back({*open.id, shown(open.title), open.createdAt, open.updatedAt, open.bucket,
                           open.workerStatus, open.connectionStatus, open.environmentKind,
                           open.origin, shown(open.branch), open.unread.value_or(false)});
        }
        open = OpenRecord();
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const V8Strings::Token& token = tokens[i];
        // Looks up the value that belongs to the current token, and runs only for keys that need
        // it.
        const auto value = [&] { return V8Strings::value(token, tokens, i, data); };
        if (token.is(data, "type")) {
            // A "type" of "session" is the sole start of a record. Other types leave the open
            // record as it is, and keys met before the first start are skipped.
            if (value() == u"session") {
                close();
                isOpen = true;
            }
            continue;
        }
        if (!isOpen)
            continue;
        // A key without a readable value leaves the field unset, so a later occurrence can still
        // fill it.
        const auto fillText = [&](std::optional<QString>& field) {
            if (!field)
                field = value();
        };
        const auto fillDate = [&](OptionalDate& field) {
            if (field)
                return;
            if (const std::optional<QString> text = value())
                field = ClaudeConversations::parseTimestamp(*text);
        };
        // "revision" supplies the branch. "unread" has no string value: the single byte right
        // after the key decides, where 'T' means true and any other byte, or the end of the data,
        // means false.
        if (token.is(data, "id"))
            fillText(open.id);
        else if (token.is(data, "title"))
            fillText(open.title);
        else if (token.is(data, "status_bucket"))
            fillText(open.bucket);
        else if (token.is(data, "worker_status"))
            fillText(open.workerStatus);
        else if (token.is(data, "connection_status"))
            fillText(open.connectionStatus);
        else if (token.is(data, "environment_kind"))
            fillText(open.environmentKind);
        else if (token.is(data, "origin"))
            fillText(open.origin);
        else if (token.is(data, "revision"))
            fillText(open.branch);
        else if (token.is(data, "created_at"))
            fillDate(open.createdAt);
        else if (token.is(data, "updated_at"))
            fillDate(open.updatedAt);
        else if (token.is(data, "unread") && !open.unread)
            open.unread = token.end < std::uint64_t(data.size()) && data[token.end] == 'T';
    }
    // No further "type" follows the last record, so it is ended here.
    close();
    return out;
}

std::vector<RemoteSession> newestPerID(const std::vector<RemoteSession>& sessions)
{
    std::vector<RemoteSession> out;
    // Maps an id to its index in `out`; an index stays valid when the vector grows, which a
    // pointer would not.
    QHash<QString, std::size_t> at;
    for (const RemoteSession& s : sessions) {
        const auto found = at.constFind(s.id);
        if (found == at.constEnd()) {
            at.insert(s.id, out.size());
            out.push_back(s);
            continue;
        }
        RemoteSession& kept = out[*found];
        const Date past = Date::distantPast();
        // The whole record is replaced in its old place. With dates 10, 20 and 20 for one id, the
        // third record ends up where the first stood; a record without dates loses to a dated one.
        if (s.since().value_or(past) >= kept.since().value_or(past))
            kept = s;
    }
    return out;
}

int parses()
{
    return parseCount.load();
}

} // namespace purrlot::ClaudeCodeSessions
