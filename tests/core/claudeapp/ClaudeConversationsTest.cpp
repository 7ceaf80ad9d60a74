/*
 * Feeds hand-built V8 data to the conversation reader and checks what comes back, from single
 * rules such as status and merging up to whole app folders on disk. Most tests build a V8 value
 * tree, serialise it and compare the returned conversations with expected ones, with dates given
 * as offsets in seconds from one fixed noon. Two ways of reading are covered: the structured one,
 * which needs data that decodes, and the lenient one, which picks known keys out of the raw bytes.
 * The later tests write files or a LevelDB folder into a temporary home and read from its root,
 * where results are remembered between calls, so the order of writes and reads matters there.
 */
#include "core/claudeapp/ClaudeConversations.h"

#include "core/claudeapp/ClaudeCodeSessions.h"
#include "core/claudeapp/V8Reader.h"
#include "core/claudeapp/V8Strings.h"
#include "support/Bytes.h"
#include "support/ClaudeAppFiles.h"
#include "support/IsoDate.h"
#include "support/LevelDBFolder.h"
#include "support/TempHome.h"
#include "support/V8Bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace purrlot;
using ClaudeConversations::Conversation;
using ClaudeConversations::Transcript;
using test::iso;
using test::v8;
using test::v8Array;
using test::v8Object;

namespace {

// The base of nearly all dates here. It is parsed and dereferenced while globals are initialised,
// so if this text stopped parsing, the tests that use it would have no valid date to work from.
const Date noon = *ClaudeConversations::parseTimestamp(u"2025-03-01T12:00:00Z");

// Dates in the fixtures are stored as ISO text, so each one also passes through the reader's
// timestamp parsing.
V8Value at(Date date)
{
    return V8Value::string(iso(date));
}

// These ids are exactly 36 characters long. The lenient parse takes no other length, so a shorter
// or longer id here would make its records vanish.
const QString uuidA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString uuidB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const QString uuidC = QStringLiteral("cccccccc-0000-4000-8000-000000000003");

// The conversations of a value tree, read as a list file.
std::vector<Conversation> listOf(const V8Value& value,
                                 const ClaudeConversations::Transcripts& transcripts = {})
{
    // The value is serialised first, so the test covers decoding as well as the reading of the
    // tree.
    return ClaudeConversations::conversations(test::v8Document(value), transcripts);
}

// The result points into the given vector, so it is valid only while that vector lives and is not
// changed. Callers assert on the pointer before they use it, as an absent id gives null.
const Conversation* byID(const std::vector<Conversation>& all, const QString& id)
{
    for (const Conversation& c : all) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// A V8 one-byte string, as the lenient scanner finds it.
QByteArray str(const QByteArray& text)
{
    // The tag is followed by the length in a single byte. V8 writes lengths as varints, so this
    // holds only for texts shorter than 128 bytes; a longer one would need a second length byte.
    return test::bytes({'"', int(text.size())}) + text;
}

} // namespace

// Checks the status rule at its edges. A request for input wins over all dates. With a settle
// date, the update must come more than 1 s after it to mean a turn in progress; without one, a new
// conversation goes by its update alone. In both cases an update 1800 s old no longer counts as
// busy.
TEST(ClaudeConversations, Status)
{
    // One case each: the fields to set, the moment at which to ask, and the status expected. An
    // empty date stands for a field the app did not write.
    struct Row {
        const char* name;
        bool needsInput;
        bool isNew;
        OptionalDate settled;
        OptionalDate updated;
        // Seconds from noon to the moment of asking, not the age of the update. In the row grown
        // old the update is at noon + 2 and the question at noon + 1802, which makes the age
        // exactly 1800 s and the answer idle.
        double nowAfterNoon;
        SessionStatus status;
    } rows[] = {
        {"needs input, whatever the dates", true, false, noon, noon + 5, 10,
         SessionStatus::waiting},
        {"new, unsettled, updated 10 min ago", false, true, {}, noon, 600, SessionStatus::busy},
        {"new, unsettled, updated 30 min ago", false, true, {}, noon, 1800, SessionStatus::idle},
        {"new without any date", false, true, {}, {}, 0, SessionStatus::idle},
        {"update half a second after the settle", false, false, noon, noon + 0.5, 60,
         SessionStatus::idle},
        {"update exactly 1 s after the settle", false, false, noon, noon + 1, 60,
         SessionStatus::idle},
        {"update 2 s after the settle", false, false, noon, noon + 2, 60, SessionStatus::busy},
        {"turn in progress grown old", false, false, noon, noon + 2, 1802, SessionStatus::idle},
        {"new with a settle follows the settle rule", false, true, noon, noon + 0.5, 60,
         SessionStatus::idle},
        {"settled, no update", false, false, noon, {}, 60, SessionStatus::idle},
    };
    for (const Row& row : rows) {
        // A fresh value for each row, so that no date or flag of one row carries over into the
        // next.
        Conversation c;
        c.needsInput = row.needsInput;
        c.isNew = row.isNew;
        c.settledAt = row.settled;
        c.updatedAt = row.updated;
        // The current time is passed in, so the result does not depend on the clock of the
        // machine.
        EXPECT_EQ(c.status(noon + row.nowAfterNoon), row.status) << row.name;
    }
}

TEST(ClaudeConversations, SinceDesignAndFilling)
{
    Conversation c;
    // Without any date there is no moment to report, rather than some zero date.
    EXPECT_EQ(c.since(), std::nullopt);
    c.activityAt = noon;
    EXPECT_EQ(c.since(), noon);
    c.settledAt = noon + 5;
    c.updatedAt = noon + 3;
    // The latest of the dates counts, not the first one set: of noon, noon + 5 and noon + 3 it is
    // the settle at noon + 5.
    EXPECT_EQ(c.since(), noon + 5);

    EXPECT_FALSE(c.isDesign());
    c.artifactTypeID = QStringLiteral("other");
    EXPECT_FALSE(c.isDesign());
    c.artifactTypeID = ClaudeConversations::designArtifactType;
    EXPECT_TRUE(c.isDesign());

    // The base has an activity date and a new flag of its own, while the other has different
    // values for nearly everything. This shows which fields are filled, which are combined and
    // which stay with the base.
    Conversation base{.id = QStringLiteral("x"), .activityAt = noon, .isNew = true};
    Conversation other{.id = QStringLiteral("y"),
                       .name = QStringLiteral("Named"),
                       .readAt = noon,
                       .activityAt = noon + 9,
                       .isArchived = true,
                       .sessionID = QStringLiteral("session_1"),
                       .needsInput = true,
                       .isNew = true};
    // Filling returns a new value and leaves the base as it was; the base is used again further
    // down.
    const Conversation filled = base.filling(other);
    EXPECT_EQ(filled.id, QStringLiteral("x"));
    EXPECT_EQ(filled.name, QStringLiteral("Named"));
    EXPECT_EQ(filled.readAt, noon);
    // Activity is not just filled when missing: the later of the two dates wins, here noon + 9
    // over the base's own noon.
    EXPECT_EQ(filled.activityAt, noon + 9);
    EXPECT_EQ(filled.sessionID, QStringLiteral("session_1"));
    // Flags have no missing state, so a false in the base is an answer and not a gap. Archived and
    // needing input therefore stay as the base has them, although the other has both set.
    EXPECT_FALSE(filled.isArchived);
    EXPECT_FALSE(filled.needsInput);
    EXPECT_TRUE(filled.isNew);
    other.isNew = false;
    // The new flag survives only if both sides have it, so one source that knows better is enough
    // to clear it.
    EXPECT_FALSE(base.filling(other).isNew);
    // The later of two missing dates is still missing.
    EXPECT_EQ(Conversation{}.filling(Conversation{}).activityAt, std::nullopt);
}

// Covers the choice among several values with one id: the newest becomes the base, and the others
// fill its gaps.
TEST(ClaudeConversations, NewestPerID)
{
    const Conversation first{
        .id = QStringLiteral("a"), .name = QStringLiteral("first"), .settledAt = noon};
    const Conversation second{.id = QStringLiteral("a"),
                              .name = QStringLiteral("second"),
                              .settledAt = noon,
                              .liveStatus = QStringLiteral("live")};
    // A tie keeps the first as the base; only its gaps are filled.
    auto out = ClaudeConversations::newestPerID({first, second});
    // Asserted, not merely expected, because the lines below index into the vector.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, QStringLiteral("first"));
    EXPECT_EQ(out[0].liveStatus, QStringLiteral("live"));

    // Without a moment a value loses to any later one.
    const Conversation undated{
        .id = QStringLiteral("b"), .name = QStringLiteral("undated"), .readAt = noon};
    // Has a moment but no name, while the undated one has a name but no moment. The result must
    // hold parts of both.
    const Conversation dated{.id = QStringLiteral("b"), .updatedAt = noon};
    out = ClaudeConversations::newestPerID({undated, dated, first});
    ASSERT_EQ(out.size(), 2u);
    // The dated value is the base although it came second; its missing name and read date then
    // come from the undated one. The result for this id stands first because the id came first in
    // the input.
    EXPECT_EQ(out[0].updatedAt, noon);
    EXPECT_EQ(out[0].name, QStringLiteral("undated"));
    EXPECT_EQ(out[0].readAt, noon);

    // A file whose list does not name a conversation knows it only from its transcript; the
    // list's record of the same moment from another file wins in either order.
    const Conversation listed{.id = QStringLiteral("c"),
                              .name = QStringLiteral("Landing page design"),
                              .updatedAt = noon - 60,
                              .activityAt = noon,
                              .artifactTypeID = ClaudeConversations::designArtifactType};
    // Its moment is noon, the same as that of the listed one, whose activity at noon is later than
    // its update at noon - 60. The dates therefore cannot decide between the two; what sets them
    // apart is that this one has neither an update nor a settle date.
    const Conversation fromTranscript{.id = QStringLiteral("c"),
                                      .name = QStringLiteral("Make the hero bigger"),
                                      .readAt = noon,
                                      .activityAt = noon};
    // Both orders are needed: with the listed value first, the plain rule that a tie keeps the
    // first would already give the right name. Only the reversed order shows that the list's
    // record is preferred.
    for (const auto& order :
         {std::vector{listed, fromTranscript}, std::vector{fromTranscript, listed}}) {
        out = ClaudeConversations::newestPerID(order);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].name, QStringLiteral("Landing page design"));
        // The type comes from the listed value, so it must survive whichever of the two was seen
        // first.
        EXPECT_TRUE(out[0].isDesign());
    }
}

