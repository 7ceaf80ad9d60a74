#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace purrlot {

// Whether the program starts when the user logs in: an XDG autostart entry,
// <config home>/autostart/purrlot.desktop, that runs this program.
class LoginItem {
public:
    // `configHome` is $XDG_CONFIG_HOME (AppPaths::configHome); `program` the absolute path of
    // the executable the entry starts.
    LoginItem(QString configHome, QString program);
    virtual ~LoginItem() = default;

    QString entryPath() const;

    // Our entry is there and the desktop has not been told to skip it.
    virtual bool isEnabled() const;
    // Writes (on) or removes (off) the entry. Nothing on success, else a message for the user
    // with the reason.
    virtual std::optional<QString> set(bool on);

    // The entry's text for `program`.
    static QByteArray entry(const QString& program);
    // `program` as one argument of an Exec line: quoted, escaped for the quotes and then for
    // the string value, with percent signs doubled so no field code is read into it.
    static QString execArgument(const QString& program);

    static QString failure(const QString& reason);

private:
    QString m_configHome;
    QString m_program;
};

} // namespace purrlot
