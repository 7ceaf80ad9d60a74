#pragma once

#include "core/base/AppPaths.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace purrlot::test {

// A fresh home folder for one test, removed afterwards; nothing touches the real home.
class TempHome {
public:
    TempHome();

    const QString& path() const { return m_path; }
    const AppPaths& paths() const { return m_paths; }

    // Writes a file below the home (creating folders); returns its absolute path.
    QString write(const QString& relative, const QByteArray& bytes) const;
    // The file's bytes, or an empty array with ok false when it cannot be read.
    QByteArray read(const QString& absolute, bool* ok = nullptr) const;
    bool exists(const QString& absolute) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    AppPaths m_paths;
};

} // namespace purrlot::test
