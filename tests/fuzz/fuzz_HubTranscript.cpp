// libFuzzer target for the reader of the Claude app's transcript documents ("hub_transcript")
// and the transcripts a conversation list caches: stored values as the app writes them, and
// JSON trees written as such values, so that the reader's own paths are reached and not only
// the value decoder's. Any bytes give a transcript or none, never a crash.
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/V8Reader.h"
#include "fuzz/JsonToV8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace purrlot;

namespace {

void readStored(const QByteArray& stored)
{
    const std::optional<qsizetype> start = V8Reader::payloadStart(stored);
    if (!start)
        return;
    V8Reader reader(stored, *start);
    const auto value = reader.readValue(0);
    if (!value.ok())
        return;
    const ClaudeConversations::Objects objects = value.value().allObjects();
    if (const auto found = ClaudeConversations::transcript(objects)) {
        // A transcript always has its conversation and a moment.
        if (!(found->second.newest > Date::distantPast()))
            std::abort();
    }
    ClaudeConversations::transcriptActivity(objects);
    ClaudeConversations::listEntries(objects);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readStored(bytes);
    if (const std::optional<QByteArray> stored = fuzz::storedFromJson(bytes))
        readStored(*stored);
    return 0;
}
