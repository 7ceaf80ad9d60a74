#include "core/claudeapp/Snappy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <snappy.h>
#include <string>

// Our decoder against the reference: whatever libsnappy accepts as one whole block we must
// decode to the same bytes, and nothing we accept may break our own promises.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype consumed = -1;
    const auto result = purrlot::Snappy::decompress(input, &consumed);
    if (result.ok()) {
        if (consumed <= 0 || consumed > input.size()) {
            std::abort();
        }
        if (std::uint64_t(result.value().size()) > purrlot::Snappy::maxLength) {
            std::abort();
        }
    }
    // Valid blocks of every shape: the input compressed by libsnappy must come back whole.
    {
        std::string packed;
        snappy::Compress(input.data(), size, &packed);
        const auto back =
            purrlot::Snappy::decompress(QByteArrayView(packed.data(), qsizetype(packed.size())));
        if (!back.ok() || back.value() != QByteArrayView(input)) {
            std::abort();
        }
    }

    // libsnappy adds one to a four-byte literal length in 32 bits, so FF FF FF FF wraps to an
    // empty literal there; we read it as the 4 GiB it says. Leave such inputs out of the
    // comparison.
    static constexpr char wrapping[] = {char(0xFC), char(0xFF), char(0xFF), char(0xFF), char(0xFF)};
    if (input.indexOf(QByteArrayView(wrapping, 5)) >= 0) {
        return 0;
    }
    // libsnappy sizes (and zero-fills) its output to the declared length before it reads a
    // single element, so most inputs, which declare megabytes they do not hold, would cost a
    // fill of up to 64 MiB each. Its validator allocates nothing; only a valid block, which
    // really expands to its declared length, is decoded by it.
    std::size_t declared = 0;
    if (snappy::GetUncompressedLength(input.data(), size, &declared) &&
        declared <= purrlot::Snappy::maxLength &&
        snappy::IsValidCompressedBuffer(input.data(), size)) {
        std::string expected;
        if (snappy::Uncompress(input.data(), size, &expected)) {
            if (!result.ok() || consumed != input.size() ||
                std::size_t(result.value().size()) != expected.size() ||
                std::memcmp(result.value().constData(), expected.data(), expected.size()) != 0) {
                std::abort();
            }
        }
    }
    return 0;
}
