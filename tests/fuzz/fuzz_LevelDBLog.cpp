/*
 * Splits arbitrary bytes into log records and each record into its put values, and aborts if a
 * value outgrows its record.
 */
#include "core/claudeapp/LevelDBLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype total = 0;
    for (const QByteArray& record : purrlot::LevelDBLog::records(bytes)) {
        total += record.size();
        for (const QByteArray& value : purrlot::LevelDBLog::putValues(record)) {
            if (value.size() > record.size()) {
                std::abort();
            }
        }
    }
    // Summed over the records, so repeated input bytes can show even when each record fits.
    if (total > bytes.size()) {
        std::abort();
    }
    return 0;
}
