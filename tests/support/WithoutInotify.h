#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace purrlot::test {

// Makes the kernel refuse a new inotify instance, as it does once the user has used up
// fs.inotify.max_user_instances (EMFILE), to the calling thread and every thread it starts from
// then on. A filter cannot be taken back: it lasts as long as the thread, so a test that uses
// it runs in a binary of its own. isSet() is false where no filter could be set.
class WithoutInotify {
public:
    WithoutInotify()
    {
#if defined(__x86_64__)
        set(AUDIT_ARCH_X86_64);
#elif defined(__aarch64__)
        set(AUDIT_ARCH_AARCH64);
#endif
    }
    WithoutInotify(const WithoutInotify&) = delete;
    WithoutInotify& operator=(const WithoutInotify&) = delete;

    bool isSet() const
    {
        return m_set;
    }

private:
    void set(std::uint32_t arch)
    {
#ifdef __NR_inotify_init
        constexpr std::uint32_t oldInit = __NR_inotify_init;
#else
        constexpr std::uint32_t oldInit = __NR_inotify_init1;
#endif
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_inotify_init1, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, oldInit, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        m_set = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
    }

    bool m_set = false;
};

} // namespace purrlot::test
