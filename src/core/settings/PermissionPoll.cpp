/*
 * Repeats the permission check on a scheduled task and signals when the answer differs from the
 * last one.
 */
#include "core/settings/PermissionPoll.h"

namespace purrlot {

// Without a check function the permission counts as given. m_check is declared before m_trusted,
// so it is already filled when called here.
PermissionPoll::PermissionPoll(std::function<bool()> check, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_check(std::move(check)), m_scheduler(scheduler),
      m_trusted(m_check ? m_check() : true)
{
}

PermissionPoll::~PermissionPoll() = default;

void PermissionPoll::start()
{
    stop();
    check();
    m_task = m_scheduler.every(interval, [this] { check(); });
}

void PermissionPoll::stop()
{
    m_task.reset();
}

void PermissionPoll::check()
{
    const bool trusted = m_check ? m_check() : true;
    if (trusted == m_trusted)
        return;
    m_trusted = trusted;
    Q_EMIT trustedChanged(trusted);
}

} // namespace purrlot
