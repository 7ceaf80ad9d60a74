#pragma once

#include "core/system/LoginItem.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace purrlot {

// Starting at login as XDG autostart has it: an entry, <config home>/autostart/purrlot.desktop,
// that runs this program.
class XdgLoginItem final : public LoginItem {
public:
    // `configHome` is $XDG_CONFIG_HOME (AppPaths::configHome); `program` the absolute path of
    // the executable the entry starts.
    XdgLoginItem(QString configHome, QString program);

    QString entryPath() const;

    // Our entry is there and the desktop has not been told to skip it.
    bool isEnabled() const override;
    // Writes (on) or removes (off) the entry.
    std::optional<QString> set(bool on) override;

    // An entry that is on but starts another copy of the program (one in a build folder, say)
    // is written again for this one. Nothing when nothing needed doing or it was rewritten;
    // otherwise why not.
    std::optional<QString> followProgram();

    // `program` runs from where `make install` put it: <prefix>/bin, beside
    // <prefix>/share/applications/purrlot.desktop.
    static bool isInstalled(const QString& program);

    // The entry's text for `program`.
    static QByteArray entry(const QString& program);
    // `program` as one argument of an Exec line: quoted, escaped for the quotes and then for
    // the string value, with percent signs doubled so no field code is read into it.
    static QString execArgument(const QString& program);

private:
    QString m_configHome;
    QString m_program;
};

} // namespace purrlot
