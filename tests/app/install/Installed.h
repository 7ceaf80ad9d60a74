#pragma once

#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace purrlot::test {

// What `make install` and `make uninstall` run, for this build, under a prefix of the test's,
// for a user whose home (and so whose login entry) is the test's own.
struct Installed {
    explicit Installed(const TempHome& home) : home(home) {}

    const TempHome& home;
    // Its output and error, for a failure's message.
    QString output;

    // Runs the command with DESTDIR set when `destdir` is given; true when it ends well.
    bool run(const QStringList& arguments, const QString& destdir = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DESTDIR"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.paths().configHome);
        if (!destdir.isEmpty())
            environment.insert(QStringLiteral("DESTDIR"), destdir);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(PURRLOT_CMAKE), arguments);
        const bool finished = process.waitForFinished(120000);
        output = QString::fromLocal8Bit(process.readAll());
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    bool install(const QString& prefix, const QString& destdir = {})
    {
        return run({QStringLiteral("--install"), QStringLiteral(PURRLOT_BUILD_DIR),
                    QStringLiteral("--prefix"), prefix},
                   destdir);
    }

    bool uninstall(const QString& prefix, const QString& destdir = {})
    {
        return run({QStringLiteral("-DPREFIX=") + prefix, QStringLiteral("-P"),
                    QStringLiteral(PURRLOT_SOURCE_DIR "/src/app/install/Uninstall.cmake")},
                   destdir);
    }
};

// Every file below `folder`, links included, as paths relative to it, sorted.
inline QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace purrlot::test
