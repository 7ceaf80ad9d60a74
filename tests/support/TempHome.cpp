/*
 * Creates the temporary home and does the file work in it, throwing when the folder or a file
 * cannot be made.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace purrlot::test {

TempHome::TempHome()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary home");
    // Symbolic links are resolved here, so that paths built on this one match canonical paths.
    m_path = QFileInfo(m_dir.path()).canonicalFilePath();
    m_paths = AppPaths::underHome(m_path);
}

QString TempHome::write(const QString& relative, const QByteArray& bytes) const
{
    const QString file = m_path + u'/' + relative;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    // A short write counts as a failure too, so no test runs on a truncated file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
    return file;
}

QByteArray TempHome::read(const QString& absolute, bool* ok) const
{
    QFile in(absolute);
    const bool opened = in.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? in.readAll() : QByteArray();
}

bool TempHome::exists(const QString& absolute) const { return QFileInfo::exists(absolute); }

} // namespace purrlot::test
