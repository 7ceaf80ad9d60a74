#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// LevelDB's write-ahead log: 32 KiB blocks of records (split into fragments across blocks),
// each record one write batch. Checksums are not verified; damage ends the reading early and
// keeps what came before it.
namespace purrlot::LevelDBLog {

inline constexpr qsizetype blockSize = 32768;
inline constexpr qsizetype headerSize = 7;

// A little-endian base-128 number of at most ten bytes that starts at `*at` and must end
// before `end` (and the data's end); `*at` moves past the bytes read.
bool varint(QByteArrayView data, qsizetype* at, qsizetype end, quint64* value);

// The records of the log, fragments joined, in file order. A record whose last fragment
// never came, or whose first fragment is missing, is dropped.
std::vector<QByteArray> records(QByteArrayView log);

// The values of the put entries of one write batch, in order, as stored (not unpacked).
std::vector<QByteArray> putValues(QByteArrayView batch);

// The values of every put in the log, in file order, as stored.
std::vector<QByteArray> values(QByteArrayView log);

} // namespace purrlot::LevelDBLog
