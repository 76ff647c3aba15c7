/*
 * Ties a Thread to an implementation object, which it owns and forwards start() to.
 */
#include "tavo/thread.h"

namespace Tavo {

Thread::Thread() : impl_(SystemThreads::the()->createThread(this)) {}

Thread::~Thread()
{
    delete impl_;
}

void Thread::start()
{
    impl_->start();
}

} // namespace Tavo
