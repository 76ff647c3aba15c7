/*
 * Gets a condition's implementation from the current thread system and deletes it on destruction.
 */
#include "tavo/threadcondition.h"

#include "tavo/systemthreads.h"

namespace Tavo {

ThreadCondition::ThreadCondition() : impl_(SystemThreads::the()->createCondition()) {}

ThreadCondition::~ThreadCondition()
{
    delete impl_;
}

} // namespace Tavo
