#include "core/base/DisplayText.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/V8Strings.h"

#include <algorithm>

namespace purrlot::ClaudeConversations {

namespace {

std::optional<Date> dateOf(const std::optional<QString>& text)
{
    return text ? parseTimestamp(*text) : std::nullopt;
}

// What the lenient parse holds of the record it is reading.
struct OpenRecord {
    std::optional<QString> uuid;
    std::optional<QString> name;
    std::optional<QString> artifactTypeID;
    std::optional<QString> workspaceSessionID;
    OptionalDate created;
    OptionalDate updated;
    OptionalDate settled;
    OptionalDate read;
    bool archived = false;
    bool hasLeaf = false;
};

constexpr qsizetype uuidLength = 36;

} // namespace

namespace {

// Where one-byte tokens end, in ascending order.
std::vector<std::uint32_t> oneByteEnds(const std::vector<V8Strings::Token>& tokens)
{
    std::vector<std::uint32_t> ends;
    for (const V8Strings::Token& token : tokens) {
        if (!token.twoByte)
            ends.push_back(token.end);
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

// Whether the bytes before `at` close an object ('{' and its property count) or open a dense
// array ('A' and its length) or the value (its version header): where V8 begins the next
// object of a list, or the first.
bool followsObjectEnd(QByteArrayView data, qsizetype at)
{
    // The number's last byte has no high bit; up to four before it have.
    qsizetype i = at - 1;
    if (i < 1 || (data[i] & 0x80))
        return false;
    for (int before = 0; before < 5 && --i >= 0; ++before) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b == '{' || b == 'A' || b == 0xFF)
            return true;
        if (!(b & 0x80))
            return false;
    }
    return false;
}

// Whether the token is the first key of an object in a list: V8 writes the object's tag right
// before it (before a two-byte string's padding), after the end of the object before it or the
// start of the list. Positions decide, as for keys and values: texts found inside other texts
// may reach over the tag, yet none of them can be the text before it. A one-byte text ending
// in those very bytes ("...Ado") can, and then the tag is that text's last letter.
bool opensObject(const V8Strings::Token& token, const std::vector<std::uint32_t>& oneByteEnds,
                 QByteArrayView data)
{
    qsizetype at = qsizetype(token.tagStart) - 1;
    while (at >= 0 && data[at] == '\0')
        --at;
    if (at < 0 || data[at] != 'o' || !followsObjectEnd(data, at))
        return false;
    return !std::binary_search(oneByteEnds.begin(), oneByteEnds.end(), std::uint32_t(at + 1));
}

} // namespace

std::vector<Conversation> parse(QByteArrayView data)
{
    const std::vector<V8Strings::Token> tokens = V8Strings::scan(data);
    const std::vector<std::uint32_t> ends = oneByteEnds(tokens);
    std::vector<Conversation> out;
    OpenRecord open;
    bool begun = false;
    // Every record is one object of one shape, so its first key opens each of them, whatever
    // order its keys come in. It is learnt from the object that holds the first uuid; until
    // then each object start begins afresh, since what came before it (a stray date ahead of
    // the list) belongs to another object.
    std::optional<QString> firstKey;
    std::optional<QString> objectKey;
    bool seenUUID = false;

    const auto close = [&] {
        if (open.uuid && open.uuid->size() == uuidLength && open.hasLeaf) {
            Conversation c;
            c.id = *open.uuid;
            c.name =
                open.name ? std::optional<QString>(DisplayText::clean(*open.name)) : std::nullopt;
            c.updatedAt = open.updated;
            c.settledAt = open.settled;
            c.readAt = open.read;
            c.isArchived = open.archived;
            c.artifactTypeID = open.artifactTypeID;
            c.workspaceSessionID = open.workspaceSessionID;
            out.push_back(std::move(c));
        }
        open = OpenRecord();
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const V8Strings::Token& token = tokens[i];
        const auto value = [&] { return V8Strings::value(token, tokens, i, data); };
        const auto fillText = [&](std::optional<QString>& field) {
            if (begun && !field)
                field = value();
        };
        const auto fillDate = [&](OptionalDate& field) {
            if (begun && !field)
                field = dateOf(value());
        };
        if ((firstKey || !seenUUID) && opensObject(token, ends, data)) {
            if (!firstKey) {
                open = OpenRecord();
                objectKey = token.text(data);
                begun = true;
            } else if (token.text(data) == *firstKey) {
                close();
            }
        }
        if (token.is(data, "created_at")) {
            if (open.created)
                close();
            open.created = dateOf(value());
            begun = true;
        } else if (token.is(data, "uuid")) {
            // Without objects to go by, a record is known by its uuid: what came before one (a
            // stray date ahead of the list, the rest of a record cut by a second date) belongs
            // to no record, and must not fill this one's gaps or cut it short.
            if (open.uuid)
                close();
            else if (!seenUUID && objectKey)
                firstKey = objectKey;
            else if (!firstKey)
                open = OpenRecord();
            seenUUID = true;
            open.uuid = value();
            begun = true;
        } else if (token.is(data, "current_leaf_message_uuid")) {
            if (begun)
                open.hasLeaf = true;
        } else if (token.is(data, "name")) {
            fillText(open.name);
        } else if (token.is(data, "updated_at")) {
            fillDate(open.updated);
        } else if (token.is(data, "last_settled_at")) {
            fillDate(open.settled);
        } else if (token.is(data, "last_read_at")) {
            fillDate(open.read);
        } else if (token.is(data, "started_as_artifact_type_id")) {
            fillText(open.artifactTypeID);
        } else if (token.is(data, "workspace_session_id")) {
            fillText(open.workspaceSessionID);
        } else if (token.is(data, "is_archived")) {
            if (begun)
                open.archived = token.end < std::uint64_t(data.size()) && data[token.end] == 'T';
        }
    }
    close();
    return out;
}

} // namespace purrlot::ClaudeConversations
