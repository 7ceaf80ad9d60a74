/*
 * Rebuilds the app's conversations from the V8-serialized values in its database files. read()
 * first gathers the newest transcript per conversation id, then parses each list file against that
 * table, since activity, opening words and workspace id can come from a transcript.
 * conversations() collects full records, then list entries, then conversations known from a
 * transcript alone, then what the strings of undecodable values give, and newestPerID() reduces
 * them to one per id. Both passes keep their results in memos keyed by file stamps.
 */
#include "core/claudeapp/ClaudeConversations.h"

#include "core/base/DisplayText.h"
#include "core/base/Graphemes.h"
#include "core/base/IsoTimestamp.h"
#include "core/base/LineText.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/ParseMemo.h"
#include "core/claudeapp/V8Reader.h"
#include "core/claudeapp/V8Strings.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <unicode/unistr.h>

namespace purrlot::ClaudeConversations {

namespace {

// A turn counts as running for this long after the app last changed the conversation.
constexpr double busyFor = 1800;
// An update this long after the settle is the app's own bookkeeping, not a new turn.
constexpr double settleSlack = 1;

std::atomic<int> listParseCount{0};

// A transcript file's transcripts: one per value that holds one.
using Found = std::vector<std::pair<QString, Transcript>>;

// One memo for the whole process, built on first use, so that a later read() finds what an earlier
// one decoded.
ParseMemo<Found>& parsedTranscripts()
{
    static ParseMemo<Found> memo;
    return memo;
}

// Shared, so that a warm read hands out a list without copying it on the way.
using ListResult = std::shared_ptr<const std::vector<Conversation>>;

ParseMemo<ListResult>& parsedLists()
{
    static ParseMemo<ListResult> memo;
    return memo;
}

// Walks the members in order, so the first of two equal keys wins. The pointer reaches into the
// object and is good only while that object lives. The helpers below build on this and give
// nothing, or false, for an absent key.
const V8Value* member(const V8Value::Object& object, QStringView key)
{
    for (const V8Value::Member& m : object) {
        if (m.key == key)
            return &m.value;
    }
    return nullptr;
}

std::optional<QString> text(const V8Value::Object& object, QStringView key)
{
    const V8Value* value = member(object, key);
    return value ? value->text() : std::nullopt;
}

// A text the board shows.
std::optional<QString> shown(const V8Value::Object& object, QStringView key)
{
    std::optional<QString> found = text(object, key);
    if (found)
        *found = DisplayText::clean(*found);
    return found;
}

OptionalDate moment(const V8Value::Object& object, QStringView key)
{
    const V8Value* value = member(object, key);
    return value ? value->moment() : std::nullopt;
}

bool flag(const V8Value::Object& object, QStringView key)
{
    const V8Value* value = member(object, key);
    return value && value->isTrue();
}

const V8Value::Object* object(const V8Value::Object& in, QStringView key)
{
    const V8Value* value = member(in, key);
    return value ? value->fields() : nullptr;
}

// Lets an absent date take part in comparisons, where it loses to any date after the distant past.
Date orPast(OptionalDate date)
{
    return date.value_or(Date::distantPast());
}

// Shortens first, so that only the piece to be shown is cleaned.
std::optional<QString> opening(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return DisplayText::clean(shortOpening(*text));
}

// The first text part of a message's content.
std::optional<QString> contentText(const V8Value::Object& message)
{
    const V8Value* content = member(message, u"content");
    const V8Value::Array* parts = content ? content->elements() : nullptr;
    if (!parts)
        return std::nullopt;
    // Parts that are no objects or have no text are passed over, so the text need not be in the
    // first part.
    for (const V8Value& part : *parts) {
        if (const V8Value::Object* fields = part.fields()) {
            if (std::optional<QString> found = text(*fields, u"text"))
                return found;
        }
    }
    return std::nullopt;
}

// Descends through arrays and objects until it meets objects with a text "uuid", whatever the
// nesting. For example {pages: [[a, b], [c]]}, where a, b and c each have a uuid, adds a, b and c
// in that order.
void collectEntries(const V8Value& value, Objects& into)
{
    if (const V8Value::Array* elements = value.elements()) {
        for (const V8Value& element : *elements)
            collectEntries(element, into);
        return;
    }
    if (const V8Value::Object* fields = value.fields()) {
        if (text(*fields, u"uuid")) {
            into.push_back(fields);
            // An entry is not searched further, so a uuid nested inside it does not become an
            // entry of its own.
            return;
        }
        for (const V8Value::Member& m : *fields)
            collectEntries(m.value, into);
    }
}

// The table's entry is replaced only by a strictly newer transcript.
void mergeNewer(Transcripts& table, const QString& id, const Transcript& transcript)
{
    const auto found = table.constFind(id);
    if (found == table.constEnd() || transcript.newest > found->newest)
        table.insert(id, transcript);
}

// The values of a file that decode, and the ones that do not, which only their strings can
// tell about.
struct Decoded {
    std::vector<V8Value> values;
    // Views into the caller's bytes, which must outlive them.
    std::vector<QByteArrayView> undecoded;

