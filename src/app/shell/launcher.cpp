// bin/purrlot: holds the quit signals back and hands over to the program (platform/linux/
// Launcher.h says why). It runs before anything could tell the user what went wrong, so the
// little it can fail at, it says on the terminal.
#include "platform/linux/Launcher.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#if defined(__x86_64__)
// The quit signals as the kernel's mask of them, for the entry below.
constexpr unsigned long quitMask()
{
    unsigned long mask = 0;
    for (const int signal : purrlot::Launcher::quitSignals)
        mask |= 1UL << (signal - 1);
    return mask;
}
extern "C" {
extern const unsigned long purrlotQuitMask;
}
[[gnu::used]] const unsigned long purrlotQuitMask = quitMask();

// The entry point (the link names it): the first instructions hold the quit signals back, and
// only then does the C library's own entry set the process up as if the kernel had called it
// (rsp and rdx untouched). Measured on a busy machine, that setup put 1 to 2 ms at the median
// (over 10 ms at times) before main(), in which a quit would still end the process at once.
asm(R"(
    .text
    .globl purrlot_entry
    .type purrlot_entry, @function
purrlot_entry:
    endbr64
    mov %rdx, %r8
    mov $14, %eax
    xor %edi, %edi
    lea purrlotQuitMask(%rip), %rsi
    xor %edx, %edx
    mov $8, %r10d
    syscall
    mov %r8, %rdx
    jmp _start
    .size purrlot_entry, . - purrlot_entry
)");
static_assert(SIG_BLOCK == 0 && sizeof(unsigned long) == 8); // as the entry passes them
#endif

int main(int, char** argv)
{
    using namespace purrlot;
    // Done already by the entry where there is one; for the rest, as early as they allow.
    sigset_t quits;
    sigemptyset(&quits);
    for (const int signal : Launcher::quitSignals)
        sigaddset(&quits, signal);
    sigprocmask(SIG_BLOCK, &quits, nullptr);

    // The program lies beside this file, wherever it was started from (a link, PATH, a build
    // folder): the kernel's name for it, never one from the environment. The folder is
    // joined unresolved to the program's place, so the program can tell which launcher it
    // came from (ProgramFile).
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    ssize_t slash = length > 0 && std::size_t(length) < sizeof path ? length - 1 : -1;
    while (slash >= 0 && path[slash] != '/')
        --slash;
    if (slash < 0) {
        std::fputs("Purrlot cannot start: its own file cannot be found (/proc is not readable)\n",
                   stderr);
        return 1;
    }
    const auto folder = std::size_t(slash);
    if (folder + 1 + sizeof Launcher::programFromLauncher > sizeof path) {
        std::fputs("Purrlot cannot start: the path of its folder is too long\n", stderr);
        return 1;
    }
    path[folder] = '/';
    std::memcpy(path + folder + 1, Launcher::programFromLauncher,
                sizeof Launcher::programFromLauncher);

    // argv as given, argv[0] included; the exit status is the program's own.
    ::execv(path, argv);
    std::fprintf(stderr, "Purrlot cannot start %s: %s\n", path, std::strerror(errno));
    return 1;
}
