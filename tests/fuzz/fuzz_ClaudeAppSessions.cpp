// The Claude app's Code session records (claude-code-sessions/*/*/local_*.json): whatever a
// record's first bytes hold, the id found is a lower-case UUID or nothing.
#include "core/session/SessionIDs.h"
#include "core/claudeapp/ClaudeAppSessions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The reader looks at 256 bytes, then at 4 KiB when those name the session.
    for (const qsizetype limit : {qsizetype(256), qsizetype(4096)}) {
        const QByteArrayView head = bytes.first(std::min(limit, bytes.size()));
        const auto id = purrlot::ClaudeAppSessions::cliSessionID(head);
        if (id && !purrlot::SessionIDs::isUUID(*id))
            std::abort();
    }
    return 0;
}
