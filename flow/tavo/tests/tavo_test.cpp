// The stand-in thread library: what the adapter and its callers rely on.
#include "tavo/debug.h"
#include "tavo/mutex.h"
#include "tavo/systemthreads.h"
#include "tavo/tests/countdown.h"
#include "tavo/thread.h"
#include "tavo/threadcondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using tavotest::Countdown;
using tavotest::kLimit;

// A Thread running a function, reporting to a Countdown when it is done.
class FunctionThread : public Tavo::Thread
{
public:
    FunctionThread(std::function<void()> body, Countdown *done = nullptr)
        : body_(std::move(body)), done_(done)
    {
    }
    void run() override
    {
        body_();
        if (done_)
            done_->arrive();
    }

private:
    std::function<void()> body_;
    Countdown *done_;
};

// Starts `n` threads running `body(i)` and waits (bounded) until all are done.
void runThreads(int n, const std::function<void(int)> &body, const char *what)
{
    Countdown done;
    std::vector<std::unique_ptr<FunctionThread>> threads;
    for (int i = 0; i < n; ++i)
        threads.push_back(std::make_unique<FunctionThread>([&body, i] { body(i); }, &done));
    for (auto &t : threads)
        t->start();
    done.waitFor(n, what);
}

TEST(TavoMutex, TryLockTakesAFreeMutexAndKeepsItHeld)
{
    Tavo::Mutex mutex;
    ASSERT_TRUE(mutex.tryLock()) << "a free mutex is taken";
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.tryLock(); }).join();
    EXPECT_FALSE(otherGotIt) << "after tryLock the mutex stays held";
    mutex.unlock();
    std::thread([&] {
        otherGotIt = mutex.tryLock();
        if (otherGotIt)
            mutex.unlock();
    }).join();
    EXPECT_TRUE(otherGotIt) << "unlock frees it for other threads";
}

TEST(TavoMutex, TryLockFailsWhileAnotherThreadHoldsIt)
{
    Tavo::Mutex mutex;
    std::promise<void> held, release;
    std::thread holder([&] {
        mutex.lock();
        held.set_value();
        release.get_future().wait();
        mutex.unlock();
    });
    held.get_future().wait();
    EXPECT_FALSE(mutex.tryLock());
    release.set_value();
    holder.join();
}

TEST(TavoMutex, LockExcludesOtherThreads)
{
    constexpr int kThreads = 4, kRounds = 20000;
    Tavo::Mutex mutex;
    long counter = 0; // unprotected but for the mutex: a race shows under TSan and in the sum
    runThreads(
        kThreads,
        [&](int) {
            for (int r = 0; r < kRounds; ++r) {
                mutex.lock();
                ++counter;
                mutex.unlock();
            }
        },
        "the counting threads");
    mutex.lock();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
    mutex.unlock();
}

// Each row wakes `waiters` threads blocked on one condition, either all at
// once or one token at a time; a wake-up that reaches nobody times out.
struct WakeCase
{
    const char *name;
    int waiters;
    bool wakeAll;
};

void PrintTo(const WakeCase &c, std::ostream *os)
{
    *os << c.name << ": " << c.waiters << " waiters, "
        << (c.wakeAll ? "woken all at once" : "woken one token at a time");
}

class TavoCondition : public ::testing::TestWithParam<WakeCase>
{
};

TEST_P(TavoCondition, WakesEveryWaiter)
{
    const WakeCase c = GetParam();
    Tavo::Mutex mutex;
    Tavo::ThreadCondition cond;
    int tokens = 0;
    int waiting = 0;
    Countdown started, done;
    std::vector<std::unique_ptr<FunctionThread>> threads;
    for (int i = 0; i < c.waiters; ++i) {
        threads.push_back(std::make_unique<FunctionThread>(
            [&] {
                mutex.lock();
                ++waiting;
                started.arrive();
                while (tokens == 0)
                    cond.wait(mutex);
                --tokens;
                --waiting;
                mutex.unlock();
            },
            &done));
    }
    for (auto &t : threads)
        t->start();
    started.waitFor(c.waiters, "the waiters to start");

    mutex.lock();
    if (c.wakeAll) {
        tokens = c.waiters;
        cond.wakeAll();
        mutex.unlock();
    } else {
        mutex.unlock();
        for (int i = 0; i < c.waiters; ++i) {
            mutex.lock();
            ++tokens;
            cond.wakeOne();
            mutex.unlock();
        }
    }
    done.waitFor(c.waiters, "the woken threads");
    mutex.lock();
    EXPECT_EQ(tokens, 0);
    EXPECT_EQ(waiting, 0);
    mutex.unlock();
}

