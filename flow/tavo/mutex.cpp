/*
 * Takes its implementation from the current thread system and deletes it itself.
 */
#include "tavo/mutex.h"

#include "tavo/systemthreads.h"

namespace Tavo {

Mutex::Mutex() : impl_(SystemThreads::the()->createMutex()) {}

Mutex::~Mutex()
{
    delete impl_;
}

} // namespace Tavo
