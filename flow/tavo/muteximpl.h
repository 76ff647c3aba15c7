// The thread system's mutex: a POSIX mutex, owned by the Tavo::Mutex that
// holds it. Its operations are inline because every lock of the layer goes
// through them.
#ifndef TAVO_MUTEXIMPL_H
#define TAVO_MUTEXIMPL_H

#include "tavo/pthreadcheck.h"

#include <pthread.h>

#include <cerrno>

namespace Tavo {

class MutexImpl final
{
public:
    // Throws std::system_error when the system has no mutex to give.
    MutexImpl();
    // Fatal while the mutex is held.
    ~MutexImpl();

    MutexImpl(const MutexImpl &) = delete;
    MutexImpl &operator=(const MutexImpl &) = delete;

    // A default mutex makes no owner or deadlock checks: locking and
    // unlocking a valid one has nothing to report.
    void lock() { checkPthreadInDebug(pthread_mutex_lock(&mutex_), "pthread_mutex_lock"); }
    // True when the mutex was free and is now held by the caller; a valid
    // one answers only that or EBUSY.
    bool tryLock()
    {
        const int rc = pthread_mutex_trylock(&mutex_);
        if (rc != EBUSY)
            checkPthreadInDebug(rc, "pthread_mutex_trylock");
        return rc == 0;
    }
    void unlock() { checkPthreadInDebug(pthread_mutex_unlock(&mutex_), "pthread_mutex_unlock"); }

    pthread_mutex_t *native() { return &mutex_; }

private:
    pthread_mutex_t mutex_;
};

} // namespace Tavo

#endif
