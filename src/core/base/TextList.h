#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <utility>

namespace purrlot {

// A list of texts in the room of a pointer, for records kept of every transcript of a long
// history, where a list's own pointers to its block and its first text and its size cost three
// times that: it holds the list's shared block, whose room the texts fill from its start to its
// end as a list copied or interned is made, and shares the block with every list read of it. A
// list that fills only part of its block is copied into one it fills. Reads as the QStringList
// it holds; empty when none was given.
class TextList {
public:
    TextList() = default;
    TextList(const QStringList& texts) { hold(texts); }
    TextList(std::initializer_list<QString> texts) { hold(QStringList(texts)); }
    TextList(const TextList& other) : m_block(other.m_block)
    {
        if (m_block)
            m_block->ref();
    }
    TextList(TextList&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    TextList& operator=(TextList other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~TextList()
    {
        // The list read of it takes this holder's share: the last one out destroys the texts.
        if (m_block)
            QStringList adopted(QArrayDataPointer<QString>(m_block, begin(), size()));
    }

    bool isEmpty() const { return m_block == nullptr; }
    qsizetype size() const { return m_block ? m_block->alloc : 0; }
    QStringList list() const
    {
        if (!m_block)
            return {};
        m_block->ref();
        return QStringList(QArrayDataPointer<QString>(m_block, begin(), size()));
    }
    operator QStringList() const { return list(); }

    friend bool operator==(const TextList& a, const TextList& b)
    {
        return a.m_block == b.m_block ||
               std::equal(a.begin(), a.begin() + a.size(), b.begin(), b.begin() + b.size());
    }
    friend bool operator==(const TextList& a, const QStringList& b)
    {
        return std::equal(a.begin(), a.begin() + a.size(), b.cbegin(), b.cend());
    }

private:
    using Block = QTypedArrayData<QString>;

    QString* begin() const
    {
        return m_block ? Block::dataStart(m_block, alignof(Block::AlignmentDummy)) : nullptr;
    }

    void hold(const QStringList& texts)
    {
        if (texts.isEmpty())
            return;
        // A list whose texts fill its room fills its block from the start: its block lies just
        // before its first text.
        if (texts.capacity() == texts.size()) {
            constexpr std::size_t alignment = alignof(Block::AlignmentDummy);
            constexpr std::size_t header = (sizeof(QArrayData) + alignment - 1) & ~(alignment - 1);
            auto* first = const_cast<QString*>(texts.constData());
            m_block = reinterpret_cast<Block*>(reinterpret_cast<char*>(first) - header);
            Q_ASSERT(begin() == first);
            m_block->ref();
            Q_ASSERT(list().isSharedWith(texts));
            return;
        }
        // A block of the list's size, the texts copied into it, sharing their characters.
        const auto [block, room] = Block::allocate(texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            new (room + i) QString(texts[i]);
        m_block = block;
    }

    Block* m_block = nullptr; // filled from its start to its end; none when empty
};

} // namespace purrlot
