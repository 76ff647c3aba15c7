// Tavo::Mutex: a plain, non-recursive mutex of the stand-in thread library.
#ifndef TAVO_MUTEX_H
#define TAVO_MUTEX_H

#include "tavo/muteximpl.h"

namespace Tavo {

class Mutex
{
public:
    // Asks SystemThreads::the() for the implementation; throws what it throws.
    Mutex();
    // The mutex must not be held.
    virtual ~Mutex();

    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void lock() { impl_->lock(); }
    // True when the mutex was taken; false when another thread holds it.
    bool tryLock() { return impl_->tryLock(); }
    void unlock() { impl_->unlock(); }

private:
    friend class ThreadCondition;
    MutexImpl *impl_;
};

} // namespace Tavo

#endif
