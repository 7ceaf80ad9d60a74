#pragma once

// Small helpers for tests that write transcripts: compact JSON lines, appends, file times.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace purrlot::test {

inline QString fixture(const QString& relative)
{
    return QStringLiteral(PURRLOT_CLAUDECODE_FIXTURES) + u'/' + relative;
}

inline QByteArray fixtureBytes(const QString& relative)
{
    QFile file(fixture(relative));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture");
    return file.readAll();
}

// One compact line with its line feed, members in the order given (as Claude Code writes
// them: "type" comes before "message", so a window that cuts a message still shows the type).
inline QByteArray line(std::initializer_list<std::pair<const char*, QJsonValue>> members)
{
    QByteArray out = "{";
    for (const auto& [key, value] : members) {
        if (out.size() > 1)
            out += ',';
        const QByteArray encoded = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        out += '"' + QByteArray(key) + "\":" + encoded.sliced(1, encoded.size() - 2);
    }
    return out + "}\n";
}

inline QByteArray userLine(const QString& text, const QString& timestamp,
                           const QString& cwd = QStringLiteral("/home/u/app"))
{
    return line({{"type", QStringLiteral("user")},
                 {"timestamp", timestamp},
                 {"cwd", cwd},
                 {"message", QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                         {QStringLiteral("content"), text}}}});
}

inline QByteArray assistantLine(const QString& timestamp)
{
    return line({{"type", QStringLiteral("assistant")},
                 {"timestamp", timestamp},
                 {"message", QJsonObject{{QStringLiteral("content"), QStringLiteral("ok")}}}});
}

inline QByteArray titleLine(const char* type, const char* key, const QString& title)
{
    return line({{"type", QString::fromLatin1(type)}, {key, title}});
}

// A line of another type, padded to about `size` bytes.
inline QByteArray fillerLine(qsizetype size)
{
    const QByteArray head = R"({"type":"progress","data":")";
    const QByteArray tail = "\"}\n";
    return head + QByteArray(std::max<qsizetype>(0, size - head.size() - tail.size()), 'x') + tail;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
}

inline void appendFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot append to a test file");
}

// Sets the modification time, so that changes within one clock tick are still seen.
inline void setModified(const QString& path, qint64 unixSeconds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::fromSecsSinceEpoch(unixSeconds),
                          QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot set a file time");
}

} // namespace purrlot::test
