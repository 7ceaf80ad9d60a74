/*
 * Splits a log's bytes into whole records and a record into its put entries, holding each length
 * against the bytes left before using it. records() joins fragments, putValues() walks one joined
 * record as a batch, and values() chains the two. Nothing is kept between calls.
 */
#include "core/claudeapp/LevelDBLog.h"

#include <algorithm>

namespace purrlot::LevelDBLog {

namespace {

enum RecordType : unsigned char { zero = 0, full = 1, first = 2, middle = 3, last = 4 };

} // namespace

// Each byte carries seven bits, lowest first, and its high bit says that another follows: AC 02
// gives 44 + (2 << 7) = 300. On failure `*value` is untouched, but `*at` may have moved.
bool varint(QByteArrayView data, qsizetype* at, qsizetype end, quint64* value)
{
    end = std::min(end, data.size());
    quint64 result = 0;
    for (int i = 0; i < 10; ++i) {
        if (*at >= end) {
            return false;
        }
        const auto b = static_cast<unsigned char>(data[(*at)++]);
        result |= quint64(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            *value = result;
            return true;
        }
    }
    return false;
}

std::vector<QByteArray> records(QByteArrayView log)
{
    std::vector<QByteArray> result;
    const auto* bytes = reinterpret_cast<const unsigned char*>(log.data());
    const qsizetype size = log.size();
    QByteArray fragments;
    // Middle and last fragments count only after a first; anything else is the tail of a
    // record whose start was lost, and is dropped.
    bool inRecord = false;
    qsizetype at = 0;
    while (size - at >= headerSize) {
        const qsizetype inBlock = at % blockSize;
        // A header never straddles two blocks. At 32761 its seven bytes just fit, with an empty
        // payload; from 32762 on, the rest of the block is skipped.
        if (inBlock > blockSize - headerSize) {
            at += blockSize - inBlock; // the block's trailer
            continue;
        }
        const qsizetype length = bytes[at + 4] | (qsizetype(bytes[at + 5]) << 8);
        const unsigned char type = bytes[at + 6];
        if (type == zero) {
            break;
        }
        const qsizetype payload = at + headerSize;
        // The payload runs past the data, as when the log's last record is only partly written.
        if (length > size - payload) {
            break;
        }
        const QByteArrayView data = log.sliced(payload, length);
        switch (type) {
        // A whole record also drops fragments still open, whose last part never came.
        case full:
            result.emplace_back(data.data(), data.size());
            fragments = QByteArray();
            inRecord = false;
            break;
        case first:
            fragments = data.toByteArray();
            inRecord = true;
            break;
        case middle:
            if (inRecord) {
                fragments.append(data);
            }
            break;
        case last:
            if (inRecord) {
                fragments.append(data);
                result.push_back(std::move(fragments));
            }
            fragments = QByteArray();
            inRecord = false;
            break;
        // A fragment of unknown type is stepped over by its length and leaves an open record open.
        default:
            break;
        }
        at = payload + length;
    }
    return result;
}

// A batch with nothing after its header gives no values. The header's entry count is not
// consulted; the bytes decide where the batch ends.
std::vector<QByteArray> putValues(QByteArrayView batch)
{
    std::vector<QByteArray> result;
    constexpr qsizetype batchHeader = 12; // sequence number and entry count
    const qsizetype end = batch.size();
    if (end <= batchHeader) {
        return result;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(batch.data());
    qsizetype at = batchHeader;
    while (end - at >= 2) {
        const unsigned char tag = bytes[at++];
        quint64 keyLength;
        if (!varint(batch, &at, end, &keyLength) || keyLength > quint64(end - at)) {
            break;
        }
        at += qsizetype(keyLength);
        // The key has been passed already, so the next tag follows directly.
        if (tag != 1) {
            continue; // a deletion: the key alone
        }
        if (at >= end) {
            break;
        }
        quint64 valueLength;
        if (!varint(batch, &at, end, &valueLength) || valueLength > quint64(end - at)) {
            break;
        }
        result.emplace_back(batch.data() + at, qsizetype(valueLength));
        at += qsizetype(valueLength);
    }
    return result;
}

std::vector<QByteArray> values(QByteArrayView log)
{
    std::vector<QByteArray> result;
    for (const QByteArray& record : records(log)) {
        for (QByteArray& value : putValues(record)) {
            result.push_back(std::move(value));
        }
    }
    return result;
}

} // namespace purrlot::LevelDBLog
