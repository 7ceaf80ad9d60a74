/*
 * Decodes arbitrary bytes as one value from offset 0, then asks each member of the objects found
 * for its moment.
 */
#include "core/claudeapp/V8Reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    purrlot::V8Reader reader(bytes, 0);
    const auto value = reader.readValue(0);
    if (value.ok()) {
        // Success must have used at least one byte; an index equal to the size means all were
        // read.
        if (reader.index() <= 0 || reader.index() > bytes.size()) {
            std::abort();
        }
        for (const auto* object : value.value().allObjects()) {
            for (const auto& member : *object) {
                (void)member.value.moment();
            }
        }
    }
    (void)purrlot::V8Reader::document(bytes);
    return 0;
}
