#pragma once

#include "core/base/MaybeText.h"

#include <QExplicitlySharedDataPointer>
#include <QHashFunctions>
#include <QSharedData>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <optional>
#include <utility>

namespace purrlot {

// An optional path, for records kept of every file of a long history, where the paths of one
// folder's files differ only in their names: held either whole, as an optional text, or as the
// part that differs inside a frame that the folder's files share (the folder's path and
// separator before it, the ending their names share after it), so that the folder's path is
// held once for all its files rather than by each. Reads and is set like a MaybeText; what it
// reads is a string made of its parts. A frame may say what comes before each middle in its
// string's block (the head of a session's key, whose tail the file's id is): a middle given so
// is held as that whole string, which its text fills as a MaybeText holds one best.
class MaybePath {
public:
    // What the paths of one folder's files share.
    struct Frame : QSharedData {
        Frame(QString head, QString tail, QString before = QString())
            : head(std::move(head)), tail(std::move(tail)), before(std::move(before))
        {
        }
        const QString head;   // the folder's path and separator
        const QString tail;   // the ending of the names
        const QString before; // what precedes each middle in its string's block
    };
    using SharedFrame = QExplicitlySharedDataPointer<const Frame>;

    MaybePath() = default;
    MaybePath(std::nullopt_t) {}
    MaybePath(const QString& text) : m_middle(text) {}
    MaybePath(const std::optional<QString>& text) : m_middle(text) {}
    MaybePath(const MaybeText& text) : m_middle(text) {}
    // The frame's head, `middle` and the frame's tail; held whole when the frame says what
    // precedes each middle and this one's string's block does not hold that right before it.
    MaybePath(SharedFrame frame, const QString& middle)
    {
        if (frame->before.isEmpty()) {
            m_frame = std::move(frame);
            m_middle = middle;
        } else if (std::optional<QString> whole = withBefore(frame->before, middle)) {
            m_frame = std::move(frame);
            m_middle = *whole;
        } else {
            m_middle = frame->head + middle + frame->tail;
        }
    }

    explicit operator bool() const { return m_middle.has_value(); }
    bool has_value() const { return m_middle.has_value(); }
    QString operator*() const { return text(); }
    MaybeText::Arrow operator->() const { return {text()}; }
    QString value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return text();
    }
    QString value_or(const QString& otherwise) const { return has_value() ? text() : otherwise; }
    void reset() { MaybePath().swap(*this); }
    std::optional<QString> get() const
    {
        return has_value() ? std::optional<QString>(text()) : std::nullopt;
    }
    operator std::optional<QString>() const { return get(); }

    friend bool operator==(const MaybePath& a, const MaybePath& b)
    {
        if (a.m_frame == b.m_frame)
            return a.m_middle == b.m_middle;
        return a.has_value() == b.has_value() && (!a || a.text() == b.text());
    }
    friend bool operator==(const MaybePath& a, const std::optional<QString>& b)
    {
        return a.has_value() == b.has_value() && (!b || a.text() == *b);
    }
    friend bool operator==(const MaybePath& a, const QString& b) { return a && a.text() == b; }
    friend bool operator==(const MaybePath& a, std::nullopt_t) { return !a; }

    // By the path's last characters, which name a file where paths share their folder: alike
    // for equal paths however each is held.
    friend size_t qHash(const MaybePath& path, size_t seed = 0)
    {
        if (!path)
            return seed;
        constexpr qsizetype kept = 40;
        char16_t last[kept];
        qsizetype count = 0;
        const QString held = *path.m_middle;
        const QStringView parts[] = {
            path.m_frame ? QStringView(path.m_frame->tail) : QStringView(), path.middleOf(held),
            path.m_frame ? QStringView(path.m_frame->head) : QStringView()};
        for (QStringView part : parts) {
            for (qsizetype i = part.size() - 1; i >= 0 && count < kept; --i)
                last[kept - 1 - count++] = part[i].unicode();
        }
        return qHash(QStringView(last + kept - count, count), seed);
    }

private:
    void swap(MaybePath& other) noexcept
    {
        m_frame.swap(other.m_frame);
        std::swap(m_middle, other.m_middle);
    }

    // The string of `before` and `middle`, sharing the middle's block, when the block holds
    // exactly that; nothing otherwise.
    static std::optional<QString> withBefore(const QString& before, const QString& middle)
    {
        auto& data = const_cast<QString::DataPointer&>(middle.data_ptr());
        const qsizetype n = before.size();
        if (!data.d_ptr() || data.freeSpaceAtBegin() != n || data.freeSpaceAtEnd() != 0 ||
            QStringView(data.data() - n, n) != before)
            return std::nullopt;
        data.d_ptr()->ref();
        return QString(QString::DataPointer(data.d_ptr(), data.data() - n, n + middle.size()));
    }
    // The middle of the string the middle is held as.
    QStringView middleOf(const QString& held) const
    {
        return m_frame ? QStringView(held).sliced(m_frame->before.size()) : QStringView(held);
    }

    QString text() const
    {
        if (!m_frame || !m_middle)
            return *m_middle;
        const QString held = *m_middle;
        const QStringView middle = middleOf(held);
        const QString& head = m_frame->head;
        const QString& tail = m_frame->tail;
        QString out(head.size() + middle.size() + tail.size(), Qt::Uninitialized);
        QChar* at = std::copy_n(head.constData(), head.size(), out.data());
        at = std::copy_n(middle.constData(), middle.size(), at);
        std::copy_n(tail.constData(), tail.size(), at);
        return out;
    }

    SharedFrame m_frame; // none when held whole
    // The whole path when there is no frame; else the middle, after what the frame says precedes
    // it.
    MaybeText m_middle;
};

} // namespace purrlot