// Accepts ISO times with or without a fraction, and gives no date for text it cannot read.
TEST(ClaudeConversations, ParseTimestamp)
{
    const OptionalDate fraction = ClaudeConversations::parseTimestamp(u"2025-03-01T12:34:56.789Z");
    const OptionalDate whole = ClaudeConversations::parseTimestamp(u"2025-03-01T12:34:56Z");
    ASSERT_TRUE(fraction && whole);
    // Compared with a tolerance, as dates are floating-point seconds and 0.789 has no exact binary
    // form.
    EXPECT_NEAR(*fraction - *whole, 0.789, 1e-6);
    EXPECT_EQ(ClaudeConversations::parseTimestamp(u"yesterday"), std::nullopt);
    EXPECT_EQ(ClaudeConversations::parseTimestamp(u""), std::nullopt);
    // A time without a zone is refused instead of being taken as local time or UTC, either of
    // which would be a guess.
    EXPECT_EQ(ClaudeConversations::parseTimestamp(u"2025-03-01T12:34:56"), std::nullopt);
}

// The opening is the first line that is not empty, with the space around it removed, and is cut
// when it is longer than 60 characters.
TEST(ClaudeConversations, ShortOpening)
{
    // The two lengths on either side of the limit. Sixty characters stay as they are; sixty-one
    // become 59 and an ellipsis, so that the result is again 60 long.
    const QString sixty(60, u'a');
    const QString sixtyOne(61, u'b');
    // A text and the opening expected of it. The rows go through line breaks other than the
    // newline, space outside ASCII, and characters made of several code units.
    struct Row {
        QString text;
        QString opening;
    } rows[] = {
        {QStringLiteral("Fix the parser"), QStringLiteral("Fix the parser")},
        {QStringLiteral("Hello\nworld"), QStringLiteral("Hello")},
        {QStringLiteral("\n\n  Hi there  "), QStringLiteral("Hi there")},
        {QStringLiteral("\r\n\n \tFirst line \t\r\nsecond"), QStringLiteral("First line")},
        {QStringLiteral("one\u2028two"), QStringLiteral("one")},
        {QStringLiteral("one\u0085two"), QStringLiteral("one")},
        {QStringLiteral("one\u000Btwo"), QStringLiteral("one")},
        // Every space separator comes off, not only the ASCII space.
        {QStringLiteral("\u3000\u00A0Plan the trip\u202F\u2003\t"),
         QStringLiteral("Plan the trip")},
        {QStringLiteral("\u00A0\u3000\nsecond"), QString()},
        {QStringLiteral("   \nsecond"), QString()}, // the first line is not empty, only blank
        {QString(), QString()},
        {sixty, sixty},
        {sixtyOne, QString(59, u'b') + QStringLiteral("…")},
        // Counted in characters: 61 emoji are cut to 59 whole ones.
        {QString::fromUtf8("😀").repeated(61),
         QString::fromUtf8("😀").repeated(59) + QStringLiteral("…")},
        {QString::fromUtf8("😀").repeated(60), QString::fromUtf8("😀").repeated(60)},
        // A letter and its combining accent are one character.
        {QStringLiteral("e\u0301").repeated(61),
         QStringLiteral("e\u0301").repeated(59) + QStringLiteral("…")},
        {QStringLiteral("e\u0301").repeated(60), QStringLiteral("e\u0301").repeated(60)},
    };
    // The text is printed with a failure because the rows have no names; many of them differ only
    // in characters that are hard to see.
    for (const Row& row : rows)
        EXPECT_EQ(ClaudeConversations::shortOpening(row.text), row.opening)
            << row.text.toStdString();
}