    // Flattens the objects of all values into one list. The pointers reach into `values`, so this
    // Decoded has to stay alive and unchanged for as long as the list is used.
    Objects objects() const
    {
        Objects all;
        for (const V8Value& value : values) {
            const Objects more = value.allObjects();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }
};

// Sorts each value into one of the two lists: a value without a payload start, or one the reader
// fails on, goes to `undecoded` and does not stop the others.
Decoded decode(const std::vector<QByteArrayView>& values)
{
    Decoded out;
    out.values.reserve(values.size());
    for (const QByteArrayView bytes : values) {
        const std::optional<qsizetype> start = V8Reader::payloadStart(bytes);
        if (!start) {
            out.undecoded.push_back(bytes);
            continue;
        }
        V8Reader reader(bytes.toByteArray(), *start);
        auto value = reader.readValue(0);
        if (!value.ok()) {
            out.undecoded.push_back(bytes);
            continue;
        }
        out.values.push_back(std::move(value).value());
    }
    return out;
}

// The lenient parse of each value in turn, so that no record borrows from the value before.
std::vector<Conversation> parseEach(const std::vector<QByteArrayView>& values)
{
    std::vector<Conversation> all;
    for (const QByteArrayView bytes : values) {
        std::vector<Conversation> found = parse(bytes);
        std::move(found.begin(), found.end(), std::back_inserter(all));
    }
    return all;
}

} // namespace

// Waiting for input outranks everything else. Otherwise a conversation can be busy in two cases
// only: a new one that has never settled, or one updated more than settleSlack after it settled.
SessionStatus Conversation::status(Date now) const
{
    if (needsInput)
        return SessionStatus::waiting;
    // Dereferences updatedAt unchecked, so both calls below test it first. An update 1799 seconds
    // old still gives busy, one 1800 seconds old gives idle.
    const auto recent = [&] {
        return now - *updatedAt < busyFor ? SessionStatus::busy : SessionStatus::idle;
    };
    if (isNew && !settledAt && updatedAt)
        return recent();
    // Settled at 100 and updated at 100.5 is a gap of 0.5, so idle; updated at 160 the gap is 60,
    // and the age of the update decides.
    if (settledAt && updatedAt && *updatedAt - *settledAt > settleSlack)
        return recent();
    return SessionStatus::idle;
}

// The latest of the dates that are present, or nothing when none is. readAt is left out, so
// reading a conversation does not make it newer.
OptionalDate Conversation::since() const
{
    OptionalDate latest;
    for (const OptionalDate& date : {settledAt, updatedAt, activityAt}) {
        if (date && (!latest || *date > *latest))
            latest = date;
    }
    return latest;
}

// Returns a copy in which this conversation's values win and the other one only fills gaps. The
// id, the archived flag and needsInput are taken from this one without a look at the other, so the
// caller has to call it on the newer of the two.
Conversation Conversation::filling(const Conversation& other) const
{
    Conversation out = *this;
    const auto fill = [](auto& mine, const auto& theirs) {
        if (!mine)
            mine = theirs;
    };
    fill(out.name, other.name);
    fill(out.updatedAt, other.updatedAt);
    fill(out.settledAt, other.settledAt);
    fill(out.readAt, other.readAt);
    fill(out.artifactTypeID, other.artifactTypeID);
    fill(out.workspaceSessionID, other.workspaceSessionID);
    fill(out.sessionID, other.sessionID);
    fill(out.liveStatus, other.liveStatus);
    fill(out.needsInputKind, other.needsInputKind);
    // Activity is the exception to "mine wins": the later date is taken, since it may come from a
    // transcript that only one of the two was matched with.
    if (other.activityAt && (!out.activityAt || *other.activityAt > *out.activityAt))
        out.activityAt = other.activityAt;
    // One side that is not new is enough to make the result not new, whichever of them is the
    // newer.
    out.isNew = isNew && other.isNew;
    return out;
}

namespace {

// A conversation known only from its transcript: a file whose list does not name it makes one,
// and it must never stand in for the list's own record of the same moment, which another file
// gives, whatever order the files come in.
bool standIn(const Conversation& c)
{
    return !c.updatedAt && !c.settledAt;
}

} // namespace

// Keeps the order in which ids first appear. Unlike a plain replacement, the losing record still
// fills the winner's gaps, so a name or a date found in just one file survives.
std::vector<Conversation> newestPerID(const std::vector<Conversation>& conversations)
{
    std::vector<Conversation> out;
    out.reserve(conversations.size());
    QHash<QString, std::size_t> at;
    at.reserve(qsizetype(conversations.size()));
    for (const Conversation& c : conversations) {
        const auto found = at.constFind(c.id);
        if (found == at.constEnd()) {
            at.insert(c.id, out.size());
            out.push_back(c);
            continue;
        }
        Conversation& entry = out[*found];
        const Date mine = orPast(entry.since());
        const Date theirs = orPast(c.since());
        const bool newer = theirs > mine || (theirs == mine && standIn(entry) && !standIn(c));
        entry = newer ? c.filling(entry) : entry.filling(c);
    }
    return out;
}

OptionalDate parseTimestamp(QStringView text)
{
    return IsoTimestamp::parse(text);
}

// Takes the first line that is not empty, trims it, and cuts it to 60 characters with the ellipsis
// included.
QString shortOpening(QStringView text)
{
    QStringView line;
    qsizetype start = 0;
    // Runs one step past the end, so that a last line without a break is closed too. For "\nab"
    // the break at 0 moves start to 1, and at i = 3 the two characters from 1 are taken.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            if (i > start) {
                line = text.mid(start, i - start);
                break;
            }
            start = i + 1;
        }
    }
    line = trimmedOfSpaceSeparators(line);

    // Count user-perceived characters, so that an emoji or an accented letter written with a
    // combining mark is never cut in half.
    constexpr int limit = 60;
    // A user-perceived character takes at least one UTF-16 unit, so 60 units or fewer can never be
    // over the limit and need no break iterator.
    if (line.size() <= limit)
        return line.toString();
    // Built at its exact size in one go: a title is kept for every past session.
    const auto cutAt = [&line](qsizetype keep) {
        QString out;
        out.reserve(keep + 1);
        out.append(line.first(keep)).append(QChar(0x2026));
        return out;
    };
    // In ASCII every character is one user-perceived character: the line holds no break.
    if (std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return cutAt(limit - 1);
    // With `false` as its first argument this constructor aliases the given text, without copying
    // it and without expecting a terminating null. The text behind `line` must therefore outlive
    // `source`.
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(line.utf16()),
                                    static_cast<int32_t>(line.size()));
    icu::BreakIterator* it = graphemeBreaks(source);
    if (!it)
        return cutAt(limit - 1);
    int count = 0;
    int32_t cut = 0;
    // The cut is noted after the 59th character but used only once a 61st turns up. So 61
    // characters become 59 and the ellipsis, while a line of exactly 60 leaves the loop and is
    // returned whole.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) {
        ++count;
        if (count == limit - 1)
            cut = end;
        if (count > limit)
            return cutAt(cut);
    }
    return line.toString();
}

