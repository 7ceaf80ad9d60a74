#pragma once

#include <QString>

namespace purrlot {

// The folders the program reads and writes. main() builds the real ones; tests build them
// under a temporary home so that nothing touches the user's files.
struct AppPaths {
    QString home;       // the user's home folder (~)
    QString appSupport; // our own store files: ~/.local/share/Purrlot
    QString configHome; // $XDG_CONFIG_HOME, default ~/.config (the Claude app's data is here)

    // The real folders of this user, from Qt's standard locations.
    static AppPaths system();
    // Everything under one home folder, laid out as on a default Linux desktop.
    static AppPaths underHome(const QString& home);

    QString storeFile(const QString& name) const { return appSupport + u'/' + name; }
    QString settingsFile() const { return configHome + QStringLiteral("/Purrlot/settings.json"); }

    bool operator==(const AppPaths&) const = default;
};

} // namespace purrlot
