#include "platform/linux/SocketProgramInstance.h"

#include "support/TempHome.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace purrlot;

namespace {

using Claim = ProgramInstance::Claim;

struct Homes {
    test::TempHome runtime;
    test::TempHome home;
    test::TempHome otherHome;

    QString folder() const { return runtime.path() + QStringLiteral("/run"); }

    Homes()
    {
        QDir().mkpath(folder());
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

} // namespace

TEST(SocketProgramInstance, TheFirstClaimHoldsALaterOneTellsItAndEnds)
{
    Homes h;
    int told = 0;
    SocketProgramInstance first(h.folder(), h.home.paths());
    ASSERT_EQ(first.claim([&told] { ++told; }), Claim::ours);

    SocketProgramInstance second(h.folder(), h.home.paths());
    EXPECT_EQ(second.claim([] {}), Claim::elsewhere);
    EXPECT_TRUE(test::pumpUntil([&told] { return told == 1; }));

    // Another home of the same user is a program of its own.
    SocketProgramInstance elsewhere(h.folder(), h.otherHome.paths());
    EXPECT_EQ(elsewhere.claim([] {}), Claim::ours);
    test::pumpFor(100);
    EXPECT_EQ(told, 1);
}

TEST(SocketProgramInstance, AClaimLeftByAnEndedProgramIsTakenOver)
{
    Homes h;
    QString socket;
    {
        SocketProgramInstance ended(h.folder(), h.home.paths());
        ASSERT_EQ(ended.claim([] {}), Claim::ours);
        socket = ended.socketPath();
    }
    // A crash leaves the socket file behind; the lock goes with the process.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);

    int told = 0;
    SocketProgramInstance next(h.folder(), h.home.paths());
    ASSERT_EQ(next.claim([&told] { ++told; }), Claim::ours);
    SocketProgramInstance again(h.folder(), h.home.paths());
    EXPECT_EQ(again.claim([] {}), Claim::elsewhere);
    EXPECT_TRUE(test::pumpUntil([&told] { return told == 1; }));
}

TEST(SocketProgramInstance, OurFolderIsClosedToOthersAndALinkIsNotFollowed)
{
    Homes h;
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QFile::setPermissions(h.folder(), open);
    SocketProgramInstance instance(h.folder(), h.home.paths());
    EXPECT_EQ(instance.claim([] {}), Claim::ours);
    EXPECT_EQ(QFile::permissions(h.folder()) & open,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A folder that is a link holds nothing of ours, and the program is still kept to one.
    const QString link = h.runtime.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(h.folder(), link));
    SocketProgramInstance linked(link, h.otherHome.paths());
    EXPECT_EQ(linked.claim([] {}), Claim::ours);
    SocketProgramInstance again(link, h.otherHome.paths());
    EXPECT_EQ(again.claim([] {}), Claim::elsewhere);
}

TEST(SocketProgramInstance, AStoreFolderThatIsALinkKeepsItsTargetsMode)
{
    // Without a private runtime folder the claim goes into our store folder; a link planted
    // there must not have the mode of what it points at changed.
    test::TempHome home;
    const QString target = home.path() + QStringLiteral("/shared");
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::setPermissions(
        target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QFile::Permissions before = QFile::permissions(target);
    QDir().mkpath(QFileInfo(home.paths().appSupport).path());
    ASSERT_TRUE(QFile::link(target, home.paths().appSupport));

    SocketProgramInstance instance(home.paths().appSupport, home.paths());
    EXPECT_EQ(instance.claim([] {}), Claim::ours);
    SocketProgramInstance second(home.paths().appSupport, home.paths());
    EXPECT_EQ(second.claim([] {}), Claim::elsewhere);
    EXPECT_EQ(QFile::permissions(target), before);
    EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot));

