#pragma once

#include <QAtomicInt>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

namespace purrlot {

// An optional text in the room of a pointer, for records kept of every transcript or session
// of a long history, where a string's own pointer to its characters and size, and an
// optional's flag and padding, cost twice that and more per text: it holds the string's shared
// block, whose room the characters fill from its start to its end as most such texts are made,
// and shares the block with every string made of it. A text that fills only part of its
// block is held through a small shared record of where it begins and how many characters it
// has. A long text kept and seldom read may be held packed instead, as Latin-1 bytes at half
// the room, or UTF-8 bytes where most of its characters are ASCII (`packed`). A text given
// empty stays an empty one that is not none. Reads and is set like a std::optional<QString>,
// so a record's field can be either; what it reads is a string sharing its characters, not a
// reference to one it holds.
class MaybeText {
public:
    MaybeText() = default;
    MaybeText(std::nullopt_t) {}
    MaybeText(const QString& text) { hold(text); }
    MaybeText(const std::optional<QString>& text)
    {
        if (text)
            hold(*text);
    }
    MaybeText(const MaybeText& other) : m_held(other.m_held) { ref(); }

    // The text held as Latin-1 bytes where every character is one, else as UTF-8 bytes where
    // those take less room than its characters, else as `MaybeText(text)`: for a long text that
    // is kept and seldom read, as each string read of it is a copy of its own, which shares
    // nothing with the string it was given. A text whose UTF-8 bytes would not read back as
    // the very same characters (a lone surrogate, a leading byte-order mark, which reading
    // UTF-8 drops) stays a string.
    static MaybeText packed(const std::optional<QString>& text)
    {
        // A size beyond what a packed text's header holds stays a string.
        constexpr qsizetype longest = (qsizetype(1) << 30) - 1;
        if (!text || text->isEmpty() || text->size() > longest)
            return MaybeText(text);
        if (std::all_of(text->cbegin(), text->cend(), [](QChar c) { return c.unicode() < 0x100; }))
            return packedAs(*text, QByteArrayView(), false);
        const qsizetype bytes = utf8Size(*text);
        if (bytes < 0 || bytes >= 2 * text->size() || bytes > longest)
            return MaybeText(text);
        const QByteArray utf8 = text->toUtf8();
        if (utf8.size() != bytes)
            return MaybeText(text);
        return packedAs(*text, utf8, true);
    }
    MaybeText(MaybeText&& other) noexcept : m_held(std::exchange(other.m_held, none)) {}
    MaybeText& operator=(const MaybeText& other)
    {
        MaybeText copy(other);
        std::swap(m_held, copy.m_held);
        return *this;
    }
    MaybeText& operator=(MaybeText&& other) noexcept
    {
        MaybeText taken(std::move(other));
        std::swap(m_held, taken.m_held);
        return *this;
    }
    ~MaybeText() { release(); }

    // The Latin-1 bytes of a text held packed as such, read where they lie; empty when the
    // text is held otherwise. Valid while a MaybeText holds the text.
    QLatin1StringView packedBytes() const
    {
        return isPacked() && !packedText()->utf8 ? latin1() : QLatin1StringView();
    }

    // The bytes the characters take as held: two a character in a string's block, one a byte
    // packed.
    std::size_t heldBytes() const
    {
        if (!holdsBlock())
            return 0;
        return isPacked() ? std::size_t(packedText()->size) : 2 * std::size_t(size());
    }

    explicit operator bool() const { return m_held != none; }
    bool has_value() const { return m_held != none; }
    QString operator*() const { return text(); }
    // A string of the text, for `->`: it lives until the end of the full expression.
    struct Arrow {
        QString text;
        const QString* operator->() const { return &text; }
    };
    Arrow operator->() const { return {text()}; }
    QString value() const
    {
        if (m_held == none)
            throw std::bad_optional_access();
        return text();
    }
    QString value_or(const QString& otherwise) const { return m_held == none ? otherwise : text(); }
    void reset() { MaybeText().swap(*this); }
    std::optional<QString> get() const
    {
        return m_held == none ? std::nullopt : std::optional<QString>(text());
    }
    operator std::optional<QString>() const { return get(); }

    friend bool operator==(const MaybeText& a, const MaybeText& b)
    {
        // The very block, or the very record of a part of one, holds the very characters.
        if (a.m_held == b.m_held)
            return true;
        if (!a.has_value() || !b.has_value())
            return false;
        if (b.isPacked() && b.packedText()->utf8)
            return a.equals(QStringView(b.text()));
        if (b.isPacked())
            return a.equals(b.latin1());
        return a.equals(b.view());
    }
    friend bool operator==(const MaybeText& a, const std::optional<QString>& b)
    {
        return a.has_value() == b.has_value() && (!b || a.equals(QStringView(*b)));
    }
    friend bool operator==(const MaybeText& a, const QString& b)
    {
        return a.has_value() && a.equals(QStringView(b));
    }
    friend bool operator==(const MaybeText& a, QStringView b)
    {
        return a.has_value() && a.equals(b);
    }
    friend bool operator==(const MaybeText& a, std::nullopt_t) { return !a.has_value(); }

private:
    using Block = QTypedArrayData<char16_t>;
    // A text that fills only part of its block: the block, where the characters begin in it
    // and how many there are.
    struct Part {
        QAtomicInt refs;
        Block* block;
        qsizetype begin;
        qsizetype size;
    };
    // A packed text: its Latin-1 or UTF-8 bytes follow.
    struct Packed {
        QAtomicInt refs;
        std::int32_t size : 31;
        bool utf8 : 1;
    };
    // What `m_held` is besides a block, a part or a packed text: none, or an empty text, at
    // addresses where nothing lies. The three lie at addresses that are multiples of eight; a
    // part's is held with its lowest bit set, a packed text's with the next.
    static constexpr std::uintptr_t none = 0;
    static constexpr std::uintptr_t empty = 8;
    static constexpr std::uintptr_t partBit = 1;
    static constexpr std::uintptr_t packedBit = 2;
    static constexpr std::uintptr_t tagBits = partBit | packedBit;

