#include "core/claudeapp/ClaudeAppCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Table walking, blob wrappers and the probe on whatever bytes a file might hold.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* name : {"000005.ldb", "000004.log", "blob"}) {
        const auto unpacked = purrlot::ClaudeAppCache::unpack(QString::fromLatin1(name), bytes);
        if (unpacked.data.size() > purrlot::ClaudeAppCache::maxFileSize) {
            std::abort();
        }
    }
    (void)purrlot::ClaudeAppCache::unpackValue(bytes);
    return 0;
}
