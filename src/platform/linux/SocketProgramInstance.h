#pragma once

#include "core/base/AppPaths.h"
#include "core/system/ProgramInstance.h"

#include <QString>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace purrlot {

// The claim on a home through a lock file and a local socket beside it, both named after the
// home and kept in a folder only this user can enter: $XDG_RUNTIME_DIR when it is such a folder,
// else our own store folder. The process that holds the lock listens on the socket; a later
// start finds the lock taken, connects, and that connection is its whole message. Both sides
// check that the other end belongs to the same user. Whatever else stands at the lock's or the
// socket's name (a link, say) is left as it is and named in a warning; without the lock, a
// program that answers on the socket still keeps a later start from running beside it.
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
    // Listens on the socket; nothing when it does, else why not.
    std::optional<QString> listen();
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
