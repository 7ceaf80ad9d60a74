#pragma once

// Small helpers for tests that write transcripts: compact JSON lines, appends, file times.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <stdexcept>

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

// One compact line with its line feed.
inline QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

inline QByteArray userLine(const QString& text, const QString& timestamp,
                           const QString& cwd = QStringLiteral("/home/u/app"))
{
    return line(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("user")},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("cwd"), cwd},
        {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                {QStringLiteral("content"), text}}}});
}

inline QByteArray assistantLine(const QString& timestamp)
{
    return line(QJsonObject{{QStringLiteral("type"), QStringLiteral("assistant")},
                            {QStringLiteral("timestamp"), timestamp},
                            {QStringLiteral("message"),
                             QJsonObject{{QStringLiteral("content"), QStringLiteral("ok")}}}});
}

inline QByteArray titleLine(const char* type, const char* key, const QString& title)
{
    return line(QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)},
                            {QString::fromLatin1(key), title}});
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