// Checks what is taken from a transcript: the conversation's id with its newest date, its opening
// and its session id.
TEST(ClaudeConversations, TranscriptDocument)
{
    const auto read = [](const V8Value& value) {
        // The transcript is looked for among all objects of the tree as one flat list, so the
        // messages are found wherever they are nested.
        return ClaudeConversations::transcript(value.allObjects());
    };
    // The candidates for the newest date are noon from the conversation, noon + 50 from the
    // assistant and noon + 10 from the human. The messages are deliberately out of date order, so
    // taking the last date instead of the latest would fail.
    const V8Value full = v8Object({
        {"conversationUuid", v8(uuidA)},
        {"proxiedCoworkSessionId", v8("cse_1")},
        {"conversationUpdatedAt", at(noon)},
        {"messages",
         v8Array({
             v8Object({{"sender", v8("assistant")}, {"created_at", at(noon + 50)}}),
             // A human message without text leaves the opening to the next one.
             v8Object({{"sender", v8("human")},
                       {"created_at", at(noon + 10)},
                       {"content", v8Array({v8Object({{"type", v8("image")}})})}}),
             v8Object({{"sender", v8("human")},
                       {"content", v8Array({v8("loose"), v8Object({{"text", v8("Plan\nthe trip")}}),
                                            v8Object({{"text", v8("later part")}})})},
                       {"text", v8("own text")}}),
             v8Object({{"sender", v8("human")}, {"text", v8("too late")}}),
             // Dates on objects without a sender do not count.
             v8Object({{"created_at", at(noon + 500)}}),
         })},
    });
    const auto found = read(full);
    // The result is optional and is dereferenced below, so the test must stop here if nothing was
    // found.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, uuidA);
    // The opening is the first line of the first text in the second human message. The loose
    // string in its content is passed over, as it is not an object with a text, and the content
    // goes before the message's own text. The date at noon + 500 is left out because its object
    // has no sender.
    EXPECT_EQ(found->second,
              (Transcript{noon + 50, QStringLiteral("Plan"), QStringLiteral("cse_1")}));

    // Only assistant dates still give a newest; the opening falls back to the message's text.
    const auto ownText = read(v8Object({
        {"conversationUuid", v8(uuidA)},
        {"messages", v8Array({v8Object({{"sender", v8("assistant")}, {"created_at", at(noon)}}),
                              v8Object({{"sender", v8("human")}, {"text", v8("  Own  ")}})})},
    }));
    ASSERT_TRUE(ownText);
    // With no content to look in, the message's own text is used, and it is trimmed like any other
    // opening. The absent session id stays absent.
    EXPECT_EQ(ownText->second, (Transcript{noon, QStringLiteral("Own"), std::nullopt}));

    // A uuid alone is not enough: there is no date to say when the conversation moved.
    EXPECT_FALSE(read(v8Object({{"conversationUuid", v8(uuidA)}, {"sender", v8("human")}})));
    // The reverse case: a date with no uuid cannot be tied to a conversation.
    EXPECT_FALSE(read(v8Object({{"conversationUpdatedAt", at(noon)}})));
}

// The cached transcript queries carry the conversation's id inside the text of their query hash,
// and this is how it is taken out.
TEST(ClaudeConversations, LastUUID)
{
    // Two ids stand in the hash and the last one counts, so a uuid in an earlier part of the key
    // does not mislead the reader.
    EXPECT_EQ(ClaudeConversations::lastUUID(
                  u"[\"hub_transcript\",{\"uuid\":\"one\"},{\"uuid\":\"two\"}]"),
              QStringLiteral("two"));
    EXPECT_EQ(ClaudeConversations::lastUUID(u"{\"uuid\":\"\"}"), QString());
    // Without its closing quote the value may be incomplete, so it counts as not found instead of
    // giving a partial id.
    EXPECT_EQ(ClaudeConversations::lastUUID(u"{\"uuid\":\"open"), std::nullopt);
    EXPECT_EQ(ClaudeConversations::lastUUID(u"no id"), std::nullopt);
}

