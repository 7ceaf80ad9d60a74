#include "core/claudeapp/Snappy.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace purrlot::Snappy {

namespace {

// Room after the end of the output buffer, so that short literals and copies can be written
// with whole 16-byte moves and trimmed afterwards.
constexpr qsizetype slop = 64;

// A copy element of 3 bytes yields at most 64 bytes, the best ratio any element has, so no
// block expands its input by more than this factor.
constexpr std::uint64_t maxExpansion = 22;

Failure truncated()
{
    return Failure{Failure::Kind::truncated, 0, 0};
}
Failure badOffset()
{
    return Failure{Failure::Kind::badOffset, 0, 0};
}
Failure mismatch(std::uint64_t expected, std::uint64_t got)
{
    return Failure{Failure::Kind::lengthMismatch, expected, got};
}

inline std::uint32_t loadLE(const unsigned char* p, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v |= std::uint32_t(p[i]) << (8 * i);
    }
    return v;
}

// Appends `length` bytes that start `offset` bytes back. Where the ranges overlap the result
// repeats the last `offset` bytes, exactly as a byte-by-byte copy would.
inline void copyBack(char* op, std::size_t offset, std::size_t length)
{
    const char* src = op - offset;
    if (offset >= 16) {
        // Whole 16-byte moves; each reads only bytes already written. The buffer's slop
        // absorbs the overshoot past `length`.
        for (std::size_t i = 0; i < length; i += 16) {
            std::memcpy(op + i, src + i, 16);
        }
        return;
    }
    if (offset >= 8) {
        for (std::size_t i = 0; i < length; i += 8) {
            std::memcpy(op + i, src + i, 8);
        }
        return;
    }
    // Short offsets: each 8-byte move through a register keeps as many bytes as the distance
    // between source and destination, which doubles every round until it reaches 8.
    char* dst = op;
    std::size_t remaining = length;
    while (std::size_t(dst - src) < 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, src, 8);
        std::memcpy(dst, &chunk, 8);
        const std::size_t kept = std::size_t(dst - src);
        if (remaining <= kept) {
            return;
        }
        remaining -= kept;
        dst += kept;
    }
    for (std::size_t i = 0; i < remaining; i += 8) {
        std::memcpy(dst + i, src + i, 8);
    }
}

// Under the program's heap policy every block above 4 MiB is a mapping of its own, each of
// whose pages faults when first written, and is unmapped when freed. Large outputs are
// therefore kept and written into again once nothing else holds them. A caller that keeps
// what it decoded (the file cache) still holds the last value while the next one is decoded,
// and lets go of it only when it takes the new one: so the buffer before the last is kept
// too, while its caller still holds it, and serves the decode after.
constexpr qsizetype spareFrom = 1024 * 1024;
constexpr qsizetype spareUpTo = 16 * 1024 * 1024;
constexpr int spareCount = 2;

struct Spares {
    std::mutex lock;
    QByteArray buffers[spareCount]; // the latest kept first; empty where none is kept
};

Spares& spares()
{
    static Spares shared;
    return shared;
}

// A buffer of `size` bytes: a kept one when nobody holds it any more and it is of about that
// size (a value kept by its reader must not carry much unused room), else a new one.
QByteArray outputBuffer(qsizetype size)
{
    if (size >= spareFrom) {
        Spares& kept = spares();
        const std::lock_guard lock(kept.lock);
        for (QByteArray& spare : kept.buffers) {
            if (spare.isDetached() && spare.capacity() >= size &&
                spare.capacity() - size <= size / 4) {
                QByteArray out;
                out.swap(spare);
                out.resize(size);
                return out;
            }
        }
    }
    // Exactly the room asked for: growing room would be carried by every value kept.
    return QByteArray(size, Qt::Uninitialized);
}

// Keeps a decode's buffer for the decodes after it, with one kept before it while someone
// still holds that one. A kept buffer that nobody holds now would have served this decode if
// it could, so it is let go.
void keepSpare(const QByteArray& out)
{
    if (out.capacity() < spareFrom || out.capacity() > spareUpTo) {
        return;
    }
    Spares& kept = spares();
    const std::lock_guard lock(kept.lock);
    if (kept.buffers[0].constData() == out.constData()) {
        return;
    }
    QByteArray held;
    for (const QByteArray& spare : kept.buffers) {
        if (!spare.isNull() && !spare.isDetached() && spare.constData() != out.constData()) {
            held = spare;
            break;
        }
    }
    kept.buffers[0] = out;
    kept.buffers[1] = held;
}