// Transcripts have to come first, because parsing a list file reads the finished table.
std::vector<Conversation> read(const QString& root)
{
    const std::vector<ClaudeAppCache::Unpacked> transcriptFiles =
        ClaudeAppCache::allUnpackedStamped(transcriptMarker, root);
    QSet<QString> transcriptStamps;
    QStringList sortedStamps;
    for (const ClaudeAppCache::Unpacked& file : transcriptFiles) {
        transcriptStamps.insert(file.stamp);
        sortedStamps << file.stamp;
    }
    parsedTranscripts().retain(transcriptStamps);

    Transcripts table;
    for (const ClaudeAppCache::Unpacked& file : transcriptFiles) {
        const Found found = parsedTranscripts().value(file.stamp, [&] {
            // A log or a table holds many values: each is a transcript or none.
            Found transcripts;
            // `decoded` owns the objects that transcript() looks at, so it stays in scope until
            // the loop is done; the results hold no pointers into it.
            const Decoded decoded = decode(file.each());
            for (const V8Value& value : decoded.values) {
                if (auto one = transcript(value.allObjects()))
                    transcripts.push_back(std::move(*one));
            }
            return transcripts;
        });
        for (const auto& [id, one] : found)
            mergeNewer(table, id, one);
    }

    const std::vector<ClaudeAppCache::Unpacked> listFiles =
        ClaudeAppCache::allUnpackedStamped(marker, root);
    // A parsed list depends on the transcripts as well as on its own file, so its key carries
    // both. List stamp "L" with transcript stamps "b" and "a" gives "L#a,b". Sorting keeps the key
    // the same when the files are listed in another order, and a changed transcript gives each
    // list file a new key.
    std::sort(sortedStamps.begin(), sortedStamps.end());
    const QString suffix = u'#' + sortedStamps.join(u',');
    QSet<QString> listKeys;
    for (const ClaudeAppCache::Unpacked& file : listFiles)
        listKeys.insert(file.stamp + suffix);
    parsedLists().retain(listKeys);

    std::vector<ListResult> found;
    std::size_t count = 0;
    for (const ClaudeAppCache::Unpacked& file : listFiles) {
        found.push_back(parsedLists().value(file.stamp + suffix, [&] {
            ++listParseCount;
            return std::make_shared<const std::vector<Conversation>>(
                conversations(file.each(), table));
        }));
        count += found.back()->size();
    }
    // One file's conversations are one per id already, and a warm read hands them out as they
    // are.
    if (found.size() == 1)
        return *found.front();
    std::vector<Conversation> all;
    all.reserve(count);
    for (const ListResult& conversations : found)
        all.insert(all.end(), conversations->begin(), conversations->end());
    return newestPerID(all);
}