// Joins all sources in one file: full records, entries of the cached conversation list, and cached
// transcripts, together with transcripts already read from other files. Each of the three
// conversations expected at the end gets its data by a different route.
TEST(ClaudeConversations, ListFileRecordsEntriesAndCachedTranscripts)
{
    // Conversation A has a full record and an entry, B an entry and a transcript, and C a
    // transcript alone. Around them stand objects that must be ignored.
    const V8Value list = v8Object({
        {"store", v8("conversations_v2")},
        {"records",
         v8Array({
             v8Object({{"uuid", v8(uuidA)},
                       {"current_leaf_message_uuid", V8Value::null()},
                       {"name", v8("Record name")},
                       {"updated_at", at(noon + 2)},
                       {"last_settled_at", at(noon)},
                       {"last_read_at", at(noon - 10)},
                       {"is_archived", v8(false)},
                       {"settings", v8Object({{"started_as_artifact_type_id",
                                               v8(ClaudeConversations::designArtifactType)}})},
                       {"session_id", v8("session_9")},
                       {"live_status", v8("running")},
                       {"needs_input", v8(true)},
                       {"needs_input_kind", v8("permission")}}),
             // No leaf key: not a record.
             v8Object({{"uuid", v8("not-a-record")}, {"name", v8("x")}}),
         })},
        {"queries",
         v8Array({
             v8Object(
                 {{"queryHash", v8("[\"chat_conversation_list\",{}]")},
                  {"state",
                   v8Object(
                       {{"data",
                         v8Object({{"pages",
                                    v8Array({v8Array({
                                        // The record's uuid again: passed over.
                                        v8Object({{"uuid", v8(uuidA)}, {"name", v8("Entry name")}}),
                                        v8Object({{"uuid", v8(uuidB)},
                                                  {"name", v8("")},
                                                  {"created_at", at(noon - 100)},
                                                  {"is_archived", v8(true)}}),
                                        v8Object({{"uuid", v8("no-name")}, {"name", v8("")}}),
                                        v8Object({{"name", v8("no uuid")}}),
                                    })})}})}})}}),
             v8Object({{"queryHash",
                        v8(QStringLiteral("[\"hub_transcript\",{\"uuid\":\"%1\"}]").arg(uuidB))},
                       {"state",
                        v8Object({{"data", v8Object({
                                               {"proxiedCoworkSessionId", v8("cse_b")},
                                               {"messages",
                                                v8Array({v8Object(
                                                    {{"sender", v8("human")},
                                                     {"created_at", at(noon - 50)},
                                                     {"text", v8("no content")},
                                                     {"content",
                                                      v8Array({v8Object(
                                                          {{"text", v8("From the cache")}})})}})})},
                                           })}})}}),
             v8Object(
                 {{"queryHash",
                   v8(QStringLiteral("[\"hub_transcript\",{\"uuid\":\"%1\"}]").arg(uuidC))},
                  {"state",
                   v8Object(
                       {{"data",
                         v8Object({{"messages",
                                    v8Array({v8Object(
                                        {{"sender", v8("human")},
                                         {"created_at", at(noon - 20)},
                                         {"content",
                                          v8Array({v8Object(
                                              {{"text", v8("Only a transcript")}})})}})})}})}})}}),
         })},
    });
    // A transcript file's newer reading of C wins over the cache; an older one of B does not.
    const ClaudeConversations::Transcripts files = {
        {uuidC, Transcript{noon + 70, QStringLiteral("From a file"), QStringLiteral("cse_c")}},
        {uuidB, Transcript{noon - 60, QStringLiteral("Older"), std::nullopt}},
    };
    const std::vector<Conversation> all = listOf(list, files);
    // Only A, B and C remain. The object without a leaf key, the entry called no-name, for which
    // there is no transcript either, and the entry without a uuid all drop out.
    ASSERT_EQ(all.size(), 3u);

    const Conversation* a = byID(all, uuidA);
    ASSERT_TRUE(a);
    // The comparison covers the whole value, so fields not named here must have their defaults. In
    // particular the entry with the same uuid must not have changed the name or made the
    // conversation new.
    EXPECT_EQ(*a, (Conversation{.id = uuidA,
                                .name = QStringLiteral("Record name"),
                                .updatedAt = noon + 2,
                                .settledAt = noon,
                                .readAt = noon - 10,
                                .artifactTypeID = ClaudeConversations::designArtifactType,
                                .sessionID = QStringLiteral("session_9"),
                                .liveStatus = QStringLiteral("running"),
                                .needsInput = true,
                                .needsInputKind = QStringLiteral("permission")}));
    // By its dates alone it would be busy, as the update came 2 s after the settle and is 1 s old.
    // The request for input goes first.
    EXPECT_EQ(a->status(noon + 3), SessionStatus::waiting);

    const Conversation* b = byID(all, uuidB);
    ASSERT_TRUE(b);
    // The entry has only a creation date, which serves as both update and read date, and with no
    // settle the conversation is new. The name is the opening of the cached transcript: its noon -
    // 50 is later than the file's noon - 60, so the file's reading is not used. The content text
    // is again taken before the message's own.
    EXPECT_EQ(*b, (Conversation{.id = uuidB,
                                .name = QStringLiteral("From the cache"),
                                .updatedAt = noon - 100,
                                .readAt = noon - 100,
                                .activityAt = noon - 50,
                                .isArchived = true,
                                .workspaceSessionID = QStringLiteral("cse_b"),
                                .isNew = true}));

    const Conversation* c = byID(all, uuidC);
    ASSERT_TRUE(c);
    // The file's noon + 70 beats the cache's noon - 20, and its opening and session id come along
    // with it. The read date equals the activity, and there is no update date because no list
    // entry gave one.
    EXPECT_EQ(*c, (Conversation{.id = uuidC,
                                .name = QStringLiteral("From a file"),
                                .readAt = noon + 70,
                                .activityAt = noon + 70,
                                .workspaceSessionID = QStringLiteral("cse_c")}));
    // Activity one second ago does not make it busy: without an update date, and not being new, it
    // has nothing that speaks of a running turn.
    EXPECT_EQ(c->status(noon + 71), SessionStatus::idle);
}

// The structured reading comes first. The lenient one takes over in two cases: the data decodes
// but holds no conversation, or it does not decode at all.
TEST(ClaudeConversations, ListFileThatYieldsNothingIsReadLeniently)
{
    // A decoded value with nothing the structured reading knows...
    const QByteArray keys = str("uuid") + str(uuidA.toLatin1()) + str("current_leaf_message_uuid") +
                            test::bytes({'0'}) + str("name") + str("Lenient");
    const V8Value nothing = v8Object({{"blob", v8(QString::fromLatin1(keys))}});
    // ...still has string values for the lenient parse (here inside one long string).
    const std::vector<Conversation> fromValue =
        ClaudeConversations::conversations(test::v8Document(nothing), {});
    // The keys and values sit as raw bytes inside a single string, where the structured reading
    // sees just one property with a long text. Finding the record shows that the fallback also
    // runs after a successful decode.
    ASSERT_EQ(fromValue.size(), 1u);
    EXPECT_EQ(fromValue[0].name, QStringLiteral("Lenient"));

    // A value cut off in the middle does not decode at all.
    const V8Value list = v8Object({{"records", v8Array({v8Object({
                                                   {"uuid", v8(uuidA)},
                                                   {"current_leaf_message_uuid", v8("leaf")},
                                                   {"name", v8("Cut short")},
                                                   {"is_archived", v8(true)},
                                                   {"updated_at", at(noon)},
                                               })})},
                                   {"tail", v8("x")}});
    QByteArray cut = test::v8Document(list);
    // The cut removes bytes from the end only. The extra property after the records takes the
    // damage, so the record itself is still whole in the bytes.
    cut.chop(8);
    const std::vector<Conversation> lenient = ClaudeConversations::conversations(cut, {});
    ASSERT_EQ(lenient.size(), 1u);
    // Every field written before the cut is recovered, including the archived flag, which is
    // stored as a bare tag and not as a string.
    EXPECT_EQ(lenient[0], (Conversation{.id = uuidA,
                                        .name = QStringLiteral("Cut short"),
                                        .updatedAt = noon,
                                        .isArchived = true}));
    // Data with nothing to find gives an empty list and not an error.
    EXPECT_TRUE(ClaudeConversations::conversations(QByteArray("no payload"), {}).empty());
}