INSTANTIATE_TEST_SUITE_P(, TavoCondition,
                         ::testing::Values(WakeCase{"OneWaiterWakeOne", 1, false},
                                           WakeCase{"ManyWaitersWakeOneEach", 6, false},
                                           WakeCase{"OneWaiterWakeAll", 1, true},
                                           WakeCase{"ManyWaitersWakeAll", 6, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TavoThread, RunsOnItsOwnThreadAndIsCurrentThere)
{
    Tavo::SystemThreads *system = Tavo::SystemThreads::the();
    std::thread::id runner;
    Tavo::Thread *seen = nullptr;
    Countdown done;
    FunctionThread thread(
        [&] {
            runner = std::this_thread::get_id();
            seen = system->currentThread();
        },
        &done);
    EXPECT_EQ(system->currentThread(), nullptr) << "the main thread is not a library thread";
    thread.start();
    done.waitFor(1, "run()");
    EXPECT_NE(runner, std::this_thread::get_id());
    EXPECT_EQ(seen, &thread);

    Tavo::Thread *fromStdThread = &thread;
    std::thread([&] { fromStdThread = system->currentThread(); }).join();
    EXPECT_EQ(fromStdThread, nullptr) << "a thread the library did not start has no Thread";
}

// Takes what it needs from its members before it says it has begun: by
// then its destructor may run, and only the base's part waits for run().
class SleepThenMark : public Tavo::Thread
{
public:
    SleepThenMark(Countdown *entered, std::atomic<bool> *returned)
        : entered_(entered), returned_(returned)
    {
    }
    void run() override
    {
        std::atomic<bool> *returned = returned_;
        entered_->arrive();
        std::this_thread::sleep_for(50ms);
        *returned = true;
    }

private:
    Countdown *entered_;
    std::atomic<bool> *returned_;
};

TEST(TavoThread, DestructorWaitsForRunToReturn)
{
    std::atomic<bool> returned{false};
    Countdown entered;
    auto thread = std::make_unique<SleepThenMark>(&entered, &returned);
    thread->start();
    entered.waitFor(1, "run() to begin");
    thread.reset();
    EXPECT_TRUE(returned);
}

// Destroying waits only for a run() that was started: a thread never
// started is destroyed at once, and its run() never executes. Destroyed on
// a thread of its own, so that a destructor that waits shows as the
// countdown's timeout instead of a hung test.
TEST(TavoThread, DestroyingANeverStartedThreadDoesNotWaitOrRun)
{
    std::atomic<bool> ran{false};
    Countdown destroyed;
    std::thread destroyer([&] {
        {
            FunctionThread thread([&] { ran = true; });
        }
        destroyed.arrive();
    });
    destroyed.waitFor(1, "the destructor of a thread never started");
    destroyer.join();
    EXPECT_FALSE(ran) << "run() of a thread never started executed";
}

// A thread that deletes its own object from run() must not touch it later.
class SelfDeleting : public Tavo::Thread
{
public:
    explicit SelfDeleting(Countdown *done) : done_(done) {}
    void run() override
    {
        Countdown *done = done_;
        delete this;
        done->arrive();
    }

private:
    Countdown *done_;
};

TEST(TavoThread, RunMayDeleteItsOwnThread)
{
    Countdown done;
    (new SelfDeleting(&done))->start();
    done.waitFor(1, "the self-deleting thread");
}

TEST(TavoThreadDeathTest, StartingTwiceIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Countdown done;
            FunctionThread thread([] {}, &done);
            thread.start();
            done.waitFor(1, "the first run");
            thread.start();
        },
        ::testing::KilledBySignal(SIGABRT), "thread already started");
}

// A thread system that counts what it is asked for and hands the work to
// the one it replaced.
class CountingSystem : public Tavo::SystemThreads
{
public:
    explicit CountingSystem(Tavo::SystemThreads *real) : real_(real) {}
    Tavo::MutexImpl *createMutex() override
    {
        ++mutexes;
        return real_->createMutex();
    }
    Tavo::ConditionImpl *createCondition() override
    {
        ++conditions;
        return real_->createCondition();
    }
    Tavo::ThreadImpl *createThread(Tavo::Thread *thread) override
    {
        ++threads;
        return real_->createThread(thread);
    }
    Tavo::Thread *currentThread() override { return real_->currentThread(); }

    int mutexes = 0, conditions = 0, threads = 0;

private:
    Tavo::SystemThreads *real_;
};

TEST(TavoSystemThreads, InstalledSystemMakesNewObjectsUntilRemoved)
{
    Tavo::SystemThreads *posix = Tavo::SystemThreads::the();
    ASSERT_NE(posix, nullptr);
    CountingSystem counting(posix);
    EXPECT_EQ(Tavo::SystemThreads::install(&counting), posix);
    EXPECT_EQ(Tavo::SystemThreads::the(), &counting);
    {
        Tavo::Mutex mutex;
        Tavo::ThreadCondition cond;
        FunctionThread thread([] {});
    }
    EXPECT_EQ(Tavo::SystemThreads::install(nullptr), &counting);
    EXPECT_EQ(Tavo::SystemThreads::the(), posix);
    Tavo::Mutex after;
    EXPECT_EQ(counting.mutexes, 1);
    EXPECT_EQ(counting.conditions, 1);
    EXPECT_EQ(counting.threads, 1);
}

TEST(TavoDebugDeathTest, FatalWritesTheFormattedLineAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Tavo::Debug::fatal("file %s: line %d (%s)", "a.c", 42, "f()"),
                ::testing::KilledBySignal(SIGABRT), "^file a\\.c: line 42 \\(f\\(\\)\\)\n$");
}

} // namespace
