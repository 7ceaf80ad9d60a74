#include "core/base/Settings.h"

#include "core/base/StoreFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>
#include <utility>

namespace purrlot {

namespace {

bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return device.write(bytes) == bytes.size();
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

void moveAsideIfUnreadable(const QString& file)
{
    QFile in(file);
    if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = in.readAll();
    in.close();
    if (bytes.trimmed().isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return;
    const QString aside = file + QStringLiteral(".bad");
    QFile::remove(aside);
    QFile::rename(file, aside);
}

} // namespace

Settings::Settings(const QString& file)
{
    moveAsideIfUnreadable(file);
    m_settings = std::make_unique<QSettings>(file, jsonFormat());
    m_settings->setFallbacksEnabled(false);
    m_known = all();
}

Settings::~Settings() = default;

QString Settings::fileName() const
{
    return m_settings->fileName();
}

QVariant Settings::value(const QString& key) const
{
    return m_settings->value(key);
}

bool Settings::contains(const QString& key) const
{
    return m_settings->contains(key);
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    // QSettings writes through a link at the file or its folder: it must never hold a change
    // it could write there.
    if (StoreFile::checkWritable(fileName()))
        return;
    m_settings->setValue(key, value);
    m_known.insert(key, value);
}

void Settings::remove(const QString& key)
{
    if (StoreFile::checkWritable(fileName()))
        return;
    m_settings->remove(key);
    m_known.remove(key);
}

void Settings::write(const QString& key, const QVariant& value)
{
    setValue(key, value);
    // The file holds the value before anyone hears of it.
    sync();
    Q_EMIT changed(key);
}

QVariantMap Settings::all() const
{
    QVariantMap values;
    for (const QString& key : m_settings->allKeys())
        values.insert(key, m_settings->value(key));
    return values;
}

void Settings::reload()
{
    sync();
    const QVariantMap before = std::exchange(m_known, all());
    QStringList keys = before.keys() + m_known.keys();
    keys.removeDuplicates();
    for (const QString& key : keys) {
        if (before.value(key) != m_known.value(key))
            Q_EMIT changed(key);
    }
}

bool Settings::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

std::optional<bool> Settings::readBool(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return stored.toBool();
}

bool Settings::isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

std::optional<double> Settings::number(const QString& key) const
{
    const QVariant stored = value(key);
    if (!isNumber(stored))
        return std::nullopt;
    return stored.toDouble();
}

std::optional<bool> Settings::boolean(const QString& key) const
{
    return readBool(value(key));
}

std::optional<QString> Settings::string(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

} // namespace purrlot

namespace purrlot {

bool Settings::platformBool(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.metaType().id() == QMetaType::Bool)
        return stored.toBool();
    if (isNumber(stored))
        return stored.toDouble() != 0;
    if (stored.metaType().id() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0 ||
            text.compare(u"yes", Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok && number != 0;
    }
    return false;
}

} // namespace purrlot
