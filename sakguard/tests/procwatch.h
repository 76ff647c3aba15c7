// Test support: telling from /proc where a process of the tests stands, so
// that a test can act when the guard is waiting instead of after a guess of
// a sleep.
#ifndef ORV_SAKGUARD_TESTS_PROCWATCH_H
#define ORV_SAKGUARD_TESTS_PROCWATCH_H

#include <chrono>
#include <functional>
#include <string>

namespace orv_sak_test {

// Whether the task whose /proc directory is taskDir ("/proc/PID" or
// "/proc/PID/task/TID") is inside a read(2) on a descriptor of fifoPath that
// was opened without O_NONBLOCK: the guard's wait, not its drain.
bool blocked_in_fifo_read(const std::string &taskDir, const std::string &fifoPath);

// Whether the task whose /proc directory is taskDir sleeps in poll(2) on a
// descriptor of fifoPath: the guard waiting for a writer to come back.
bool polling_fifo(const std::string &taskDir, const std::string &fifoPath);

// How often the task has been switched out so far, voluntarily or not: each
// wake-up from a sleep adds one. -1 when it cannot be read.
long long context_switches(const std::string &taskDir);

// Polls condition every millisecond until it holds or timeout passes.
bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds timeout);

// The whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string &path);

} // namespace orv_sak_test

#endif // ORV_SAKGUARD_TESTS_PROCWATCH_H