// Reads one value's objects as a single transcript. The id, the workspace id and the opening are
// the first ones found, while the date is the latest of all update and message dates.
std::optional<std::pair<QString, Transcript>> transcript(const Objects& objects)
{
    Date newest = Date::distantPast();
    std::optional<QString> id;
    std::optional<QString> work;
    std::optional<QString> openingText;
    for (const V8Value::Object* object : objects) {
        if (!id)
            id = text(*object, u"conversationUuid");
        if (!work)
            work = text(*object, u"proxiedCoworkSessionId");
        if (const OptionalDate updated = moment(*object, u"conversationUpdatedAt");
            updated && *updated > newest)
            newest = *updated;
        const std::optional<QString> sender = text(*object, u"sender");
        if (!sender)
            continue;
        if (const OptionalDate created = moment(*object, u"created_at");
            created && *created > newest)
            newest = *created;
        // Content parts are preferred to the plain "text" member. A human message with neither
        // leaves the opening unset, so the next human message can supply it.
        if (!openingText && *sender == u"human") {
            openingText = contentText(*object);
            if (!openingText)
                openingText = text(*object, u"text");
        }
    }
    // Without an id or a usable date there is no transcript: the date is what mergeNewer()
    // compares.
    if (!id || !(newest > Date::distantPast()))
        return std::nullopt;
    return std::pair{*id, Transcript{newest, opening(openingText), work}};
}