// Object keys can come in any order, so the lenient parse must find the borders between records
// without relying on a particular first key. All orders are tried, each with and without a
// misleading date ahead of the list.
TEST(ClaudeConversations, LenientParseGivesEachRecordItsOwnFieldsInEveryKeyOrder)
{
    // Every order of a record's five keys, three records of one shape in a list, as V8 writes
    // them; alone, after a stray date that opens the enclosing object, or after one that does
    // not.
    std::vector<const char*> keys = {"created_at", "current_leaf_message_uuid", "name",
                                     "updated_at", "uuid"};
    const QString ids[] = {uuidA, uuidB, uuidC};
    // The keys are captured by reference, so each call writes the fields in the order the
    // permutation has reached at that time.
    const auto record = [&](int n) {
        V8Value::Object fields;
        for (const char* key : keys) {
            // A view compares the text. Comparing the bare pointers with literals would compare
            // addresses instead.
            const QByteArrayView k(key);
            V8Value value = k == "uuid"         ? v8(ids[n])
                            : k == "name"       ? v8(QStringLiteral("Record %1").arg(n))
                            : k == "updated_at" ? at(noon + 60 * (n + 1))
                            : k == "created_at" ? at(noon - 3600 * (n + 1))
                                                : v8("leaf");
            fields.push_back({QString::fromLatin1(key), std::move(value)});
        }
        return V8Value::object(std::move(fields));
    };
    int orders = 0;
    // The permutations go through every order only because the keys start out sorted; starting
    // from any other order would end the loop early.
    do {
        ++orders;
        const V8Value list = v8Array({record(0), record(1), record(2)});
        // The stray date uses a key that the records also have. If it were taken for the opening
        // key of the first record, the borders of those that follow would shift.
        const V8Value strays[] = {
            list,
            v8Object({{"created_at", at(noon - 86400)}, {"items", list}}),
            v8Object({{"page", v8("1")}, {"created_at", at(noon - 86400)}, {"items", list}}),
        };
        for (int stray = 0; stray < 3; ++stray) {
            // Calls the lenient parse directly. These documents are complete, so going through the
            // normal entry point would let the structured reading answer first.
            const std::vector<Conversation> out =
                ClaudeConversations::parse(test::v8Document(strays[stray]));
            std::vector<Conversation> expected;
            for (int n = 0; n < 3; ++n) {
                // Each record has its own update date, noon + 60, + 120 and + 180, so a date that
                // slipped into a neighbour would show. The creation dates have no place in the
                // result, as an update date is present.
                expected.push_back({.id = ids[n],
                                    .name = QStringLiteral("Record %1").arg(n),
                                    .updatedAt = noon + 60 * (n + 1)});
            }
            ASSERT_EQ(out, expected) << "order " << keys[0] << ", " << keys[1] << ", " << keys[2]
                                     << ", " << keys[3] << ", " << keys[4] << "; stray " << stray;
        }
    } while (std::next_permutation(keys.begin(), keys.end(), [](const char* a, const char* b) {
        // Compares by text, in the same order the list was sorted in. Comparing pointers would
        // depend on where the literals lie in memory.
        return QByteArrayView(a) < QByteArrayView(b);
    }));
    // Five keys have 5 x 4 x 3 x 2 x 1 = 120 orders; the count proves that none was skipped.
    EXPECT_EQ(orders, 120);
}

// The same permutations as above, but through the normal entry point and with names whose bytes
// look like V8 tags themselves.
TEST(ClaudeConversations, ACutShortListKeepsEachRecordWhole)
{
    // Every order of a record's five keys, in a list whose last value is cut short, so that
    // only the lenient parse reads it. Names such as "Rec2" hold a two-byte string tag ('c')
    // with an even length ('2'), whose stray text reaches over the next record's start.
    std::vector<const char*> keys = {"created_at", "current_leaf_message_uuid", "name",
                                     "updated_at", "uuid"};
    const QString ids[] = {uuidA, uuidB, uuidC};
    // The doubled number keeps the last digit even: Rec0, Rec2 and Rec4. In Rec2 the letter c
    // reads as a two-byte string tag and the digit 2, which is byte 50, as a length of 50 bytes.
    // An odd length would not form a two-byte string, and the trap would be gone.
    const auto record = [&](int n) {
        V8Value::Object fields;
        for (const char* key : keys) {
            const QByteArrayView k(key);
            V8Value value = k == "uuid"         ? v8(ids[n])
                            : k == "name"       ? v8(QStringLiteral("Rec%1").arg(2 * n))
                            : k == "updated_at" ? at(noon + 60 * (n + 1))
                            : k == "created_at" ? at(noon - 3600 * (n + 1))
                                                : v8("leaf");
            fields.push_back({QString::fromLatin1(key), std::move(value)});
        }
        return V8Value::object(std::move(fields));
    };
    // Built once outside the loop, as the order of the keys must not change the result.
    std::vector<Conversation> expected;
    for (int n = 0; n < 3; ++n) {
        expected.push_back({.id = ids[n],
                            .name = QStringLiteral("Rec%1").arg(2 * n),
                            .updatedAt = noon + 60 * (n + 1)});
    }
    int orders = 0;
    // Failing orders are collected instead of stopping at the first, because the set of them shows
    // which key positions cause the trouble.
    QStringList wrong;
    do {
        ++orders;
        QByteArray cut = test::v8Document(v8Object(
            {{"records", v8Array({record(0), record(1), record(2)})},
             {"tail", v8(QStringLiteral("a value the app was still writing"))}}));
        // The last value is a text of 33 characters, so the cut falls inside it and leaves the
        // three records complete.
        cut.chop(12);
        // Guards the premise of the test. If the shortened data still decoded, the structured
        // reading would answer and the lenient parse would not be tested.
        ASSERT_FALSE(V8Reader::document(cut).ok());
        if (ClaudeConversations::conversations(cut, {}) != expected) {
            wrong << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(keys[0], keys[1], keys[2], keys[3], keys[4]);
        }
    } while (std::next_permutation(keys.begin(), keys.end(), [](const char* a, const char* b) {
        return QByteArrayView(a) < QByteArrayView(b);
    }));
    EXPECT_EQ(orders, 120);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of 120 orders, as "
                                 << wrong.join(QStringLiteral("; ")).toStdString();
}

