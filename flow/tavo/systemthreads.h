// Stand-in for the sound server's core thread library, on POSIX threads.
//
// The process has one thread system, reached through SystemThreads::the().
// It makes the implementations that Mutex, ThreadCondition and Thread hold,
// and it knows which Thread object the calling thread runs:
//
//     class Worker : public Tavo::Thread
//     {
//         void run() override { ... }
//     };
//     Worker w;
//     w.start();        // run() now executes on a thread of its own
//
// SystemThreads and ThreadImpl are the thread system's side of that
// contract (with muteximpl.h and conditionimpl.h); code that only uses
// threads needs mutex.h, threadcondition.h and thread.h.
#ifndef TAVO_SYSTEMTHREADS_H
#define TAVO_SYSTEMTHREADS_H

namespace Tavo {

class ConditionImpl;
class MutexImpl;
class Thread;

// The thread system's side of one Tavo::Thread, owned by that object.
// Destroying it waits until a started run() has returned, except on the
// thread that runs it.
class ThreadImpl
{
public:
    virtual ~ThreadImpl() = default;
    // Runs the Thread's run() on a new thread. Throws std::system_error when
    // no thread can be started; starting twice is fatal.
    virtual void start() = 0;
};

class SystemThreads
{
public:
    // The process's thread system; never null. Safe from any thread.
    static SystemThreads *the();

    // Makes `system` the process's thread system and returns the one it
    // replaces; null puts back the POSIX one. The caller keeps ownership.
    // Objects already made keep the implementation they were made with.
    static SystemThreads *install(SystemThreads *system);

    virtual ~SystemThreads() = default;

    // Each returns a new object owned by the caller, or throws.
    virtual MutexImpl *createMutex() = 0;
    virtual ConditionImpl *createCondition() = 0;
    // `thread` is still being constructed: the implementation may keep the
    // pointer but must not call through it before start().
    virtual ThreadImpl *createThread(Thread *thread) = 0;

    // The Thread whose run() the calling thread executes, or null for a
    // thread this system did not start (the main thread among them).
    virtual Thread *currentThread() = 0;
};

} // namespace Tavo

#endif