    void swap(MaybeText& other) noexcept { std::swap(m_held, other.m_held); }

    bool isPart() const { return (m_held & partBit) != 0; }
    bool isPacked() const { return (m_held & packedBit) != 0; }
    Part* part() const { return reinterpret_cast<Part*>(m_held & ~tagBits); }
    Packed* packedText() const { return reinterpret_cast<Packed*>(m_held & ~tagBits); }
    // The text's bytes, given as `utf8` or its characters as Latin-1 bytes.
    static MaybeText packedAs(const QString& text, QByteArrayView utf8, bool isUtf8)
    {
        const auto size = static_cast<std::int32_t>(isUtf8 ? utf8.size() : text.size());
        void* room = ::operator new(sizeof(Packed) + std::size_t(size));
        auto* held = new (room) Packed{QAtomicInt(1), size, isUtf8};
        auto* bytes = reinterpret_cast<char*>(held + 1);
        if (isUtf8)
            std::copy_n(utf8.data(), size, bytes);
        else
            for (std::int32_t i = 0; i < size; ++i)
                bytes[i] = static_cast<char>(text[i].unicode());
        MaybeText out;
        out.m_held = reinterpret_cast<std::uintptr_t>(held) | packedBit;
        return out;
    }
    // The UTF-8 bytes the text takes; -1 when it holds a lone surrogate, or begins with a
    // byte-order mark, which would not read back.
    static qsizetype utf8Size(QStringView text)
    {
        if (text.front().unicode() == 0xfeff)
            return -1;
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                bytes += 1;
            } else if (c < 0x800) {
                bytes += 2;
            } else if (QChar::isHighSurrogate(c)) {
                if (i + 1 == text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                    return -1;
                bytes += 4;
                ++i;
            } else if (QChar::isLowSurrogate(c)) {
                return -1;
            } else {
                bytes += 3;
            }
        }
        return bytes;
    }
    QLatin1StringView latin1() const
    {
        return QLatin1StringView(reinterpret_cast<const char*>(packedText() + 1),
                                 packedText()->size);
    }
    Block* block() const
    {
        return isPart() ? part()->block : reinterpret_cast<Block*>(m_held);
    }
    bool holdsBlock() const { return m_held != none && m_held != empty; }

    // Shares the string's block; characters held by no block (a literal's, or a null or empty
    // string's) are copied into one of their own, but for none at all.
    void hold(const QString& text)
    {
        auto& data = const_cast<QString::DataPointer&>(text.data_ptr());
        if (text.isEmpty()) {
            m_held = empty;
            return;
        }
        if (!data.d_ptr()) {
            hold(QString(text.constData(), text.size()));
            return;
        }
        Block* block = data.d_ptr();
        block->ref();
        if (data.freeSpaceAtBegin() == 0 && block->alloc == text.size()) {
            m_held = reinterpret_cast<std::uintptr_t>(block);
            return;
        }
        m_held = reinterpret_cast<std::uintptr_t>(
                     new Part{QAtomicInt(1), block, data.freeSpaceAtBegin(), text.size()}) |
                 partBit;
    }

    void ref() const
    {
        if (isPart())
            part()->refs.ref();
        else if (isPacked())
            packedText()->refs.ref();
        else if (holdsBlock())
            block()->ref();
    }

    void release()
    {
        if (!holdsBlock())
            return;
        if (isPacked()) {
            Packed* held = packedText();
            if (!held->refs.deref()) {
                held->~Packed();
                ::operator delete(held);
            }
            return;
        }
        if (isPart()) {
            Part* held = part();
            if (held->refs.deref())
                return;
            if (!held->block->deref())
                Block::deallocate(held->block);
            delete held;
            return;
        }
        if (Block* held = block(); !held->deref())
            Block::deallocate(held);
    }

    const char16_t* begin() const
    {
        const char16_t* start = Block::dataStart(block(), alignof(Block::AlignmentDummy));
        return isPart() ? start + part()->begin : start;
    }
    qsizetype size() const { return isPart() ? part()->size : block()->alloc; }
    // Not of a packed text.
    QStringView view() const { return holdsBlock() ? QStringView(begin(), size()) : QStringView(); }
    // Of a text that is there.
    bool equals(QStringView other) const
    {
        if (isPacked() && packedText()->utf8)
            return QtPrivate::compareStrings(utf8(), other) == 0;
        return isPacked() ? latin1() == other : view() == other;
    }
    bool equals(QLatin1StringView other) const
    {
        if (isPacked() && packedText()->utf8)
            return QtPrivate::compareStrings(utf8(), other) == 0;
        return isPacked() ? latin1() == other : view() == other;
    }
    QUtf8StringView utf8() const
    {
        return QUtf8StringView(reinterpret_cast<const char*>(packedText() + 1),
                               packedText()->size);
    }

    QString text() const
    {
        if (!holdsBlock())
            return m_held == none ? QString() : QStringLiteral("");
        if (isPacked())
            return packedText()->utf8 ? QString::fromUtf8(utf8()) : QString(latin1());
        Block* held = block();
        held->ref();
        return QString(QString::DataPointer(held, const_cast<char16_t*>(begin()), size()));
    }

    // A block, a part with `partBit` set, a packed text with `packedBit` set, `empty` or `none`.
    std::uintptr_t m_held = none;
};

} // namespace purrlot
