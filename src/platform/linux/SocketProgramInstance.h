#pragma once

#include "core/base/AppPaths.h"
#include "core/system/ProgramInstance.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace purrlot {

// The claim on a home: a lock file and a local socket beside it, both named after the home and
// kept in a folder only this user can enter ($XDG_RUNTIME_DIR when it is such a folder, else our
// own store folder), and a socket of the same name in the abstract namespace, which nothing on
// disk can stand in for. The program that holds the lock, or (when the lock cannot be used) the
// abstract name, runs; it listens on both sockets, and a later start connects to either, which
// connection is its whole message. Both sides check that the other end belongs to the same
// user. Whatever else stands at the lock's or the socket's name (a link, say) is left as it is
// and named in a warning, and the abstract name keeps the program to one without it.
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
    QString lockPath() const { return m_lockPath; }
    // The abstract socket's name, without its leading NUL.
    QByteArray abstractName() const { return m_abstractName; }

private:
    enum class Lock { taken, heldElsewhere, unusable };
    // The abstract name: ours now, a running program's of ours, someone else's, held by one
    // that never answered, or not to be had.
    enum class Abstract { bound, heldByUs, heldByOther, silent, unusable };
    Lock takeLock();
    Abstract bindAbstract();
    // Listens on the socket file; nothing when it does, else why not.
    std::optional<QString> listen();
    void watch(int listener);
    void accept(int listener);

    QString m_folder;
    QString m_lockPath;
    QString m_socketPath;
    QByteArray m_abstractName;
    int m_lock = -1;
    int m_listener = -1;
    int m_abstract = -1;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    std::function<void()> m_startedAgain;
};

} // namespace purrlot
