// Test support for the threading tests: a countdown whose deadline is kept
// by the standard library, independent of the primitives under test.
#ifndef TAVO_TESTS_COUNTDOWN_H
#define TAVO_TESTS_COUNTDOWN_H

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tavotest {

// Long enough for a loaded machine under ThreadSanitizer; a primitive that
// loses a wake-up shows as this timeout rather than a hung test.
constexpr auto kLimit = std::chrono::seconds(60);

class Countdown
{
public:
    // Notifies under the lock: the waiter may destroy this object as soon
    // as it can take the lock again.
    void arrive()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // Waits until `count` arrivals. On timeout the threads are stuck inside
    // the code under test and still use the test's objects, so the process
    // is ended here rather than unwinding under them.
    void waitFor(int count, const char *what)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, kLimit, [&] { return count_ >= count; })) {
            std::fprintf(stderr, "timed out waiting for %s (%d of %d)\n", what, count_, count);
            std::fflush(nullptr);
            std::_Exit(2);
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

} // namespace tavotest

#endif
