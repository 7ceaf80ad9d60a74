#include "platform/xdg/XdgLoginItem.h"

#include "core/base/StoreFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace purrlot {

namespace {

constexpr auto entryGroup = "[Desktop Entry]";

} // namespace

XdgLoginItem::XdgLoginItem(QString configHome, QString program)
    : m_configHome(std::move(configHome)), m_program(std::move(program))
{
}

QString XdgLoginItem::entryPath() const
{
    return m_configHome + QStringLiteral("/autostart/purrlot.desktop");
}

QString XdgLoginItem::execArgument(const QString& program)
{
    // Inside double quotes the shell-like characters take a backslash...
    QString quoted;
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // ...and the value as a whole is a desktop-file string, whose own escapes are undone before
    // the quotes are read: each of those backslashes must be written twice.
    QString value;
    for (QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return u'"' + value + u'"';
}

QByteArray XdgLoginItem::entry(const QString& program)
{
    const QStringList lines{
        QString::fromLatin1(entryGroup),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Purrlot"),
        QStringLiteral("Exec=") + execArgument(program),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    return (lines.join(u'\n') + u'\n').toUtf8();
}

bool XdgLoginItem::isEnabled() const
{
    const std::optional<QByteArray> bytes = StoreFile::read(entryPath());
    if (!bytes)
        return false;
    bool inEntry = false;
    for (const QByteArray& raw : bytes->split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == entryGroup;
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // The desktop's own "startup applications" settings turn an entry off this way.
        if (key == "Hidden" && value == "true")
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return false;
    }
    return true;
}

std::optional<QString> XdgLoginItem::followProgram()
{
    if (!isEnabled())
        return std::nullopt;
    const QByteArray exec = "Exec=" + execArgument(m_program).toUtf8();
    const std::optional<QByteArray> bytes = StoreFile::read(entryPath());
    if (!bytes)
        return std::nullopt;
    for (const QByteArray& line : bytes->split('\n')) {
        if (line.trimmed() == exec)
            return std::nullopt;
    }
    return set(true);
}

bool XdgLoginItem::isInstalled(const QString& program)
{
    const QFileInfo info(program);
    if (info.dir().dirName() != QStringLiteral("bin"))
        return false;
    return QFileInfo::exists(info.absolutePath() +
                             QStringLiteral("/../share/applications/purrlot.desktop"));
}

std::optional<QString> XdgLoginItem::set(bool on)
{
    const QString path = entryPath();
    if (!on) {
        // Only an entry we may have written goes: a plain file of this user's, in an autostart
        // folder that is not a link. Anything else at the name is the user's own doing and
        // stays; it only counts as a failure while it still starts the program.
        if (const std::optional<QString> notOurs = StoreFile::removeOwnFile(path)) {
            if (isEnabled())
                return failure(*notOurs);
        }
        return std::nullopt;
    }

    // The entry goes through our own writer: never through a link planted at its name or at the
    // autostart folder, and only ever whole.
    QString reason;
    if (!StoreFile::writeAtomically(path, entry(m_program), StoreFile::Mode::Private, &reason))
        return failure(reason);
    return std::nullopt;
}

} // namespace purrlot
