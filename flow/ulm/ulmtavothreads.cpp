// The layer's C threading calls, each forwarded to the Tavo thread library.
#include "ulmtavothreads.h"
#include "ulmtavothreads_p.h"

#include "tavo/debug.h"
#include "tavo/mutex.h"
#include "tavo/systemthreads.h"
#include "tavo/thread.h"
#include "tavo/threadcondition.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// C++ linkage: the exceptions of the thread library pass through it.
void *ulm_tavo_thread_create_full_CPP(void *(*threadFunc)(void *), void *userData,
                                      unsigned long stackSize, int joinable, int bound,
                                      GThreadPriority priority, GError **error);

namespace {

// Reports a failed check of this file through the thread library's fatal
// error routine, in the layer's own assertion format.
[[noreturn]] void assertionFailed(int line, const char *function, const char *expression)
{
    Tavo::Debug::fatal("file %s: line %d (%s): assertion failed: (%s)", "flow/ulm/ulmtavothreads",
                       line, function, expression);
}

#define ULM_TAVO_ASSERT(expr, function)                                                            \
    ((expr) ? (void)0 : assertionFailed(__LINE__, function, #expr))

// An assertion whose line is also kept in `marker`, so that the report can
// be predicted from outside; the build fails when the two part.
#define ULM_TAVO_ASSERT_MARKED(marker, expr, function)                                             \
    do {                                                                                           \
        static_assert((marker) == __LINE__, #marker " must hold the line of its assertion");       \
        ULM_TAVO_ASSERT(expr, function);                                                           \
    } while (0)

// The full declaration that the timed wait's report names.
constexpr char kTimedWaitDeclaration[] = "void ulm_tavo_cond_timed_wait(void*, void*, GTimeVal*)";

Tavo::Mutex *toMutex(void *mutex)
{
    return static_cast<Tavo::Mutex *>(mutex);
}

Tavo::ThreadCondition *toCondition(void *cond)
{
    return static_cast<Tavo::ThreadCondition *>(cond);
}

} // namespace

// A thread of the layer. Its handle is the address of `handle`, which is
// never the address of the object itself.
class UlmTavoThread : public Tavo::Thread
{
public:
    UlmTavoThread(void *(*threadFunc)(void *), void *userData)
        : threadFunc(threadFunc), userData(userData), handle(nullptr)
    {
    }
    ~UlmTavoThread() override {}

    void run() override { result = threadFunc(userData); }

    void *(*threadFunc)(void *);
    void *userData;
    void *result = nullptr;
    void *handle;
};

void *ulm_tavo_thread_create_full_CPP(void *(*threadFunc)(void *), void *userData,
                                      unsigned long /*stackSize*/, int /*joinable*/, int /*bound*/,
                                      GThreadPriority /*priority*/, GError ** /*error*/)
{
    // Should the base constructor throw, the new-expression frees the memory.
    UlmTavoThread *thread = new UlmTavoThread(threadFunc, userData);
    // Started only now that the object is complete: run() is not there
    // while the base is still being constructed.
    try {
        thread->start();
    } catch (...) {
        delete thread;
        throw;
    }
    return &thread->handle;
}

extern "C" {

void *ulm_tavo_mutex_new(void)
{
    return new Tavo::Mutex;
}

void ulm_tavo_mutex_free(void *mutex)
{
    delete toMutex(mutex);
}

void ulm_tavo_mutex_lock(void *mutex)
{
    toMutex(mutex)->lock();
}

int ulm_tavo_mutex_trylock(void *mutex)
{
    return toMutex(mutex)->tryLock() ? 1 : 0;
}

void ulm_tavo_mutex_unlock(void *mutex)
{
    toMutex(mutex)->unlock();
}

void *ulm_tavo_cond_new(void)
{
    return new Tavo::ThreadCondition;
}

void ulm_tavo_cond_free(void *cond)
{
    delete toCondition(cond);
}

void ulm_tavo_cond_signal(void *cond)
{
    toCondition(cond)->wakeOne();
}

void ulm_tavo_cond_broadcast(void *cond)
{
    toCondition(cond)->wakeAll();
}

void ulm_tavo_cond_wait(void *cond, void *mutex)
{
    toCondition(cond)->wait(*toMutex(mutex));
}

const int ulm_tavo_timed_wait_assertion_line = __LINE__ + 5;

void ulm_tavo_cond_timed_wait(void * /*cond*/, void * /*mutex*/, GTimeVal * /*endTime*/)
{
    // The thread library has no timed wait.
    ULM_TAVO_ASSERT_MARKED(ulm_tavo_timed_wait_assertion_line, false, kTimedWaitDeclaration);
}

void ulm_tavo_thread_init(void * /*unused*/) {}

void *ulm_tavo_thread_self(void)
{
    // Stands for every thread that is not one of the layer's own.
    static void *mainThread = nullptr;

    Tavo::Thread *current = Tavo::SystemThreads::the()->currentThread();
    if (auto *thread = dynamic_cast<UlmTavoThread *>(current))
        return &thread->handle;
    return &mainThread;
}

void *ulm_tavo_thread_create_full(void *(*threadFunc)(void *), void *userData,
                                  unsigned long stackSize, int joinable, int bound,
                                  GThreadPriority priority, GError **error)
{
    return ulm_tavo_thread_create_full_CPP(threadFunc, userData, stackSize, joinable, bound,
                                           priority, error);
}

} // extern "C"

G_GNUC_END_IGNORE_DEPRECATIONS
