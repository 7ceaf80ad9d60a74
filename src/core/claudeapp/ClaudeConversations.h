#pragma once

#include "core/base/Date.h"
#include "core/claudeapp/V8Value.h"
#include "core/session/Session.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

// The Claude desktop app's chats and Claude Design conversations, read from the newest files
// of its IndexedDB: conversation records, the cached conversation list and the transcripts
// that tell how recently a conversation moved. Reads only; nothing here fails.
namespace purrlot::ClaudeConversations {

// A file that holds conversation records or the conversation list.
inline const QString marker = QStringLiteral("conversations_v");
// A file that holds one conversation's transcript.
inline const QString transcriptMarker = QStringLiteral("hub_transcript");
// The artifact type of conversations started as Claude Design.
inline const QString designArtifactType = QStringLiteral("bcd2878f-a88d-4094-a616-8e39d8a5fd8a");

// One chat or Claude Design conversation as the app stores it. A changed conversation is a
// new value.
struct Conversation {
    QString id;
    std::optional<QString> name;
    OptionalDate updatedAt;
    // The app's last settled moment; an update more than 1 s later is a turn in progress.
    OptionalDate settledAt;
    OptionalDate readAt;
    // The latest moment its transcript shows.
    OptionalDate activityAt;
    bool isArchived = false;
    std::optional<QString> artifactTypeID;
    // The Cowork task the conversation belongs to.
    std::optional<QString> workspaceSessionID;
    // The Claude Code or Cowork session that hosts it in the app.
    std::optional<QString> sessionID;
    std::optional<QString> liveStatus; // carried, not interpreted
    bool needsInput = false;
    std::optional<QString> needsInputKind;
    // Known only from the app's conversation list, not from its own record.
    bool isNew = false;

    bool operator==(const Conversation&) const = default;

    SessionStatus status(Date now) const;
    // The latest of the settled, updated and activity moments.
    OptionalDate since() const;
    bool isDesign() const { return artifactTypeID == designArtifactType; }
    // This conversation with its gaps filled from `other`.
    Conversation filling(const Conversation& other) const;
};

// What a conversation's transcript adds.
struct Transcript {
    Date newest;
    std::optional<QString> opening; // the short first line of the first human message
    std::optional<QString> work;    // the Cowork session it is proxied to
    bool operator==(const Transcript&) const = default;
};

using Objects = std::vector<const V8Value::Object*>;
using Transcripts = QHash<QString, Transcript>;

// One conversation per id; of two readings the one active later is the base and the other
// fills its gaps. First-seen order.
std::vector<Conversation> newestPerID(const std::vector<Conversation>& conversations);

// An ISO 8601 time of the app ("2025-03-01T12:34:56.789Z", the fraction optional).
OptionalDate parseTimestamp(QStringView text);

// The first non-empty line of a prompt, trimmed of tabs and every Unicode space, cut to 59
// characters and "…" when it is longer than 60: a short title for a session named by nothing
// else.
QString shortOpening(QStringView text);

// Every conversation of the app's IndexedDB folder, one per id.
std::vector<Conversation> read(const QString& root);

// The conversation id and transcript of a transcript document's objects.
std::optional<std::pair<QString, Transcript>> transcript(const Objects& objects);
// The transcripts a list file caches, by conversation id.
Transcripts transcriptActivity(const Objects& objects);
// A list file's conversations, one per id, its own cached transcripts merged with
// `transcripts`: from the one value `data`, or from every value of a file that holds several.
std::vector<Conversation> conversations(const QByteArray& data, const Transcripts& transcripts);
std::vector<Conversation> conversations(const std::vector<QByteArrayView>& values,
                                        const Transcripts& transcripts);
// The conversation of a stored conversation record.
std::optional<Conversation> conversation(const V8Value::Object& object,
                                         const Transcripts& transcripts);
// The entries of the app's cached conversation list.
Objects listEntries(const Objects& objects);
// The characters after the last "uuid":" up to the next quotation mark.
std::optional<QString> lastUUID(QStringView text);

// The conversations of a list file that cannot be decoded, from its string values alone, in
// the order their records end; ids may repeat.
std::vector<Conversation> parse(QByteArrayView data);

// How many list files were worked out so far (not served from memory); for tests and tools.
int listParses();

} // namespace purrlot::ClaudeConversations
