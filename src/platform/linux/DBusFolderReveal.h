#pragma once

#include "core/system/FolderReveal.h"

#include <QDBusConnection>
#include <QStringList>
#include <functional>

namespace purrlot {

// Shows a folder in the desktop's file manager: the FileManager1 interface over the session
// bus (selected in its parent folder), and when no file manager answers there, `xdg-open` on
// the folder itself. The path is always one argument of its own; no shell is involved.
class DBusFolderReveal final : public FolderReveal {
public:
    // Starts a program detached; true when it started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    explicit DBusFolderReveal(Starter start,
                              const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Returns at once; the fallback runs when the bus's answer (or its failure) arrives.
    void reveal(const QString& path) override;

private:
    Starter m_start;
    QDBusConnection m_bus;
};

} // namespace purrlot