    // A missing store folder is made private, its parents as the user's.
    test::TempHome fresh;
    SocketProgramInstance made(fresh.paths().appSupport, fresh.paths());
    EXPECT_EQ(made.claim([] {}), Claim::ours);
    EXPECT_EQ(QFile::permissions(fresh.paths().appSupport) & QFile::Permissions(0x7077),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

namespace {

// The warnings of the program's instance category while it lives.
class InstanceWarnings {
public:
    InstanceWarnings() { m_previous = qInstallMessageHandler(&InstanceWarnings::record); }
    ~InstanceWarnings() { qInstallMessageHandler(m_previous); }
    QString text() const { return recorded().join(u'\n'); }

private:
    static QStringList& recorded()
    {
        static QStringList messages;
        return messages;
    }
    static void record(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (QLatin1String(context.category) == QLatin1String("purrlot.instance"))
            recorded() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// A link at the lock's name is left as it is and named, and the socket keeps the program to
// one: a later start tells the running program and ends.
TEST(SocketProgramInstance, ALinkAtTheLockIsLeftAndOneProgramRuns)
{
    Homes h;
    InstanceWarnings warnings;
    SocketProgramInstance first(h.folder(), h.home.paths());
    QString lock = first.socketPath();
    lock.replace(QStringLiteral(".sock"), QStringLiteral(".lock"));
    const QString target = h.runtime.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QFile::link(target, lock));

    int startedAgain = 0;
    EXPECT_NE(first.claim([&] { ++startedAgain; }), Claim::elsewhere);
    EXPECT_TRUE(warnings.text().contains(lock + QStringLiteral(" is a link")))
        << warnings.text().toStdString();
    SocketProgramInstance second(h.folder(), h.home.paths());
    EXPECT_EQ(second.claim([] {}), Claim::elsewhere);
    EXPECT_TRUE(test::pumpUntil([&] { return startedAgain == 1; }));
    EXPECT_TRUE(QFileInfo(lock).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(target));
}

// A link at the socket's name is named in the warning, with no stale error beside it, and left;
// a later start still ends.
TEST(SocketProgramInstance, ALinkAtTheSocketIsLeftAndNamed)
{
    Homes h;
    InstanceWarnings warnings;
    SocketProgramInstance first(h.folder(), h.home.paths());
    const QString target = h.runtime.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QFile::link(target, first.socketPath()));
    errno = ENOENT;
    EXPECT_EQ(first.claim([] {}), Claim::ours);
    EXPECT_TRUE(warnings.text().contains(first.socketPath() + QStringLiteral(" is a link")))
        << warnings.text().toStdString();
    EXPECT_FALSE(warnings.text().contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
    SocketProgramInstance second(h.folder(), h.home.paths());
    EXPECT_EQ(second.claim([] {}), Claim::elsewhere);
    EXPECT_TRUE(QFileInfo(first.socketPath()).isSymLink());
}

namespace {

// Two starts at one moment, each in a process of its own, let go together: what each claim came
// to, and whether the one that runs heard of the other.
struct Together {
    std::vector<Claim> claims;
    bool runningWasTold = false;
};

Together startTogether(const QString& folder, const AppPaths& paths)
{
    int go[2], report[2], end[2];
    if (::pipe(go) != 0 || ::pipe(report) != 0 || ::pipe(end) != 0)
        return {};
    pid_t children[2] = {-1, -1};
    for (pid_t& child : children) {
        child = ::fork();
        if (child != 0)
            continue;
        ::close(go[1]);
        ::close(report[0]);
        ::close(end[1]);
        char byte = 0;
        [[maybe_unused]] ssize_t got = ::read(go[0], &byte, 1);
        int told = 0;
        SocketProgramInstance instance(folder, paths);
        const Claim claim = instance.claim([&told] { ++told; });
        const char said = char(claim);
        [[maybe_unused]] ssize_t put = ::write(report[1], &said, 1);
        // Held until both have claimed; the one that runs then waits to hear of the other.
        got = ::read(end[0], &byte, 1);
        const bool heard = claim != Claim::ours || test::pumpUntil([&told] { return told > 0; });
        ::_exit(heard ? 0 : 1);
    }
    ::close(go[0]);
    ::close(report[1]);
    ::close(end[0]);
    [[maybe_unused]] ssize_t put = ::write(go[1], "gg", 2);
    Together together;
    for (int i = 0; i < 2; ++i) {
        char said = 0;
        if (::read(report[0], &said, 1) == 1)
            together.claims.push_back(Claim(said));
    }
    put = ::write(end[1], "ee", 2);
    together.runningWasTold = true;
    for (const pid_t child : children) {
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            together.runningWasTold = false;
    }
    for (const int fd : {go[1], report[0], end[1]})
        ::close(fd);
    return together;
}

} // namespace

// Whatever stands at the lock's or the socket's name, two starts at one moment give one
// program, and the other start has told it.
TEST(SocketProgramInstance, TwoStartsAtOneMomentRunOneProgramWhateverIsPlanted)
{
    struct Row {
        const char* planted;
        bool atLock;
        bool atSocket;
    };
    const Row rows[] = {
        {"nothing", false, false},
        {"a link at the lock", true, false},
        {"a link at the socket", false, true},
        {"links at both", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.planted);
        Homes h;
        const SocketProgramInstance names(h.folder(), h.home.paths());
        const QString target = h.runtime.path() + QStringLiteral("/elsewhere");
        if (row.atLock) {
            ASSERT_TRUE(QFile::link(target, names.lockPath()));
        }
        if (row.atSocket) {
            ASSERT_TRUE(QFile::link(target, names.socketPath()));
        }
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            const Together together = startTogether(h.folder(), h.home.paths());
            ASSERT_EQ(together.claims.size(), 2u);
            EXPECT_EQ(std::count(together.claims.begin(), together.claims.end(), Claim::ours), 1);
            EXPECT_EQ(std::count(together.claims.begin(), together.claims.end(), Claim::elsewhere),
                      1);
            EXPECT_TRUE(together.runningWasTold);
        }
        EXPECT_EQ(QFileInfo(names.lockPath()).isSymLink(), row.atLock);
        EXPECT_EQ(QFileInfo(names.socketPath()).isSymLink(), row.atSocket);
        EXPECT_FALSE(QFileInfo::exists(target)) << "nothing is made through a link";
    }
}

// A program that holds the home but does not answer is not said to have been told.
TEST(SocketProgramInstance, AHolderThatDoesNotAnswerIsNotToldOf)
{
    Homes h;
    const SocketProgramInstance names(h.folder(), h.home.paths());
    const int held = ::open(QFile::encodeName(names.lockPath()).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    SocketProgramInstance later(h.folder(), h.home.paths());
    EXPECT_EQ(later.claim([] {}), Claim::unanswered);
    ::close(held);
}
