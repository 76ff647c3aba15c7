// The thread system's condition variable: a POSIX one, owned by its
// Tavo::ThreadCondition.
#ifndef TAVO_CONDITIONIMPL_H
#define TAVO_CONDITIONIMPL_H

#include "tavo/muteximpl.h"
#include "tavo/pthreadcheck.h"

#include <pthread.h>

namespace Tavo {

class ConditionImpl final
{
public:
    // Throws std::system_error when the system has no condition to give.
    ConditionImpl();
    // Fatal while a thread waits on it.
    ~ConditionImpl();

    ConditionImpl(const ConditionImpl &) = delete;
    ConditionImpl &operator=(const ConditionImpl &) = delete;

    void wakeOne() { checkPthread(pthread_cond_signal(&cond_), "pthread_cond_signal"); }
    void wakeAll() { checkPthread(pthread_cond_broadcast(&cond_), "pthread_cond_broadcast"); }
    // The caller holds `mutex`; it is released while waiting and held again
    // on return.
    void wait(MutexImpl *mutex)
    {
        checkPthread(pthread_cond_wait(&cond_, mutex->native()), "pthread_cond_wait");
    }

private:
    pthread_cond_t cond_;
};

} // namespace Tavo

#endif
