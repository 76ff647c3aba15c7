// Tavo::ThreadCondition: a condition variable used with a Tavo::Mutex.
#ifndef TAVO_THREADCONDITION_H
#define TAVO_THREADCONDITION_H

#include "tavo/conditionimpl.h"
#include "tavo/mutex.h"

namespace Tavo {

class ThreadCondition
{
public:
    // Asks SystemThreads::the() for the implementation; throws what it throws.
    ThreadCondition();
    // No thread may be waiting.
    virtual ~ThreadCondition();

    ThreadCondition(const ThreadCondition &) = delete;
    ThreadCondition &operator=(const ThreadCondition &) = delete;

    void wakeOne() { impl_->wakeOne(); }
    void wakeAll() { impl_->wakeAll(); }
    // The caller holds `mutex`; it is released while waiting and held again
    // on return. Wake-ups may be spurious: wait in a loop over the predicate.
    void wait(Mutex &mutex) { impl_->wait(mutex.impl_); }

private:
    ConditionImpl *impl_;
};

} // namespace Tavo

#endif
