/*
 * Decodes the binary XSETTINGS property into a table of names and values, then reads the motion
 * and contrast preferences out of that table. parse() walks the records with Reader, a cursor that
 * compares each read with the bytes left, so cut-off data ends the walk. options() needs only the
 * finished table.
 */
#include "platform/x11/XSettingsData.h"

#include <cstdint>

namespace purrlot::XSettingsData {

namespace {

enum Type : std::uint8_t { integer = 0, string = 1, colour = 2 };

// A read that returns false has found too few bytes and leaves the position where it was. The
// views from text() point into the caller's bytes, which must outlive them.
class Reader {
public:
    Reader(QByteArrayView bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    qsizetype left() const { return m_bytes.size() - m_at; }
    bool skip(qsizetype count)
    {
        if (count < 0 || count > left())
            return false;
        m_at += count;
        return true;
    }
    bool card8(std::uint8_t& value)
    {
        if (left() < 1)
            return false;
        value = std::uint8_t(m_bytes[m_at++]);
        return true;
    }
    bool card16(std::uint16_t& value)
    {
        std::uint32_t wide = 0;
        if (!number(2, wide))
            return false;
        value = std::uint16_t(wide);
        return true;
    }
    bool card32(std::uint32_t& value) { return number(4, value); }
    bool text(qsizetype length, QByteArrayView& value)
    {
        if (length < 0 || length > left())
            return false;
        value = m_bytes.sliced(m_at, length);
        m_at += length;
        // Padded to a multiple of four; the padding of the very last record may be missing.
        const qsizetype pad = (4 - length % 4) % 4;
        // A length of 5 gives a pad of 3, a length of 8 none. Taking the smaller number keeps the
        // position from passing the end, so left() never turns negative.
        m_at += std::min(pad, left());
        return true;
    }

private:
    bool number(int width, std::uint32_t& value)
    {
        if (left() < width)
            return false;
        value = 0;
        for (int i = 0; i < width; ++i) {
            // The cast to unsigned comes first so that a byte of 0x80 or more does not spread its
            // sign over the upper bits. The bytes 01 02 give 0x0102 in big-endian order and 0x0201
            // otherwise.
            const std::uint32_t byte = std::uint8_t(m_bytes[m_at + i]);
            value |= m_bigEndian ? byte << (8 * (width - 1 - i)) : byte << (8 * i);
        }
        m_at += width;
        return true;
    }

    QByteArrayView m_bytes;
    bool m_bigEndian;
    qsizetype m_at = 0;
};

} // namespace

QHash<QString, QVariant> parse(QByteArrayView bytes)
{
    QHash<QString, QVariant> settings;
    // The header takes 12 bytes: the byte order and three unused bytes, the serial, and the record
    // count.
    if (bytes.size() < 12)
        return settings;
    const auto order = std::uint8_t(bytes[0]);
    if (order > 1) // LSBFirst 0, MSBFirst 1
        return settings;
    Reader in(bytes, order == 1);
    std::uint32_t serial = 0;
    std::uint32_t count = 0;
    if (!in.skip(4) || !in.card32(serial) || !in.card32(count))
        return settings;
    // A count larger than the data holds does no harm to the result: the first failed read ends
    // the loop.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t type = 0;
        std::uint16_t nameLength = 0;
        QByteArrayView name;
        std::uint32_t changed = 0;
        if (!in.card8(type) || !in.skip(1) || !in.card16(nameLength) ||
            !in.text(nameLength, name) || !in.card32(changed))
            break;
        QVariant value;
        if (type == integer) {
            std::uint32_t raw = 0;
            if (!in.card32(raw))
                break;
            value = int(std::int32_t(raw));
        } else if (type == string) {
            std::uint32_t length = 0;
            QByteArrayView text;
            if (!in.card32(length) || length > std::uint32_t(in.left()) ||
                !in.text(qsizetype(length), text))
                break;
            value = QString::fromUtf8(text);
        } else if (type == colour) {
            // A colour is four 16-bit channels, 8 bytes in all. The value stays invalid, so
            // nothing is stored below.
            if (!in.skip(8))
                break;
        } else {
            break; // an unknown type has a body of unknown length
        }
        // Should a name occur twice, the later record replaces the earlier.
        if (value.isValid() && !name.isEmpty())
            settings.insert(QString::fromLatin1(name), value);
    }
    return settings;
}

AccessibilityDisplay::Options options(const QHash<QString, QVariant>& settings)
{
    AccessibilityDisplay::Options result;
    const QVariant animations = settings.value(QStringLiteral("Gtk/EnableAnimations"));
    // The type check matters: a missing setting is an invalid QVariant whose toInt() is also 0,
    // which would read as animations switched off.
    result.reduceMotion = animations.typeId() == QMetaType::Int && animations.toInt() == 0;
    const QVariant theme = settings.value(QStringLiteral("Net/ThemeName"));
    result.increaseContrast =
        theme.typeId() == QMetaType::QString &&
        theme.toString().contains(QStringLiteral("HighContrast"), Qt::CaseInsensitive);
    return result;
}

} // namespace purrlot::XSettingsData
