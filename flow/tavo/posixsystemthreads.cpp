#include "tavo/posixsystemthreads.h"

#include "tavo/debug.h"
#include "tavo/thread.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

namespace Tavo {

namespace {

// Every pthread result is checked; a code that the caller cannot act on is
// a broken program, not a runtime condition.
void checked(int rc, const char *what)
{
    if (rc != 0)
        Debug::fatal("Tavo: %s failed: %s", what, std::strerror(rc));
}

class PosixMutex final : public MutexImpl
{
public:
    PosixMutex()
    {
        const int rc = pthread_mutex_init(&mutex_, nullptr);
        if (rc != 0)
            throw std::system_error(rc, std::generic_category(), "pthread_mutex_init");
    }
    ~PosixMutex() override { checked(pthread_mutex_destroy(&mutex_), "pthread_mutex_destroy"); }

    void lock() override { checked(pthread_mutex_lock(&mutex_), "pthread_mutex_lock"); }
    bool tryLock() override
    {
        const int rc = pthread_mutex_trylock(&mutex_);
        if (rc == EBUSY)
            return false;
        checked(rc, "pthread_mutex_trylock");
        return true;
    }
    void unlock() override { checked(pthread_mutex_unlock(&mutex_), "pthread_mutex_unlock"); }

    pthread_mutex_t *native() { return &mutex_; }

private:
    pthread_mutex_t mutex_;
};

class PosixCondition final : public ConditionImpl
{
public:
    PosixCondition()
    {
        const int rc = pthread_cond_init(&cond_, nullptr);
        if (rc != 0)
            throw std::system_error(rc, std::generic_category(), "pthread_cond_init");
    }
    ~PosixCondition() override { checked(pthread_cond_destroy(&cond_), "pthread_cond_destroy"); }

    void wakeOne() override { checked(pthread_cond_signal(&cond_), "pthread_cond_signal"); }
    void wakeAll() override { checked(pthread_cond_broadcast(&cond_), "pthread_cond_broadcast"); }
    void wait(MutexImpl *mutex) override
    {
        // Mutexes and conditions of one thread system work together only.
        checked(pthread_cond_wait(&cond_, static_cast<PosixMutex *>(mutex)->native()),
                "pthread_cond_wait");
    }

private:
    pthread_cond_t cond_;
};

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
        checked(pthread_attr_init(&attr), "pthread_attr_init");
        checked(pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED),
                "pthread_attr_setdetachstate");
        // Set before the thread exists, so that a run() deleting its own
        // Thread sees it.
        state_ = state;
        pthread_t id;
        const int rc = pthread_create(&id, &attr, &PosixThread::trampoline, info.get());
        checked(pthread_attr_destroy(&attr), "pthread_attr_destroy");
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
    MutexImpl *createMutex() override { return new PosixMutex; }
    ConditionImpl *createCondition() override { return new PosixCondition; }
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
