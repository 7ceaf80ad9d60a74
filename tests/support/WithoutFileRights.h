#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace purrlot::test {

// Root reads and watches a folder whatever its mode, so a mode-000 folder stops only other
// users. While this lives, the calling thread (and every thread it starts meanwhile, which keeps
// the rights it was started with) gives up the rights that pass over a file's mode, and meets a
// folder's mode as a plain user does. For anyone else it changes nothing.
class WithoutFileRights {
public:
    WithoutFileRights()
    {
        m_set = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_set)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_set = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutFileRights()
    {
        if (m_set)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutFileRights(const WithoutFileRights&) = delete;
    WithoutFileRights& operator=(const WithoutFileRights&) = delete;

    bool isSet() const { return m_set; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_set = false;
};

} // namespace purrlot::test