// Goes through the rules of the lenient parse on hand-made bytes. The first of the keys that can
// open a record also closes it when it comes round again; a record without the leaf key or with an
// id of another length than 36 is dropped.
TEST(ClaudeConversations, LenientParse)
{
    // The presence of this key is what marks a record; its value is not checked by these rows.
    const auto leaf = [] { return str("current_leaf_message_uuid") + str("leaf"); };
    const QByteArray u36a = uuidA.toLatin1();
    const QByteArray u36b = uuidB.toLatin1();
    const QByteArray time = "2025-03-01T12:00:00Z";
    // Ids and names are compared as two lists in order of appearance. A name is optional, so that
    // a record without one differs from a record that took its neighbour's.
    struct Row {
        const char* name;
        QByteArray data;
        std::vector<QString> ids;
        std::vector<std::optional<QString>> names;
    };
    // In the second row the creation date comes before the uuid and opens the record, so the next
    // creation date closes it. In the row with the early name, that name comes before any record
    // is open and is lost; of the two after it the first stays.
    const std::vector<Row> rows = {
        {"two records, the first closed by the second uuid",
         str("uuid") + str(u36a) + leaf() + str("name") + str("One") + str("created_at") +
             str(time) + str("uuid") + str(u36b) + leaf() + str("name") + str("Two") +
             str("created_at") + str(time),
         {uuidA, uuidB},
         {QStringLiteral("One"), QStringLiteral("Two")}},
        {"created_at first: closed by the next created_at",
         str("created_at") + str(time) + str("uuid") + str(u36a) + leaf() + str("name") +
             str("One") + str("created_at") + str(time) + str("uuid") + str(u36b) + leaf(),
         {uuidA, uuidB},
         {QStringLiteral("One"), std::nullopt}},
        {"no leaf key: dropped, but its key still opens the next",
         str("uuid") + str(u36a) + str("name") + str("No leaf") + str("uuid") + str(u36b) + leaf(),
         {uuidB},
         {std::nullopt}},
        {"uuid of 35 characters", str("uuid") + str(u36a.left(35)) + leaf(), {}, {}},
        {"uuid of 37 characters", str("uuid") + str(u36a + "0") + leaf(), {}, {}},
        {"name before any record is ignored, the first name wins",
         str("name") + str("Early") + str("uuid") + str(u36a) + leaf() + str("name") +
             str("First") + str("name") + str("Second"),
         {uuidA},
         {QStringLiteral("First")}},
        {"a name without value leaves it open",
         str("uuid") + str(u36a) + leaf() + str("name") + test::bytes({'0'}) + str("name") +
             str("Later"),
         {uuidA},
         {QStringLiteral("Later")}},
        {"unparsable created_at does not close the next",
         str("created_at") + str("soon") + str("uuid") + str(u36a) + leaf() + str("created_at") +
             str(time) + str("name") + str("Kept"),
         {uuidA},
         {QStringLiteral("Kept")}},
        {"no tokens", test::bytes({0x01, 0x02, 0x03}), {}, {}},
    };
    // A stray date ahead of the list, then records written uuid first: each record keeps its
    // own times and flag.
    for (const char* stray : {"created_at", "updated_at"}) {
        // The archived byte is written raw after its key: V8 stores true and false as the single
        // tags T and F, without a length.
        const auto record = [&](const QByteArray& id, const char* name, const char* updated,
                                char archived) {
            return str("uuid") + str(id) + leaf() + str("name") + str(name) + str("created_at") +
                   str(time) + str("updated_at") + str(updated) + str("is_archived") +
                   QByteArray(1, archived);
        };
        // The stray key must not count as the opener. If it did, the first record would end at its
        // own occurrence of that key, and the archived flag written after it would land in the
        // second record.
        const std::vector<Conversation> out =
            ClaudeConversations::parse(str(stray) + str("2025-03-01T11:00:00Z") +
                                       record(u36a, "One", "2025-03-01T12:00:01Z", 'T') +
                                       record(u36b, "Two", "2025-03-01T12:00:02Z", 'F'));
        ASSERT_EQ(out.size(), 2u) << stray;
        // The two updates differ by one second and the flags are opposite, so any value that
        // crossed from one record to the other is noticed.
        EXPECT_EQ(out[0], (Conversation{.id = uuidA,
                                        .name = QStringLiteral("One"),
                                        .updatedAt = noon + 1,
                                        .isArchived = true}))
            << stray;
        // The F of the second record must also hold, so the T of the first may not linger once a
        // new record has begun.
        EXPECT_EQ(out[1], (Conversation{.id = uuidB,
                                        .name = QStringLiteral("Two"),
                                        .updatedAt = noon + 2,
                                        .isArchived = false}))
            << stray;
    }
    for (const Row& row : rows) {
        const std::vector<Conversation> out = ClaudeConversations::parse(row.data);
        std::vector<QString> ids;
        std::vector<std::optional<QString>> names;
        for (const Conversation& c : out) {
            ids.push_back(c.id);
            names.push_back(c.name);
        }
        EXPECT_EQ(ids, row.ids) << row.name;
        EXPECT_EQ(names, row.names) << row.name;
    }

    // Archived by the byte after the key; every occurrence sets it anew.
    const QByteArray base = str("uuid") + str(u36a) + leaf();
    // Also gives false when the data does not yield exactly one record, so the checks for true
    // prove that the record was found as well.
    const auto archived = [](const QByteArray& data) {
        const auto out = ClaudeConversations::parse(data);
        return out.size() == 1 && out[0].isArchived;
    };
    EXPECT_TRUE(archived(base + str("is_archived") + "T"));
    // Here the last occurrence wins, unlike the name, where the first one does.
    EXPECT_FALSE(archived(base + str("is_archived") + "T" + str("is_archived") + "F"));
    // The key is the very end of the data and no byte follows it. The parse must notice the end
    // instead of reading past it, and the flag stays unset.
    EXPECT_FALSE(archived(base + str("is_archived")));

    // Every field the parse recovers.
    const auto full = ClaudeConversations::parse(
        base + str("updated_at") + str("2025-03-01T12:00:05Z") + str("last_settled_at") +
        str(time) + str("last_read_at") + str("2025-03-01T11:00:00Z") +
        str("started_as_artifact_type_id") +
        str(ClaudeConversations::designArtifactType.toLatin1()) + str("workspace_session_id") +
        str("cse_7"));
    ASSERT_EQ(full.size(), 1u);
    // The dates are compared as offsets from noon: 12:00:05 is noon + 5, and 11:00:00 is noon -
    // 3600.
    EXPECT_EQ(full[0], (Conversation{.id = uuidA,
                                     .updatedAt = noon + 5,
                                     .settledAt = noon,
                                     .readAt = noon - 3600,
                                     .artifactTypeID = ClaudeConversations::designArtifactType,
                                     .workspaceSessionID = QStringLiteral("cse_7")}));
}

