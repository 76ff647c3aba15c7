/*
 * Creates the POSIX mutex with default attributes; failure there throws, while failure to destroy
 * it aborts the process.
 */
#include "tavo/muteximpl.h"

#include <system_error>

namespace Tavo {

MutexImpl::MutexImpl()
{
    const int rc = pthread_mutex_init(&mutex_, nullptr);
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(), "pthread_mutex_init");
}

MutexImpl::~MutexImpl()
{
    checkPthread(pthread_mutex_destroy(&mutex_), "pthread_mutex_destroy");
}

} // namespace Tavo
