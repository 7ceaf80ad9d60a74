#pragma once

#include "core/base/Result.h"
#include "core/claudeapp/V8Value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace purrlot {

// Decodes one value of V8's serialisation format (as the Claude app's IndexedDB stores its
// records) into a V8Value tree. Every length is checked against the bytes left, nesting is
// bounded, and nothing partial is returned.
class V8Reader {
public:
    struct Failure {
        enum class Kind { unknownTag, malformed, ended, tooDeep, noPayload };
        Kind kind = Kind::ended;
        std::uint8_t tag = 0; // unknownTag: the tag byte
        qsizetype at = 0;     // unknownTag: where that byte stands
        QString message;      // malformed: what was wrong

        bool operator==(const Failure&) const = default;
    };

    // Values nest at most this deep (0 is the outermost).
    static constexpr int maxDepth = 63;
    // Dense arrays may declare at most this many elements.
    static constexpr std::uint64_t maxArrayLength = 999'999;

    // The first index i >= 2 with byte i - 2 = 0xFF and byte i = 'o': where an object value
    // begins after V8's version header. Nothing for data of 3 bytes or fewer.
    static std::optional<qsizetype> payloadStart(QByteArrayView data);

    // Shares the bytes (they are never changed) and starts reading at `at`.
    V8Reader(QByteArray data, qsizetype at);

    // One value at the current position; the position ends just after it.
    Result<V8Value, Failure> readValue(int depth = 0);
    // The value at payloadStart.
    static Result<V8Value, Failure> document(const QByteArray& data);

    qsizetype index() const { return m_index; }

private:
    struct Stop {
        Failure failure;
    };

    V8Value value(int depth);
    std::uint64_t varint();
    double float64();
    const char* take(std::uint64_t count);
    void skipPadding();
    std::optional<QString> readKey(int depth);
    V8Value readObject(int depth);
    V8Value readDenseArray(int depth);
    V8Value readSparseArray(int depth);
    V8Value readMap(int depth);
    V8Value readSet(int depth);

    [[noreturn]] void ended();
    [[noreturn]] void malformed(const char* message);

    QByteArray m_data;
    const unsigned char* m_bytes = nullptr;
    qsizetype m_size = 0;
    qsizetype m_index = 0;
    std::unordered_map<std::string_view, QString> m_keys;
};

} // namespace purrlot