// Follows several reads of one root while files are added, to check both the merging across files
// and when the remembered results are used again. The steps build on one another and cannot be
// reordered.
TEST(ClaudeConversations, ReadMergesTranscriptFilesAndRemembersFiles)
{
    test::TempHome home;
    const QString root = test::claudeAppRoot(home);
    // A home without any app files gives an empty list.
    EXPECT_TRUE(ClaudeConversations::read(root).empty());

    // Every file written by this helper is about the same conversation, so only the date and the
    // opening tell them apart.
    const auto transcriptFile = [&](const QString& name, Date newest, const char* opening,
                                    qint64 modified) {
        return test::writeClaudeBlob(home, name,
                                     test::v8Document(v8Object({
                                         {"key", v8("hub_transcript")},
                                         {"conversationUuid", v8(uuidA)},
                                         {"messages", v8Array({v8Object({{"sender", v8("human")},
                                                                         {"created_at", at(newest)},
                                                                         {"text", v8(opening)}})})},
                                     })),
                                     modified);
    };
    // Transcripts alone add nothing.
    transcriptFile(QStringLiteral("t1"), noon + 10, "Earlier file", 1'700'000'001);
    // The conversation is known only from its transcript, and no list file exists to which the
    // transcript could be added.
    EXPECT_TRUE(ClaudeConversations::read(root).empty());

    // Each file gets its own modification time, so the three blobs can be told apart by it as well
    // as by name.
    const auto listFile = [&](const char* name) {
        return test::writeClaudeBlob(
            home, QStringLiteral("list"),
            test::v8Document(v8Object({
                {"store", v8("conversations_v2")},
                {"record", v8Object({{"uuid", v8(uuidA)},
                                     {"current_leaf_message_uuid", v8("leaf")},
                                     {"name", v8(name)},
                                     {"last_settled_at", at(noon)}})},
            })),
            1'700'000'000);
    };
    listFile("Chat");
    // The counter may already stand above zero from earlier reads, so the test compares
    // differences. It is taken after the list is written and before the list is first read.
    const int before = ClaudeConversations::listParses();
    std::vector<Conversation> all = ClaudeConversations::read(root);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, QStringLiteral("Chat"));
    // The transcript moves the activity to noon + 10, but its opening does not replace the name
    // the list gives.
    EXPECT_EQ(all[0].activityAt, noon + 10);
    EXPECT_EQ(ClaudeConversations::listParses(), before + 1);

    // Unchanged files are served from memory.
    EXPECT_EQ(ClaudeConversations::read(root), all);
    // The count did not move, so the equal result came without parsing the list again.
    EXPECT_EQ(ClaudeConversations::listParses(), before + 1);

    // A second transcript of the same conversation: the strictly later one wins, and the
    // list is worked out again.
    transcriptFile(QStringLiteral("t2"), noon + 40, "Later file", 1'700'000'002);
    all = ClaudeConversations::read(root);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].activityAt, noon + 40);
    // The list file itself did not change. It is parsed a second time because its result contains
    // what the transcripts say, and they did change.
    EXPECT_EQ(ClaudeConversations::listParses(), before + 2);
}

// One file can hold several values, such as old and new versions of a list. The result must depend
// on the dates in them and not on their position.
TEST(ClaudeConversations, EveryValueOfAFileIsReadInAnyOrder)
{
    const auto record = [](const QString& id, const char* name, Date updated) {
        return v8Object({{"uuid", v8(id)},
                         {"current_leaf_message_uuid", v8("leaf")},
                         {"name", v8(name)},
                         {"updated_at", at(updated)},
                         {"last_settled_at", at(updated)}});
    };
    // Holds B under its old name. Its update at noon is what makes it lose to the newer list
    // wherever it stands.
    const QByteArray listOld = test::v8Document(v8Object(
        {{"store", v8("conversations_v2")},
         {"conversations", v8Array({record(uuidA, "First", noon), record(uuidB, "Old", noon)})}}));
    // Names only B. A must still come through from the old list, so a newer list adds to the older
    // one and does not replace it.
    const QByteArray listNew =
        test::v8Document(v8Object({{"store", v8("conversations_v2")},
                                   {"conversations", v8Array({record(uuidB, "New", noon + 60)})}}));
    // A list entry without a leaf key, in a value of its own. It counts because it stands in the
    // data of a conversation list query.
    const QByteArray starred = test::v8Document(v8Object(
        {{"queryHash", v8("[\"chat_conversation_list\",{\"starred\":true}]")},
         {"state", v8Object({{"data", v8Array({v8Object({{"uuid", v8(uuidC)},
                                                         {"name", v8("Starred")},
                                                         {"created_at", at(noon)}})})}})}}));
    // Belongs to another store and must add no conversation, whether it comes first, last or in
    // between.
    const QByteArray sessions = test::v8Document(v8Object(
        {{"store", v8("cowork-remote-sessions")},
         {"sessions",
          v8Array({v8Object(
              {{"type", v8("session")}, {"id", v8("session_01X")}, {"title", v8("Hosted")}})})}}));
    const QByteArray cut = listOld.left(listOld.size() - 8); // no longer decodes
    // The last row swaps the old list for its shortened form, so values read in the structured and
    // in the lenient way are merged in one call.
    const std::vector<std::vector<QByteArray>> orders = {
        {listOld, starred, listNew, sessions},
        {sessions, starred, listNew, listOld},
        {listNew, sessions, listOld, starred},
        {sessions, cut, starred, listNew},
    };
    for (std::size_t i = 0; i < orders.size(); ++i) {
        // These are views into the arrays of this row, which stay alive for the whole loop, so
        // nothing is copied.
        const std::vector<QByteArrayView> values(orders[i].begin(), orders[i].end());
        const std::vector<Conversation> all = ClaudeConversations::conversations(values, {});
        // The map would hide a second conversation with the same id, which is why its size is
        // compared with that of the vector.
        std::map<QString, std::optional<QString>> names;
        for (const Conversation& c : all)
            names[c.id] = c.name;
        EXPECT_EQ(all.size(), names.size()) << "order " << i << ": one conversation per id";
        const std::map<QString, std::optional<QString>> expected = {
            {uuidA, QStringLiteral("First")},
            {uuidB, QStringLiteral("New")},
            {uuidC, QStringLiteral("Starred")}};
        EXPECT_EQ(names, expected) << "order " << i;
    }

    // A lone list file that holds a record twice gives it once, the newer.
    const V8Value twice = v8Object({{"store", v8("conversations_v2")},
                                    {"a", record(uuidA, "Older", noon)},
                                    {"b", record(uuidA, "Newer", noon + 5)},
                                    {"tail", v8("x")}});
    // The same two records are tested through both ways of reading, as each must end with one
    // conversation per id.
    QByteArray cutTwice = test::v8Document(twice);
    cutTwice.chop(4); // read from its strings alone, where both records show
    for (const QByteArray& data : {test::v8Document(twice), cutTwice}) {
        const std::vector<Conversation> once = ClaudeConversations::conversations(data, {});
        ASSERT_EQ(once.size(), 1u);
        EXPECT_EQ(once[0].name, QStringLiteral("Newer"));
    }
    test::TempHome home;
    // Once more from disk, so that the path through the file search and the remembered results
    // drops the older record too.
    test::writeClaudeBlob(home, QStringLiteral("twice"), cutTwice);
    const std::vector<Conversation> read = ClaudeConversations::read(test::claudeAppRoot(home));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, QStringLiteral("Newer"));
}

