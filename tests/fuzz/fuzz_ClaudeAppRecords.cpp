// The readers that rebuild the Claude app's records from a file's unpacked bytes: the
// conversation list (decoded, or read from its strings when it does not decode) and the list
// of the app's Code sessions. The bytes are read both as one value and as a LevelDB log or
// table whose values are read one by one. Any bytes give records or none, every record is
// whole, and there is one conversation per id.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/ClaudeCodeSessions.h"
#include "core/claudeapp/ClaudeConversations.h"

#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkConversations(const std::vector<purrlot::ClaudeConversations::Conversation>& all)
{
    QSet<QString> ids;
    for (const auto& c : all) {
        if (ids.contains(c.id))
            std::abort(); // one conversation per id
        ids.insert(c.id);
    }
}

void checkSessions(QByteArrayView bytes)
{
    for (const auto& s : purrlot::ClaudeCodeSessions::parse(bytes)) {
        if (!s.id.startsWith(u"session_"))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkConversations(purrlot::ClaudeConversations::conversations(bytes, {}));
    checkSessions(bytes);
    for (const char* name : {"000003.log", "000005.ldb"}) {
        const auto unpacked = purrlot::ClaudeAppCache::unpack(QString::fromLatin1(name), bytes);
        checkConversations(purrlot::ClaudeConversations::conversations(unpacked.each(), {}));
        for (const QByteArrayView value : unpacked.each())
            checkSessions(value);
    }
    return 0;
}
