#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <utility>

namespace purrlot {

// An optional text in two thirds of the room of a text, for records kept of every transcript or
// session of a long history, where a text's own pointer to its characters and an optional's
// flag and padding cost a third again and more per text: it holds the string's shared block,
// where the characters begin in it and how many there are, and shares the block with every
// string made of it. A text given empty stays an empty one that is not none. Reads and is set
// like a std::optional<QString>, so a record's field can be either; what it reads is a
// string sharing its characters, not a reference to one it holds.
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
    MaybeText(const MaybeText& other)
        : m_block(other.m_block), m_begin(other.m_begin), m_size(other.m_size)
    {
        if (m_block)
            m_block->ref();
    }
    MaybeText(MaybeText&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr)), m_begin(other.m_begin),
          m_size(std::exchange(other.m_size, none))
    {
    }
    MaybeText& operator=(const MaybeText& other)
    {
        MaybeText copy(other);
        swap(copy);
        return *this;
    }
    MaybeText& operator=(MaybeText&& other) noexcept
    {
        MaybeText taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~MaybeText() { release(); }

    explicit operator bool() const { return m_size != none; }
    bool has_value() const { return m_size != none; }
    QString operator*() const { return text(); }
    // A string of the text, for `->`: it lives until the end of the full expression.
    struct Arrow {
        QString text;
        const QString* operator->() const { return &text; }
    };
    Arrow operator->() const { return {text()}; }
    QString value() const
    {
        if (m_size == none)
            throw std::bad_optional_access();
        return text();
    }
    QString value_or(const QString& otherwise) const { return m_size == none ? otherwise : text(); }
    void reset() { MaybeText().swap(*this); }
    std::optional<QString> get() const
    {
        return m_size == none ? std::nullopt : std::optional<QString>(text());
    }
    operator std::optional<QString>() const { return get(); }

    friend bool operator==(const MaybeText& a, const MaybeText& b)
    {
        return (a.m_size == none) == (b.m_size == none) && a.view() == b.view();
    }
    friend bool operator==(const MaybeText& a, const std::optional<QString>& b)
    {
        return a.has_value() == b.has_value() && (!b || a.view() == QStringView(*b));
    }
    friend bool operator==(const MaybeText& a, const QString& b)
    {
        return a.has_value() && a.view() == QStringView(b);
    }
    friend bool operator==(const MaybeText& a, QStringView b)
    {
        return a.has_value() && a.view() == b;
    }
    friend bool operator==(const MaybeText& a, std::nullopt_t) { return !a.has_value(); }

private:
    using Block = QTypedArrayData<char16_t>;
    static constexpr std::int32_t none = -1;

    void swap(MaybeText& other) noexcept
    {
        std::swap(m_block, other.m_block);
        std::swap(m_begin, other.m_begin);
        std::swap(m_size, other.m_size);
    }

    // Shares the string's block; characters held by no block (a literal's, or a null or empty
    // string's) are copied into one of their own, but for none at all.
    void hold(const QString& text)
    {
        auto& data = const_cast<QString::DataPointer&>(text.data_ptr());
        if (text.isEmpty()) {
            m_size = 0;
            return;
        }
        if (!data.d_ptr()) {
            hold(QString(text.constData(), text.size()));
            return;
        }
        m_block = data.d_ptr();
        m_block->ref();
        m_begin = std::int32_t(data.freeSpaceAtBegin());
        m_size = std::int32_t(text.size());
    }

    void release()
    {
        if (m_block && !m_block->deref())
            Block::deallocate(m_block);
    }

    const char16_t* begin() const
    {
        return Block::dataStart(m_block, alignof(Block::AlignmentDummy)) + m_begin;
    }
    QStringView view() const { return m_block ? QStringView(begin(), m_size) : QStringView(); }

    QString text() const
    {
        if (!m_block)
            return m_size == none ? QString() : QStringLiteral("");
        m_block->ref();
        return QString(QString::DataPointer(m_block, const_cast<char16_t*>(begin()), m_size));
    }

    Block* m_block = nullptr; // none when empty or none
    std::int32_t m_begin = 0; // in characters from the start of the block's room
    std::int32_t m_size = none;
};

} // namespace purrlot