// Reads prepared app folders, each copied into a home of its own, and expects the same
// conversations and the same hosted session from all of them.
TEST(ClaudeConversations, LogsAndTablesOfSeveralValuesReadTheSameInEveryOrder)
{
    const QString fixtures = QStringLiteral(PURRLOT_FIXTURES "/claudeapp/multivalue");
    const QStringList folders = QDir(fixtures).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Without this check a missing fixture directory would give an empty list, and the loop would
    // pass without testing anything. Adding a folder means raising the number.
    ASSERT_EQ(folders.size(), 4);
    for (const QString& folder : folders) {
        // A new home for each folder, so the files of one cannot answer for another.
        test::TempHome home;
        QDirIterator it(fixtures + u'/' + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            // Keeps each file's path relative to the fixture folder, as the reader finds the
            // database by its place below the app's root.
            home.write(QStringLiteral(".config/Claude/") +
                           QDir(fixtures + u'/' + folder).relativeFilePath(file),
                       in.readAll());
        }
        const QString root = test::claudeAppRoot(home);
        std::map<QString, std::optional<QString>> names;
        std::size_t count = 0;
        for (const Conversation& c : ClaudeConversations::read(root)) {
            // The map keeps one name per id while the counter runs over every conversation;
            // comparing both with the expected set reveals duplicates.
            names[c.id] = c.name;
            ++count;
            if (c.id.endsWith(u"000000000001")) { // its transcript moved it on
                EXPECT_EQ(c.activityAt,
                          *ClaudeConversations::parseTimestamp(u"2025-03-01T11:59:10Z"))
                    << folder.toStdString();
            }
        }
        // Works for a single digit only: a larger number would make the id longer than 36
        // characters.
        const auto id = [](int n) {
            return QStringLiteral("c0ffee00-0000-4000-8000-00000000000") + QString::number(n);
        };
        const std::map<QString, std::optional<QString>> expected = {
            {id(1), QStringLiteral("First chat")},
            {id(2), QStringLiteral("New name")},
            {id(3), QStringLiteral("Archived chat")},
            {id(4), QStringLiteral("Starred one")},
            {id(5), QStringLiteral("Starred two")}};
        EXPECT_EQ(names, expected) << folder.toStdString();
        EXPECT_EQ(count, expected.size()) << folder.toStdString();

        // The session lies in the same folder but belongs to the other reader. It is missing from
        // the names above and must be found here exactly once.
        const auto sessions = ClaudeCodeSessions::read(root);
        ASSERT_EQ(sessions.size(), 1u) << folder.toStdString();
        EXPECT_EQ(sessions[0].title, QStringLiteral("Hosted session")) << folder.toStdString();
    }
}

// The database must be found and read in full even when its folder is flooded with unrelated
// entries.
TEST(ClaudeConversations, ACrowdOfOtherFilesBesideTheDatabaseLeavesNoConversationOut)
{
    const QString fixture = QStringLiteral(PURRLOT_FIXTURES "/claudeapp/multivalue/table");
    test::TempHome home;
    QDirIterator it(fixture, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        home.write(QStringLiteral(".config/Claude/") + QDir(fixture).relativeFilePath(file),
                   in.readAll());
    }
    // More entries than a walk looks at, all newer than the database's files.
    const QByteArray folder = QFile::encodeName(test::claudeAppLevelDB(home));
    for (int i = 0; i < 300'000; ++i) {
        const QByteArray name = folder + "/junk-" + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
        // Stops at the first file that cannot be created. With fewer files the crowd might be too
        // small to test anything. Closing each descriptor at once keeps the loop within the limit
        // on open files.
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The same five conversations and one session that this fixture gives without the crowd.
    EXPECT_EQ(ClaudeConversations::read(test::claudeAppRoot(home)).size(), 5u);
    EXPECT_EQ(ClaudeCodeSessions::read(test::claudeAppRoot(home)).size(), 1u);
}

// LevelDB keeps replaced values in its log until it compacts them. The reader must give what the
// latest write to each key says, and not merge in the older versions.
TEST(ClaudeConversations, TheAppsDatabaseIsReadAsItStandsNow)
{
    test::TempHome home;
    const QString root = test::claudeAppRoot(home);
    test::LevelDBFolder db(test::claudeAppLevelDB(home));
    // The starred records, and the app's cached list, whose entries have no leaf.
    const auto starred = [](const char* name, bool archived) {
        // Each call gives the record the same update date, whatever the name and flag. Two
        // versions thus tie by date, and only the order of writing can tell which is current.
        return test::claudeStoredValue(test::v8Document(
            v8Object({{"store", v8("conversations_v2")},
                      {"records", v8Array({v8Object({{"uuid", v8(uuidA)},
                                                     {"current_leaf_message_uuid", v8("leaf")},
                                                     {"name", v8(name)},
                                                     {"updated_at", at(noon)},
                                                     {"is_archived", v8(archived)}})})}})));
    };
    // This list has a date of its own for each version, so here both the date and the order of
    // writing point to the later one.
    const auto list = [](const char* name, Date updated) {
        return test::claudeStoredValue(test::v8Document(v8Object(
            {{"store", v8("conversations_v2")},
             {"queryHash", v8("[\"chat_conversation_list\"]")},
             {"state",
              v8Object({{"data", v8Array({v8Object({{"uuid", v8(uuidB)},
                                                    {"name", v8(name)},
                                                    {"updated_at", at(updated)}})})}})}})));
    };
    // Reads the root afresh on each call and returns a copy, since the vector that the found
    // pointer leads into ends with the call.
    const auto read = [&](const QString& id) {
        const std::vector<Conversation> all = ClaudeConversations::read(root);
        const Conversation* c = byID(all, id);
        return c ? std::optional(*c) : std::nullopt;
    };

    db.put("starred", starred("Old name", false));
    db.put("list", list("Early", noon + 3600));
    // Archived and renamed at the same moment; the list moved on an hour with a new name.
    db.put("starred", starred("New name", true));
    db.put("list", list("Later", noon + 7200));
    // The same checks run twice. The database is compacted at the end of the first pass, so the
    // second one reads the values from a table instead of the log.
    for (int compacted = 0; compacted < 2; ++compacted) {
        SCOPED_TRACE(compacted ? "compacted into a table" : "both versions in the log");
        const std::optional<Conversation> a = read(uuidA);
        ASSERT_TRUE(a);
        // With equal dates, the rule that the first of a tie stays could bring back the old name.
        // The newer write must have replaced the old value before any merging takes place.
        EXPECT_EQ(a->name, QStringLiteral("New name"));
        EXPECT_TRUE(a->isArchived);
        const std::optional<Conversation> b = read(uuidB);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->name, QStringLiteral("Later"));
        // The old version was at noon + 3600; the date shows that the whole entry is the later one
        // and not a mix of both.
        EXPECT_EQ(b->updatedAt, noon + 7200);
        db.compact();
    }

    // A deleted key takes its conversations with it.
    db.remove("starred");
    // The old versions may still lie in the files, but the deletion is newer than they are, so
    // nothing of the conversation may come back.
    EXPECT_FALSE(read(uuidA));
    // The other key was not touched, so its conversation stays.
    EXPECT_TRUE(read(uuidB));
}