// Keeps the buffer of a decode that fails; one that succeeds hands its buffer on instead.
struct KeepSpare {
    const QByteArray& out;
    ~KeepSpare() { keepSpare(out); }
};

} // namespace

Result<QByteArray, Failure> decompress(QByteArrayView input, qsizetype* consumed)
{
    const auto* ip = reinterpret_cast<const unsigned char*>(input.data());
    const auto* const ipEnd = ip + input.size();

    // Preamble: at most five bytes of a little-endian base-128 number.
    std::uint64_t declared = 0;
    for (int shift = 0;; shift += 7) {
        if (ip == ipEnd || shift > 28) {
            return fail(truncated());
        }
        const unsigned char b = *ip++;
        declared |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) {
            break;
        }
    }
    if (declared > maxLength) {
        return fail(truncated());
    }

    // Never reserve more than the remaining input could possibly expand to. No element
    // produces more than 22 bytes per input byte, so the elements can never run past this
    // room unless they also run past the declared length.
    const std::uint64_t possible = std::uint64_t(ipEnd - ip) * maxExpansion;
    const std::uint64_t capacity = declared < possible ? declared : possible;
    QByteArray out = outputBuffer(qsizetype(capacity) + slop);
    const KeepSpare keep{out};
    char* const base = out.data();
    char* op = base;
    char* const opLimit = base + capacity;

    while (ip < ipEnd && op - base < qsizetype(declared)) {
        const unsigned char tag = *ip++;
        if ((tag & 3) == 0) {
            std::uint64_t length = (tag >> 2) + 1;
            if (length > 60) {
                const int extra = int(length) - 60;
                if (ipEnd - ip < extra) {
                    return fail(truncated());
                }
                length = std::uint64_t(loadLE(ip, extra)) + 1;
                ip += extra;
            }
            if (std::uint64_t(ipEnd - ip) < length) {
                return fail(truncated());
            }
            if (length > std::uint64_t(opLimit - op)) {
                return fail(mismatch(declared, std::uint64_t(op - base) + length));
            }
            if (length <= 64 && ipEnd - ip >= 64) {
                // Whole 16-byte moves; the overshoot lands in the slop or is overwritten.
                for (std::uint64_t i = 0; i < length; i += 16) {
                    std::memcpy(op + i, ip + i, 16);
                }
            } else {
                std::memcpy(op, ip, std::size_t(length));
            }
            ip += length;
            op += length;
            continue;
        }

        std::size_t length;
        std::size_t offset;
        switch (tag & 3) {
        case 1:
            if (ip == ipEnd) {
                return fail(truncated());
            }
            length = 4 + ((tag >> 2) & 7);
            offset = (std::size_t(tag >> 5) << 8) | *ip++;
            break;
        case 2:
            if (ipEnd - ip < 2) {
                return fail(truncated());
            }
            length = (tag >> 2) + 1;
            offset = loadLE(ip, 2);
            ip += 2;
            break;
        default:
            if (ipEnd - ip < 4) {
                return fail(truncated());
            }
            length = (tag >> 2) + 1;
            offset = loadLE(ip, 4);
            ip += 4;
            break;
        }
        if (offset == 0 || offset > std::size_t(op - base)) {
            return fail(badOffset());
        }
        if (length > std::size_t(opLimit - op)) {
            return fail(mismatch(declared, std::uint64_t(op - base) + length));
        }
        copyBack(op, offset, length);
        op += length;
    }

    const auto produced = std::uint64_t(op - base);
    if (produced != declared) {
        return fail(mismatch(declared, produced));
    }
    out.truncate(qsizetype(produced));
    keepSpare(out); // shared with the caller, and reused once the caller lets go of it
    if (consumed) {
        *consumed = qsizetype(ip - reinterpret_cast<const unsigned char*>(input.data()));
    }
    return out;
}

} // namespace purrlot::Snappy