// Finds transcripts among cached queries: the marker in "queryHash" picks the query, the hash also
// names the conversation, and the messages lie under state.data.messages. Entries that lack the
// id, the messages or a dated message are skipped.
Transcripts transcriptActivity(const Objects& objects)
{
    Transcripts table;
    for (const V8Value::Object* object : objects) {
        const std::optional<QString> hash = text(*object, u"queryHash");
        if (!hash || !hash->contains(transcriptMarker))
            continue;
        const std::optional<QString> id = lastUUID(*hash);
        // Qualified because the loop variable `object` hides the function of that name.
        const V8Value::Object* state = ClaudeConversations::object(*object, u"state");
        const V8Value::Object* data =
            state ? ClaudeConversations::object(*state, u"data") : nullptr;
        const V8Value* messagesValue = data ? member(*data, u"messages") : nullptr;
        const V8Value::Array* messages = messagesValue ? messagesValue->elements() : nullptr;
        if (!id || !messages)
            continue;
        Date newest = Date::distantPast();
        std::optional<QString> openingText;
        for (const V8Value& element : *messages) {
            const V8Value::Object* message = element.fields();
            if (!message)
                continue;
            if (const OptionalDate created = moment(*message, u"created_at");
                created && *created > newest)
                newest = *created;
            if (!openingText && text(*message, u"sender") == u"human")
                openingText = contentText(*message);
        }
        if (newest > Date::distantPast()) {
            table.insert(*id, Transcript{newest, opening(openingText),
                                         text(*data, u"proxiedCoworkSessionId")});
        }
    }
    return table;
}

// Builds a conversation from a full record and adds what its transcript knows.
std::optional<Conversation> conversation(const V8Value::Object& record,
                                         const Transcripts& transcripts)
{
    // The mere presence of this key marks a full record, whatever its value. Other objects with a
    // "uuid", such as list entries without the key, are turned away here.
    if (!member(record, u"current_leaf_message_uuid"))
        return std::nullopt;
    const std::optional<QString> id = text(record, u"uuid");
    if (!id)
        return std::nullopt;
    const V8Value::Object* settings = object(record, u"settings");
    const auto found = transcripts.constFind(*id);
    const Transcript* transcript = found == transcripts.constEnd() ? nullptr : &*found;

    Conversation c;
    c.id = *id;
    c.name = shown(record, u"name");
    c.updatedAt = moment(record, u"updated_at");
    c.settledAt = moment(record, u"last_settled_at");
    c.readAt = moment(record, u"last_read_at");
    c.activityAt = transcript ? OptionalDate(transcript->newest) : std::nullopt;
    c.isArchived = flag(record, u"is_archived");
    c.artifactTypeID = settings ? text(*settings, u"started_as_artifact_type_id") : std::nullopt;
    c.workspaceSessionID = text(record, u"workspace_session_id");
    // The record's own workspace id goes first; the transcript's is used only in its absence.
    if (!c.workspaceSessionID && transcript)
        c.workspaceSessionID = transcript->work;
    c.sessionID = text(record, u"session_id");
    c.liveStatus = text(record, u"live_status");
    c.needsInput = flag(record, u"needs_input");
    c.needsInputKind = shown(record, u"needs_input_kind");
    return c;
}

// Collects entries from the cached conversation list queries. The quotes belong to the searched
// text, so a longer name that merely contains this one does not match.
Objects listEntries(const Objects& objects)
{
    Objects entries;
    for (const V8Value::Object* o : objects) {
        const std::optional<QString> hash = text(*o, u"queryHash");
        if (!hash || !hash->contains(u"\"chat_conversation_list\""))
            continue;
        const V8Value::Object* state = object(*o, u"state");
        if (!state)
            continue;
        if (const V8Value* data = member(*state, u"data"))
            collectEntries(*data, entries);
    }
    return entries;
}

// Treats the whole buffer as one value; the view borrows `data`, which outlives the call.
std::vector<Conversation> conversations(const QByteArray& data, const Transcripts& transcripts)
{
    return conversations(std::vector<QByteArrayView>{QByteArrayView(data)}, transcripts);
}

