// The readers that rebuild the Claude app's records from a file's unpacked bytes: the
// conversation list (decoded, or read from its strings when it does not decode) and the list
// of the app's Code sessions. Any bytes give records or none, and every record is whole.
#include "core/claudeapp/ClaudeCodeSessions.h"
#include "core/claudeapp/ClaudeConversations.h"

#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QSet<QString> ids;
    for (const auto& c : purrlot::ClaudeConversations::conversations(bytes, {})) {
        if (ids.contains(c.id))
            std::abort(); // one conversation per id
        ids.insert(c.id);
    }
    for (const auto& s : purrlot::ClaudeCodeSessions::parse(bytes)) {
        if (!s.id.startsWith(u"session_"))
            std::abort();
    }
    return 0;
}
