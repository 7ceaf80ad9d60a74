#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace purrlot::test {

// The objects of a file of JSON lines, as the fixture scripts write what readers must find.
inline std::vector<QJsonObject> jsonLines(const QString& file)
{
    std::vector<QJsonObject> out;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : in.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out.push_back(QJsonDocument::fromJson(line).object());
    }
    return out;
}

} // namespace purrlot::test
