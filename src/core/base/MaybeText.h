#pragma once

#include <QString>
#include <optional>

namespace purrlot {

// An optional text in the room of a text, for records kept of every transcript of a long
// history, where an optional's flag and padding cost a third again per text: none is a null
// string, and a text given empty stays an empty one that is not null.
class MaybeText {
public:
    MaybeText() = default;
    MaybeText(const QString& text) : m_text(text.isNull() ? QStringLiteral("") : text) {}
    MaybeText(const std::optional<QString>& text)
        : m_text(text ? MaybeText(*text).m_text : QString())
    {
    }

    explicit operator bool() const { return !m_text.isNull(); }
    const QString& operator*() const { return m_text; }
    std::optional<QString> get() const
    {
        return m_text.isNull() ? std::nullopt : std::optional<QString>(m_text);
    }

private:
    QString m_text;
};

} // namespace purrlot
