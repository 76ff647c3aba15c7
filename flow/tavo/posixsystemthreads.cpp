#include "tavo/posixsystemthreads.h"

#include "tavo/conditionimpl.h"
#include "tavo/debug.h"
#include "tavo/muteximpl.h"
#include "tavo/pthreadcheck.h"
#include "tavo/thread.h"

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

namespace Tavo {

namespace {

thread_local Thread *currentTavoThread = nullptr;

// Whether run() has returned. Shared between the implementation and the
// running thread, so that either may go first: a run() that deletes its own
// Thread must not leave the thread touching freed memory.
struct RunState
{
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
};

struct StartInfo
{
    Thread *thread;
    std::shared_ptr<RunState> state;
};

class PosixThread final : public ThreadImpl
{
public:
    explicit PosixThread(Thread *thread) : thread_(thread) {}

    ~PosixThread() override
    {
        if (!state_ || currentTavoThread == thread_)
            return;
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->finishedChanged.wait(lock, [this] { return state_->finished; });
    }

    void start() override
    {
        if (state_)
            Debug::fatal("Tavo::Thread::start: thread already started");
        auto state = std::make_shared<RunState>();
        auto info = std::make_unique<StartInfo>(StartInfo{thread_, state});

        // Detached: nothing joins a thread of this library, and a finished
        // thread must not linger until its object is destroyed.
        pthread_attr_t attr;
        checkPthread(pthread_attr_init(&attr), "pthread_attr_init");
        checkPthread(pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED),
                     "pthread_attr_setdetachstate");
        // Set before the thread exists, so that a run() deleting its own
        // Thread sees it.
        state_ = state;
        pthread_t id;
        const int rc = pthread_create(&id, &attr, &PosixThread::trampoline, info.get());
        checkPthread(pthread_attr_destroy(&attr), "pthread_attr_destroy");
        if (rc != 0) {
            state_.reset();
            throw std::system_error(rc, std::generic_category(), "pthread_create");
        }
        info.release(); // now owned by the new thread
    }

private:
    static void *trampoline(void *arg)
    {
        std::unique_ptr<StartInfo> info(static_cast<StartInfo *>(arg));
        currentTavoThread = info->thread;
        info->thread->run();
        currentTavoThread = nullptr;
        {
            std::lock_guard<std::mutex> lock(info->state->mutex);
            info->state->finished = true;
        }
        info->state->finishedChanged.notify_all();
        return nullptr;
    }

    Thread *thread_;
    std::shared_ptr<RunState> state_;
};

class PosixSystemThreads final : public SystemThreads
{
public:
    MutexImpl *createMutex() override { return new MutexImpl; }
    ConditionImpl *createCondition() override { return new ConditionImpl; }
    ThreadImpl *createThread(Thread *thread) override { return new PosixThread(thread); }
    Thread *currentThread() override { return currentTavoThread; }
};

} // namespace

SystemThreads *posixSystemThreads()
{
    static SystemThreads *const system = new PosixSystemThreads;
    return system;
}

} // namespace Tavo
