// The Cowork readers over a file's bytes: the task notifications of Local Storage (as raw bytes,
// and as a log or a table file, unpacked by its format) and the catalogue's records. Any bytes
// give events and records or none, without a crash, a leak or undefined behaviour.
#include "core/claudeapp/CoworkCatalogue.h"
#include "core/claudeapp/CoworkEvent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    using purrlot::CoworkEvent;
    for (const QString name : {QStringLiteral("000003.log"), QStringLiteral("000005.ldb"),
                               QStringLiteral("LOG")}) {
        // A record cannot be longer than the bytes it was found in.
        for (const CoworkEvent& event : CoworkEvent::scanFile(name, bytes)) {
            if (event.sessionID.size() > bytes.size())
                std::abort();
        }
    }
    for (const auto& entry : purrlot::CoworkCatalogue::parse(bytes)) {
        if (entry.id.size() > bytes.size())
            std::abort();
    }
    return 0;
}
