#include "core/base/DisplayText.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/V8Strings.h"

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

// Whether the token is the first key of an object: V8 writes the object's tag right before it
// (before a two-byte string's padding), and the byte is no part of the text before.
bool opensObject(const std::vector<V8Strings::Token>& tokens, std::size_t i, QByteArrayView data)
{
    const qsizetype floor = i > 0 ? qsizetype(tokens[i - 1].end) : 0;
    qsizetype at = qsizetype(tokens[i].tagStart) - 1;
    while (at >= floor && data[at] == '\0')
        --at;
    return at >= floor && data[at] == 'o';
}

} // namespace

std::vector<Conversation> parse(QByteArrayView data)
{
    const std::vector<V8Strings::Token> tokens = V8Strings::scan(data);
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
        if ((firstKey || !seenUUID) && opensObject(tokens, i, data)) {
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
