#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace purrlot {

// Texts kept of every transcript of a long history, where one lies at the end of another: the
// shorter shares the longer's characters rather than holding a copy. Only an end is shared,
// so that every string still ends where its characters do.

// The characters of `text` from `from` on, sharing its block; a copy where it has none.
inline QString sharedTail(const QString& text, qsizetype from)
{
    auto& data = const_cast<QString::DataPointer&>(text.data_ptr());
    if (!data.d_ptr() || from >= text.size())
        return text.sliced(from);
    data.d_ptr()->ref();
    return QString(QString::DataPointer(data.d_ptr(), data.data() + from, text.size() - from));
}

// `head`, `joint` and `text` as one string, when `text` is the tail of a block that holds the
// other two right before it: the string then shares that block. Nothing otherwise.
inline std::optional<QString> withSharedHead(QStringView head, QChar joint, const QString& text)
{
    auto& data = const_cast<QString::DataPointer&>(text.data_ptr());
    const qsizetype n = head.size() + 1;
    if (!data.d_ptr() || data.freeSpaceAtBegin() < n)
        return std::nullopt;
    char16_t* begin = data.data() - n;
    if (begin[head.size()] != joint || QStringView(begin, head.size()) != head)
        return std::nullopt;
    data.d_ptr()->ref();
    return QString(QString::DataPointer(data.d_ptr(), begin, n + text.size()));
}

} // namespace purrlot
