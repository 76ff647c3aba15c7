// Tavo::Thread: derive, override run(), then start().
#ifndef TAVO_THREAD_H
#define TAVO_THREAD_H

#include "tavo/systemthreads.h"

namespace Tavo {

class Thread
{
public:
    // Hands the object to SystemThreads::the(), which makes its
    // implementation; throws what that throws. Nothing runs yet.
    Thread();
    // Waits until a started run() has returned (unless called from run()
    // itself). A derived class whose run() uses its own members must make
    // sure run() is done before those are destroyed.
    virtual ~Thread();

    // What the thread executes once started.
    virtual void run() = 0;

    // Sets run() going on a new thread. Throws std::system_error when no
    // thread can be started; a second start() is fatal.
    void start();

    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

private:
    ThreadImpl *impl_;
};

} // namespace Tavo

#endif
