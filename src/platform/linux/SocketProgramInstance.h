#pragma once

#include "core/base/AppPaths.h"
#include "core/system/ProgramInstance.h"

#include <QString>
#include <memory>

class QSocketNotifier;

namespace purrlot {

// The claim on a home through a lock file and a local socket beside it, both named after the
// home and kept in a folder only this user can enter: $XDG_RUNTIME_DIR when it is such a folder,
// else our own store folder. The process that holds the lock listens on the socket; a later
// start finds the lock taken, connects, and that connection is its whole message. Both sides
// check that the other end belongs to the same user.
class SocketProgramInstance final : public ProgramInstance {
public:
    // The files for `paths` in `folder`.
    SocketProgramInstance(const QString& folder, const AppPaths& paths);
    ~SocketProgramInstance() override;
    SocketProgramInstance(const SocketProgramInstance&) = delete;
    SocketProgramInstance& operator=(const SocketProgramInstance&) = delete;

    // The folder of this user's runtime files, or `paths`' store folder.
    static QString folderFor(const AppPaths& paths);

    Claim claim(std::function<void()> startedAgain) override;

    QString socketPath() const { return m_socketPath; }

private:
    bool listen();
    void accept();

    QString m_folder;
    QString m_lockPath;
    QString m_socketPath;
    int m_lock = -1;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_startedAgain;
};

} // namespace purrlot
