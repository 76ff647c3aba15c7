// The threading adapter over the stand-in thread library, used the way the
// sound synthesis layer uses it.
#include "ulmtavothreads.h"
#include "ulmtavothreads_p.h"

#include "tavo/systemthreads.h"
#include "tavo/tests/countdown.h"
#include "tavo/thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <iterator>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// GThreadPriority, GTimeVal and g_get_current_time are deprecated in GLib. The matching macro at
// the end of the file turns the warnings on again.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// Has C++ linkage, so it is not in the C header.
void *ulm_tavo_thread_create_full_CPP(void *(*threadFunc)(void *), void *userData,
                                      unsigned long stackSize, int joinable, int bound,
                                      GThreadPriority priority, GError **error);

namespace {

using namespace std::chrono_literals;

using tavotest::Countdown;
using tavotest::kLimit;

// Threads of the adapter are never freed; their handles are kept here so
// that the leak checker sees them as still reachable.
std::vector<void *> *const keptHandles = new std::vector<void *>;
// Guards keptHandles, so that createThread may be called from several threads.
std::mutex keptHandlesMutex;

void *createThread(void *(*func)(void *), void *data, unsigned long stackSize = 0, int joinable = 1,
                   int bound = 0, GThreadPriority priority = G_THREAD_PRIORITY_NORMAL,
                   GError **error = nullptr)
{
    // The new thread may run, or even finish, before this call returns. A thread function
    // therefore asks ulm_tavo_thread_self() for its handle and cannot count on the creator having
    // stored it.
    void *handle =
        ulm_tavo_thread_create_full(func, data, stackSize, joinable, bound, priority, error);
    std::lock_guard<std::mutex> lock(keptHandlesMutex);
    keptHandles->push_back(handle);
    return handle;
}

// What one created thread saw.
struct Probe
{
    // Has to be set before the thread starts: probeThread uses it without a check.
    Countdown *done = nullptr;
    void *self = nullptr;
    int runs = 0; // a thread given another's data shows here
};

void *probeThread(void *arg)
{
    auto *probe = static_cast<Probe *>(arg);
    probe->self = ulm_tavo_thread_self();
    ++probe->runs;
    // Comes last: the waiting test reads self and runs once it is released, and may then end the
    // probe's life.
    probe->done->arrive();
    return nullptr;
}

// ---- mutexes ---------------------------------------------------------------

struct TrylockCase
{
    const char *name;
    bool heldByAnotherThread;
    // What trylock returns: 1 when it took the mutex, 0 when it did not.
    int expected;
};

void PrintTo(const TrylockCase &c, std::ostream *os)
{
    *os << c.name << ": " << (c.heldByAnotherThread ? "held by another thread" : "free") << " -> "
        << c.expected;
}

class UlmTavoTrylock : public ::testing::TestWithParam<TrylockCase>
{
};

TEST_P(UlmTavoTrylock, AnswersWhetherTheMutexWasTaken)
{
    const TrylockCase c = GetParam();
    void *mutex = ulm_tavo_mutex_new();
    ASSERT_NE(mutex, nullptr);

    std::promise<void> held, release;
    std::thread holder;
    if (c.heldByAnotherThread) {
        // The holder both locks and unlocks, since a mutex is to be released by the thread that
        // took it.
        holder = std::thread([&] {
            ulm_tavo_mutex_lock(mutex);
            held.set_value();
            release.get_future().wait();
            ulm_tavo_mutex_unlock(mutex);
        });
        // Without this wait the trylock below could run before the holder has the mutex, and
        // succeed.
        held.get_future().wait();
    }

    const int got = ulm_tavo_mutex_trylock(mutex);
    EXPECT_EQ(got, c.expected);
    if (got == 1) {
        // Starts at -1, so that an answer of 0 can only come from the call.
        int otherGot = -1;
        // Asked from a second thread, because the question is what others find while this thread
        // holds the mutex.
        std::thread([&] { otherGot = ulm_tavo_mutex_trylock(mutex); }).join();
        EXPECT_EQ(otherGot, 0) << "a successful trylock leaves the mutex held";
        ulm_tavo_mutex_unlock(mutex);
    }
    if (c.heldByAnotherThread) {
        // The holder must have unlocked and ended before the mutex is freed: destroying a held
        // mutex is fatal, as the free cases below show.
        release.set_value();
        holder.join();
    }
    ulm_tavo_mutex_free(mutex);
}

INSTANTIATE_TEST_SUITE_P(, UlmTavoTrylock,
                         ::testing::Values(TrylockCase{"FreeMutex", false, 1},
                                           TrylockCase{"HeldByAnotherThread", true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Freeing hands the object to the thread library's destructor, which
// refuses a mutex that is still held: a free that skipped the destruction
// or leaked the object would end the process normally. NULL is passed over.
struct FreeCase
{
    const char *name;
    // A plain function pointer, so the lambdas in the table capture nothing and make the objects
    // they need themselves.
    void (*call)();
    // Chooses the expected ending: a normal exit without output, or a death with a report.
    bool destroysAHeldMutex;
};

void PrintTo(const FreeCase &c, std::ostream *os)
{
    *os << c.name;
}

class UlmTavoFreeDeathTest : public ::testing::TestWithParam<FreeCase>
{
};

TEST_P(UlmTavoFreeDeathTest, DestroysThroughTheLibraryAndPassesOverNull)
{
    // In this style the child process starts the test program afresh instead of continuing from a
    // fork, so threads left by earlier tests cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FreeCase c = GetParam();
    if (!c.destroysAHeldMutex) {
        // The pattern matches empty output only: passing over NULL also means saying nothing about
        // it.
        EXPECT_EXIT(
            {
                c.call();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "^$");
        return;
    }
    // The library's own report, or ThreadSanitizer's in a build with it:
    // either one is only reached when the held mutex is destroyed.
    EXPECT_EXIT(
        {
            c.call();
            std::fprintf(stderr, "the held mutex was not destroyed\n");
            std::exit(0);
        },
        [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; },
        "pthread_mutex_destroy failed|destroy of a locked mutex");
}

INSTANTIATE_TEST_SUITE_P(
    , UlmTavoFreeDeathTest,
    ::testing::Values(FreeCase{"NullMutex", [] { ulm_tavo_mutex_free(nullptr); }, false},
                      FreeCase{"NullCondition", [] { ulm_tavo_cond_free(nullptr); }, false},
                      FreeCase{"HeldMutex",
                               [] {
                                   void *mutex = ulm_tavo_mutex_new();
                                   ulm_tavo_mutex_lock(mutex);
                                   // Still locked here, on purpose. The lambda is called inside
                                   // EXPECT_EXIT alone, so the process that dies is the child.
                                   ulm_tavo_mutex_free(mutex);
                               },
                               true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- thread handles --------------------------------------------------------

TEST(UlmTavoThreadSelf, MainThreadHasOneStableHandle)
{
    void *first = ulm_tavo_thread_self();
    void *second = ulm_tavo_thread_self();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    void *fromStdThread = nullptr;
    // The handle is stored through a reference; join() makes the write visible before it is
    // compared.
    std::thread([&] { fromStdThread = ulm_tavo_thread_self(); }).join();
    EXPECT_EQ(fromStdThread, first) << "every thread the library did not start shares it";
}

// Every combination of the ignored arguments, with and without an error
// location: the thread runs its function with its data, knows its own handle,
// and nothing is written through the error pointer.
TEST(UlmTavoThreadCreate, EveryArgumentCombinationGivesARunningThreadWithItsOwnHandle)
{
    // With two values each for joinable, bound and the error location, and four priorities, the
    // loops make 3 * 2 * 2 * 4 * 2 = 96 threads.
    const unsigned long stackSizes[] = {0, 16 * 1024, 1ul << 30};
    const GThreadPriority priorities[] = {G_THREAD_PRIORITY_LOW, G_THREAD_PRIORITY_NORMAL,
                                          G_THREAD_PRIORITY_HIGH, G_THREAD_PRIORITY_URGENT};
    struct Row
    {
        std::string name;
        Probe probe;
        // Starts out pointing at the sentinel rather than at null, so that even writing a null
        // through the error pointer would show.
        GError *errorSlot;
        bool passError;
        void *handle;
    };
    static GError sentinel; // only its address is used
    std::deque<Row> rows;   // stable addresses for the probes
    Countdown done;
    for (unsigned long stackSize : stackSizes)
        for (int joinable = 0; joinable <= 1; ++joinable)
            for (int bound = 0; bound <= 1; ++bound)
                for (GThreadPriority priority : priorities)
                    for (bool passError : {false, true}) {
                        // The row goes into the deque before its thread is made, because the
                        // thread writes into the row's probe. A deque's push_back leaves
                        // references to earlier elements valid, so later rows do not disturb
                        // threads already running.
                        rows.push_back({"stack " + std::to_string(stackSize) + " joinable " +
                                            std::to_string(joinable) + " bound " +
                                            std::to_string(bound) + " priority " +
                                            std::to_string(priority) +
                                            (passError ? " with error" : " without error"),
                                        Probe{&done}, &sentinel, passError, nullptr});
                        Row &row = rows.back();
                        // The handle is stored while the thread may be running. That is no race:
                        // the thread touches the probe, not the handle.
                        row.handle =
                            createThread(&probeThread, &row.probe, stackSize, joinable, bound,
                                         priority, passError ? &row.errorSlot : nullptr);
                    }
    // The probes are read only after this wait, when the 96 threads have made their last writes to
    // them.
    done.waitFor(int(rows.size()), "the created threads");

    void *mainHandle = ulm_tavo_thread_self();
    std::set<void *> handles;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.handle, nullptr);
        EXPECT_EQ(row.probe.runs, 1) << "the function ran once, with this row's user data";
        EXPECT_EQ(row.probe.self, row.handle) << "inside, self is the handle create returned";
        EXPECT_NE(row.handle, mainHandle);
        // For the 48 rows that passed no error location this holds by itself; the other 48 are the
        // ones that test it.
        EXPECT_EQ(row.errorSlot, &sentinel) << "the error location is never written";
        // insert() reports false when the handle is already in the set, so a handle given out
        // twice fails at its second row.
        EXPECT_TRUE(handles.insert(row.handle).second) << "handles are distinct";
    }
    EXPECT_EQ(ulm_tavo_thread_self(), mainHandle);
}

// A thread of the library that the adapter did not make counts as "not one
// of the layer's threads".
class ForeignThread : public Tavo::Thread
{
public:
    explicit ForeignThread(Probe *probe) : probe_(probe) {}
    // The member is read before probeThread arrives at the countdown. Afterwards the derived part
    // may be destroyed while run() is still returning, and nothing here reads it again.
    void run() override { probeThread(probe_); }

private:
    Probe *probe_;
};

TEST(UlmTavoThreadSelf, LibraryThreadNotMadeByTheAdapterGetsTheSharedHandle)
{
    Countdown done;
    Probe probe{&done};
    // Declared after the countdown and the probe, so it is destroyed first. Its destructor waits
    // for run(), which keeps both alive for as long as the thread can use them.
    ForeignThread thread(&probe);
    ASSERT_NE(Tavo::SystemThreads::the()->currentThread(), &thread);
    thread.start();
    done.waitFor(1, "the foreign thread");
    EXPECT_EQ(probe.self, ulm_tavo_thread_self());
}

// ---- failures of the thread library ----------------------------------------

enum class Failing { Mutex, Condition, ThreadCreate, ThreadStart };

// Lets a Thread be constructed normally and fails at start(), the point where a complete object
// exists that somebody has to delete. The flag records that this happened; it belongs to the
// FailingSystem, which outlives the call under test.
class StartFailsImpl : public Tavo::ThreadImpl
{
public:
    explicit StartFailsImpl(bool *destroyed) : destroyed_(destroyed) {}
    ~StartFailsImpl() override { *destroyed_ = true; }
    void start() override { throw std::runtime_error("no thread for you"); }

private:
    bool *destroyed_;
};

// Fails one operation, hands the rest to the system it replaces, and puts
// that one back when it goes.
class FailingSystem : public Tavo::SystemThreads
{
public:
    // failing_ is declared before real_ and so is initialised first: by the time install() makes
    // this object reachable, it already knows what to fail.
    explicit FailingSystem(Failing failing)
        : failing_(failing), real_(Tavo::SystemThreads::install(this))
    {
    }
    // Nested systems would have to go in the reverse order of their making, since each puts back
    // the one it found.
    ~FailingSystem() override { Tavo::SystemThreads::install(real_); }

    Tavo::MutexImpl *createMutex() override
    {
        if (failing_ == Failing::Mutex)
            throw std::runtime_error("no mutex for you");
        return real_->createMutex();
    }
    Tavo::ConditionImpl *createCondition() override
    {
        if (failing_ == Failing::Condition)
            throw std::runtime_error("no condition for you");
        return real_->createCondition();
    }
    Tavo::ThreadImpl *createThread(Tavo::Thread *thread) override
    {
        // Throws from inside the Thread constructor, so no thread object comes into being. The
        // ThreadStart case below gets past construction and throws later.
        if (failing_ == Failing::ThreadCreate)
            throw std::runtime_error("no thread for you");
        if (failing_ == Failing::ThreadStart)
            return new StartFailsImpl(&implDestroyed);
        return real_->createThread(thread);
    }
    Tavo::Thread *currentThread() override { return real_->currentThread(); }

    // Public, so that the test can read it after the call; it stays false unless a StartFailsImpl
    // was made and deleted.
    bool implDestroyed = false;

private:
    Failing failing_;
    Tavo::SystemThreads *real_;
};

void *neverRun(void *)
{
    // Start-up has failed in the cases that pass this function, so reaching it is itself the
    // error.
    ADD_FAILURE() << "a thread whose creation failed ran";
    return nullptr;
}

struct FailureCase
{
    const char *name;
    Failing failing;
    // Returns the handle only to give the lambdas one common type; the call is expected to throw
    // before there is one.
    void *(*call)();
};

// The call is code; the name says which one.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    // Indexed by the value of Failing, so the names must stand in the order of the enumerators.
    static const char *const failing[] = {"mutex", "condition", "thread creation", "thread start"};
    // Compares the number of names, 4, with the last enumerator, 3, plus one. It catches a missing
    // name but not two in the wrong order.
    static_assert(std::size(failing) == int(Failing::ThreadStart) + 1, "a name for each");
    *os << c.name << ": the library's " << failing[int(c.failing)] << " fails";
}

class UlmTavoLibraryFailure : public ::testing::TestWithParam<FailureCase>
{
};

// The exception reaches the caller; the leak checker of the sanitizer build
// sees whether the half-built object was freed.
TEST_P(UlmTavoLibraryFailure, ExceptionPassesToTheCallerAndNothingIsLeft)
{
    const FailureCase c = GetParam();
    // Has to be installed before the call. Its destructor restores the former system when the test
    // ends, however the expectations turn out, so later tests get working threads.
    FailingSystem system(c.failing);
    EXPECT_THROW(c.call(), std::runtime_error);
    // In the other cases no StartFailsImpl is made, so the flag has nothing to say about them.
    if (c.failing == Failing::ThreadStart) {
        EXPECT_TRUE(system.implDestroyed) << "the thread object was destroyed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    , UlmTavoLibraryFailure,
    ::testing::Values(
        FailureCase{"MutexNew", Failing::Mutex, [] { return ulm_tavo_mutex_new(); }},
        FailureCase{"CondNew", Failing::Condition, [] { return ulm_tavo_cond_new(); }},
        FailureCase{"CreateFullWhenTheImplementationThrows", Failing::ThreadCreate,
                    [] {
                        // The C entry point and its C++-linkage twin are given the same arguments,
                        // so each failure is tried through both.
                        return ulm_tavo_thread_create_full(&neverRun, nullptr, 0, 0, 0,
                                                           G_THREAD_PRIORITY_NORMAL, nullptr);
                    }},
        FailureCase{"CreateFullCppWhenTheImplementationThrows", Failing::ThreadCreate,
                    [] {
                        return ulm_tavo_thread_create_full_CPP(&neverRun, nullptr, 0, 0, 0,
                                                               G_THREAD_PRIORITY_NORMAL, nullptr);
                    }},
        FailureCase{"CreateFullWhenStartThrows", Failing::ThreadStart,
                    [] {
                        return ulm_tavo_thread_create_full(&neverRun, nullptr, 0, 0, 0,
                                                           G_THREAD_PRIORITY_NORMAL, nullptr);
                    }},
        FailureCase{"CreateFullCppWhenStartThrows", Failing::ThreadStart,
                    [] {
                        return ulm_tavo_thread_create_full_CPP(&neverRun, nullptr, 0, 0, 0,
                                                               G_THREAD_PRIORITY_NORMAL, nullptr);
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- producers and consumers -----------------------------------------------

// Several producers and consumers share one queue under one adapter mutex
// and one adapter condition. Unbounded, only consumers wait, so a signal per
// item is enough; bounded, producers wait too, and every change wakes all.
struct QueueCase
{
    const char *name;
    size_t capacity; // 0: unbounded
    // Has to be true for a bounded queue. Producers and consumers sleep on the same condition
    // there, and a single signal could wake one of the wrong kind, which goes back to sleep while
    // the thread that could go on is not woken.
    bool broadcast;
};

void PrintTo(const QueueCase &c, std::ostream *os)
{
    *os << c.name << ": capacity ";
    if (c.capacity == 0)
        *os << "unbounded";
    else
        *os << c.capacity;
    *os << ", " << (c.broadcast ? "broadcast" : "signal");
}

constexpr int kProducers = 4, kConsumers = 4, kItemsPerProducer = 3000;
// 4 * 3000 = 12000 items, numbered 0 to 11999.
constexpr int kTotalItems = kProducers * kItemsPerProducer;

struct Shared
{
    Shared(const QueueCase &config) : config(config) {}

    QueueCase config;
    // Made with the object but not freed by it: the test frees both handles once the workers are
    // done.
    void *mutex = ulm_tavo_mutex_new();
    void *cond = ulm_tavo_cond_new();
    std::deque<int> queue;
    // Items removed so far by the consumers together, guarded by the mutex like the queue.
    // Reaching kTotalItems is what tells them to stop.
    int taken = 0;
    Countdown done;
};

struct Worker
{
    Shared *shared;
    int index;
    // Filled by its own consumer alone and read by the test after the countdown.
    std::vector<int> got; // for consumers
    void *self = nullptr;
};

// Both callers hold the mutex, so a waiter cannot miss the change between testing its condition
// and going to sleep.
void wake(Shared *s)
{
    if (s->config.broadcast)
        ulm_tavo_cond_broadcast(s->cond);
    else
        ulm_tavo_cond_signal(s->cond);
}

void *producer(void *arg)
{
    auto *w = static_cast<Worker *>(arg);
    Shared *s = w->shared;
    w->self = ulm_tavo_thread_self();
    for (int i = 0; i < kItemsPerProducer; ++i) {
        ulm_tavo_mutex_lock(s->mutex);
        // A loop, because after a broadcast another producer may have filled the slot first. With
        // capacity 1 it waits while one item is queued; capacity 0 skips the wait.
        while (s->config.capacity != 0 && s->queue.size() >= s->config.capacity)
            ulm_tavo_cond_wait(s->cond, s->mutex);
        // Gives each producer its own range: item 5 of producer 2 is 2 * 3000 + 5 = 6005. Together
        // the ranges cover 0 to 11999 without gaps or overlaps, which the final check depends on.
        s->queue.push_back(w->index * kItemsPerProducer + i);
        wake(s);
        ulm_tavo_mutex_unlock(s->mutex);
    }
    // After this the test may free the mutex and the condition, so the arrival follows the last
    // use of both.
    s->done.arrive();
    return nullptr;
}

void *consumer(void *arg)
{
    auto *w = static_cast<Worker *>(arg);
    Shared *s = w->shared;
    w->self = ulm_tavo_thread_self();
    // Held across the whole loop, not per item. Other threads get in while this one is inside the
    // wait, so a consumer that finds several items takes them in one go.
    ulm_tavo_mutex_lock(s->mutex);
    for (;;) {
        // Two reasons to stop waiting: an item is there, or the last one has been taken. Testing
        // the queue alone would leave idle consumers asleep for good at the end.
        while (s->queue.empty() && s->taken < kTotalItems)
            ulm_tavo_cond_wait(s->cond, s->mutex);
        if (s->queue.empty())
            break; // everything has been taken
        w->got.push_back(s->queue.front());
        s->queue.pop_front();
        // Taking item number 12000 needs a broadcast even in the signal case: up to three other
        // consumers may be asleep, no producer will signal again, and one signal would release
        // just one of them. This thread goes round once more, finds the queue empty and leaves
        // too.
        if (++s->taken == kTotalItems)
            ulm_tavo_cond_broadcast(s->cond); // let the idle consumers see the end
        else
            wake(s); // room for a waiting producer
    }
    ulm_tavo_mutex_unlock(s->mutex);
    s->done.arrive();
    return nullptr;
}

class UlmTavoProducerConsumer : public ::testing::TestWithParam<QueueCase>
{
};

TEST_P(UlmTavoProducerConsumer, EveryItemArrivesExactlyOnce)
{
    Shared s(GetParam());
    // A deque, since the threads keep pointers to their workers while more are added; a vector
    // could move them.
    std::deque<Worker> workers;
    std::vector<void *> handles;
    for (int i = 0; i < kConsumers; ++i) {
        workers.push_back(Worker{&s, i, {}});
        handles.push_back(createThread(&consumer, &workers.back()));
    }
    for (int i = 0; i < kProducers; ++i) {
        workers.push_back(Worker{&s, i, {}});
        handles.push_back(createThread(&producer, &workers.back()));
    }
    // Eight arrivals. From here on the test reads the workers and the queue without the mutex, as
    // no thread changes them any more.
    s.done.waitFor(kProducers + kConsumers, "the producers and consumers");

    std::vector<int> all;
    for (size_t i = 0; i < workers.size(); ++i) {
        // Workers and handles were added in pairs, so the same index belongs to the same thread.
        EXPECT_EQ(workers[i].self, handles[i]) << "worker " << i << " knows its own handle";
        all.insert(all.end(), workers[i].got.begin(), workers[i].got.end());
    }
    std::sort(all.begin(), all.end());
    // Stops the test when the count is off, which also keeps the indexing below within bounds.
    ASSERT_EQ(all.size(), size_t(kTotalItems)) << "no item lost or taken twice";
    // Once sorted, item i must stand at place i. Had 7 been taken twice and 8 lost, the count
    // would still be right, but place 8 would hold 7.
    for (int i = 0; i < kTotalItems; ++i)
        ASSERT_EQ(all[size_t(i)], i) << "item " << i << " lost or duplicated";
    EXPECT_TRUE(s.queue.empty());

    ulm_tavo_cond_free(s.cond);
    ulm_tavo_mutex_free(s.mutex);
}

// Capacity 4 is one slot per producer. With a single slot, producers and consumers have to take
// turns for each item, which makes for the most waiting.
INSTANTIATE_TEST_SUITE_P(, UlmTavoProducerConsumer,
                         ::testing::Values(QueueCase{"UnboundedQueueSignal", 0, false},
                                           QueueCase{"BoundedQueueBroadcast", 4, true},
                                           QueueCase{"OneSlotQueueBroadcast", 1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the timed wait ----------------------------------------------------------

// The report names the line of the assertion in the adapter's source, which
// the adapter keeps in its marker.
std::string expectedTimedWaitReport()
{
    // The line number comes from the adapter, so edits that move the assertion need no change
    // here. A change to the function's signature or to the file's name does.
    return "file flow/ulm/ulmtavothreads: line " +
           std::to_string(ulm_tavo_timed_wait_assertion_line) +
           " (void ulm_tavo_cond_timed_wait(void*, void*, GTimeVal*)): assertion failed: (false)\n";
}

std::string anchoredLiteral(const std::string &text)
{
    std::string out = "^";
    for (char ch : text) {
        // The report contains parentheses and asterisks, which a regular expression would read as
        // groups and repeats. With the escapes "(false)" becomes "\(false\)" and matches itself.
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos)
            out += '\\';
        out += ch;
    }
    // Anchored at both ends, so extra output before or after the report fails the match.
    return out + "$";
}

struct TimedWaitCase
{
    const char *name;
    bool realHandles;
    // Negative for a time already past; not looked at by the call when withEndTime is false.
    long secondsFromNow; // end time, when given
    bool withEndTime;
};

void PrintTo(const TimedWaitCase &c, std::ostream *os)
{
    *os << c.name << ": " << (c.realHandles ? "real handles" : "null handles") << ", ";
    if (c.withEndTime)
        *os << "end time " << c.secondsFromNow << " s from now";
    else
        *os << "no end time";
}

class UlmTavoTimedWaitDeathTest : public ::testing::TestWithParam<TimedWaitCase>
{
};

TEST_P(UlmTavoTimedWaitDeathTest, EndsInTheFatalAssertionReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TimedWaitCase c = GetParam();
    const std::string expected = expectedTimedWaitReport();
    // If the timed wait came back, the child would print its line and exit with 0, which is not
    // death by SIGABRT, and the test would fail. The mutex is locked first because a wait expects
    // its caller to hold it.
    EXPECT_EXIT(
        {
            void *cond = c.realHandles ? ulm_tavo_cond_new() : nullptr;
            void *mutex = c.realHandles ? ulm_tavo_mutex_new() : nullptr;
            if (mutex)
                ulm_tavo_mutex_lock(mutex);
            GTimeVal end;
            g_get_current_time(&end);
            end.tv_sec += c.secondsFromNow;
            ulm_tavo_cond_timed_wait(cond, mutex, c.withEndTime ? &end : nullptr);
            std::fprintf(stderr, "the timed wait returned\n");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), anchoredLiteral(expected));
}

// The null row shows that the report comes before either handle is used. A past end time must not
// turn into a quick timeout, and one 3600 s ahead would hold the test for an hour if the call
// really waited.
INSTANTIATE_TEST_SUITE_P(, UlmTavoTimedWaitDeathTest,
                         ::testing::Values(TimedWaitCase{"NullEverything", false, 0, false},
                                           TimedWaitCase{"EndTimeInThePast", true, -10, true},
                                           TimedWaitCase{"EndTimeInTheFuture", true, 3600, true},
                                           TimedWaitCase{"NoEndTime", true, 0, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// Closes the region opened after the includes; the two macros have to stay paired.
G_GNUC_END_IGNORE_DEPRECATIONS