// Adds conversations from the richest source to the poorest. `noted` holds the ids already
// covered, so list entries and transcripts add only conversations that the earlier steps did not.
std::vector<Conversation> conversations(const std::vector<QByteArrayView>& values,
                                        const Transcripts& transcripts)
{
    const Decoded decoded = decode(values);
    // These pointers reach into `decoded`, which has to live until the last loop over them ends.
    const Objects objects = decoded.objects();

    // Starts from the transcripts cached in these same values; one passed in by the caller
    // replaces them only when it is strictly newer.
    Transcripts table = transcriptActivity(objects);
    for (auto it = transcripts.constBegin(); it != transcripts.constEnd(); ++it)
        mergeNewer(table, it.key(), it.value());

    std::vector<Conversation> found;
    QSet<QString> noted;
    // Several full records may share an id. All are kept here, and newestPerID() merges them at
    // the end.
    for (const V8Value::Object* o : objects) {
        if (std::optional<Conversation> c = conversation(*o, table)) {
            noted.insert(c->id);
            found.push_back(std::move(*c));
        }
    }

    for (const V8Value::Object* entry : listEntries(objects)) {
        const std::optional<QString> id = text(*entry, u"uuid");
        if (!id || noted.contains(*id))
            continue;
        const auto transcript = table.constFind(*id);
        const bool hasTranscript = transcript != table.constEnd();
        std::optional<QString> name = shown(*entry, u"name");
        // A missing or empty name falls back to the transcript's opening words; with neither,
        // there is nothing to show and the entry is dropped.
        if (!name || name->isEmpty())
            name = hasTranscript ? transcript->opening : std::nullopt;
        if (!name)
            continue;
        // Noted only after the name check, so a nameless entry does not block a later entry with
        // the same id that has a name.
        noted.insert(*id);
        const V8Value::Object* settings = object(*entry, u"settings");
        // Stands in for a missing update or read date, so an entry with nothing but a creation
        // date still has a place in time.
        const OptionalDate created = moment(*entry, u"created_at");
        Conversation c;
        c.id = *id;
        c.name = name;
        c.updatedAt = moment(*entry, u"updated_at");
        if (!c.updatedAt)
            c.updatedAt = created;
        c.settledAt = moment(*entry, u"last_settled_at");
        c.readAt = moment(*entry, u"last_read_at");
        if (!c.readAt)
            c.readAt = created;
        c.activityAt = hasTranscript ? OptionalDate(transcript->newest) : std::nullopt;
        c.isArchived = flag(*entry, u"is_archived");
        c.artifactTypeID =
            settings ? text(*settings, u"started_as_artifact_type_id") : std::nullopt;
        c.workspaceSessionID = hasTranscript ? transcript->work : std::nullopt;
        c.liveStatus = text(*entry, u"live_status");
        c.needsInput = flag(*entry, u"needs_input");
        c.needsInputKind = shown(*entry, u"needs_input_kind");
        c.isNew = true;
        found.push_back(std::move(c));
    }

    // What remains is known by its transcript alone, and needs an opening that is not empty to
    // serve as its name.
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (noted.contains(it.key()) || !it->opening || it->opening->isEmpty())
            continue;
        Conversation c;
        c.id = it.key();
        c.name = it->opening;
        // Read and activity dates are the same moment. The update and settle dates stay unset,
        // which is how standIn() recognizes such a conversation and why status() finds no reason
        // to call it busy.
        c.readAt = it->newest;
        c.activityAt = it->newest;
        c.workspaceSessionID = it->work;
        found.push_back(std::move(c));
    }

    // Values that do not decode still give the records their strings hold; when no value
    // gives anything, every value is read that way.
    std::vector<Conversation> lenient = parseEach(found.empty() ? values : decoded.undecoded);
    std::move(lenient.begin(), lenient.end(), std::back_inserter(found));
    return newestPerID(found);
}

// Takes the text between the last "uuid":" and the next quote, without checking that it is a UUID.
// In {"uuid":"ab"} the key is found at 1 and is 8 long, so the value runs from 9 up to the quote
// at 11. A key written with spaces around the colon is not matched.
std::optional<QString> lastUUID(QStringView text)
{
    static const QString key = QStringLiteral("\"uuid\":\"");
    const qsizetype at = text.lastIndexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + key.size();
    const qsizetype end = text.indexOf(u'"', from);
    if (end < 0)
        return std::nullopt;
    return text.mid(from, end - from).toString();
}

int listParses()
{
    return listParseCount.load();
}

} // namespace purrlot::ClaudeConversations
