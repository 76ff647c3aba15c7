/*
 * Keeps the installed thread system in one atomic pointer, where null stands for the POSIX one.
 */
#include "tavo/systemthreads.h"

#include "tavo/posixsystemthreads.h"

#include <atomic>

namespace Tavo {

namespace {

std::atomic<SystemThreads *> installed{nullptr};

} // namespace

SystemThreads *SystemThreads::the()
{
    SystemThreads *system = installed.load(std::memory_order_acquire);
    return system ? system : posixSystemThreads();
}

SystemThreads *SystemThreads::install(SystemThreads *system)
{
    // One atomic step, so concurrent installs each get back the system they replaced.
    SystemThreads *previous = installed.exchange(system, std::memory_order_acq_rel);
    return previous ? previous : posixSystemThreads();
}

} // namespace Tavo
