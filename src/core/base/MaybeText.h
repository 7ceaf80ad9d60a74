#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

namespace purrlot {

// An optional text in the room of a text, for records kept of every transcript or session of a
// long history, where an optional's flag and padding cost a third again per text: none is a
// null string, and a text given empty stays an empty one that is not null. Reads and is set
// like a std::optional<QString>, so a record's field can be either.
class MaybeText {
public:
    MaybeText() = default;
    MaybeText(std::nullopt_t) {}
    MaybeText(const QString& text) : m_text(text.isNull() ? QStringLiteral("") : text) {}
    MaybeText(QString&& text)
        : m_text(text.isNull() ? QStringLiteral("") : QString(std::move(text)))
    {
    }
    MaybeText(const std::optional<QString>& text)
        : m_text(text ? MaybeText(*text).m_text : QString())
    {
    }
    MaybeText(std::optional<QString>&& text)
        : m_text(text ? MaybeText(std::move(*text)).m_text : QString())
    {
    }

    explicit operator bool() const { return !m_text.isNull(); }
    bool has_value() const { return !m_text.isNull(); }
    const QString& operator*() const& { return m_text; }
    QString&& operator*() && { return std::move(m_text); }
    const QString* operator->() const { return &m_text; }
    const QString& value() const
    {
        if (m_text.isNull())
            throw std::bad_optional_access();
        return m_text;
    }
    QString value_or(const QString& otherwise) const
    {
        return m_text.isNull() ? otherwise : m_text;
    }
    void reset() { m_text = QString(); }
    std::optional<QString> get() const
    {
        return m_text.isNull() ? std::nullopt : std::optional<QString>(m_text);
    }
    operator std::optional<QString>() const { return get(); }

    friend bool operator==(const MaybeText& a, const MaybeText& b)
    {
        return a.m_text.isNull() == b.m_text.isNull() && a.m_text == b.m_text;
    }
    friend bool operator==(const MaybeText& a, const std::optional<QString>& b)
    {
        return a == MaybeText(b);
    }
    friend bool operator==(const MaybeText& a, const QString& b)
    {
        return !a.m_text.isNull() && a.m_text == b;
    }
    friend bool operator==(const MaybeText& a, QStringView b)
    {
        return !a.m_text.isNull() && a.m_text == b;
    }
    friend bool operator==(const MaybeText& a, std::nullopt_t) { return a.m_text.isNull(); }

private:
    QString m_text;
};

} // namespace purrlot
