// How quickly the wait loop answers a SAK message, and what waiting costs
// in CPU time while the daemon holds the FIFO open and while it does not.
// The loop runs in this process on a FIFO of its own, as the guard runs it.

#include "sakwait.h"

#include "../tests/procwatch.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A FIFO two directories deep, as the daemon's is, all of the user's own.
class BenchFifo
{
public:
    BenchFifo()
    {
        std::string pattern = (fs::temp_directory_path() / "sakguard-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir_ = pattern;
        if (mkdir((dir_ / "orvsocket").c_str(), 0755) != 0)
            std::abort();
        path_ = (dir_ / "orvsocket" / "orvsak").string();
        if (mkfifo(path_.c_str(), 0644) != 0 || chmod(path_.c_str(), 0644) != 0)
            std::abort();
    }
    ~BenchFifo() { fs::remove_all(dir_); }
    const char *path() const { return path_.c_str(); }

private:
    fs::path dir_;
    std::string path_;
};

double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec ts{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// From the write of the message to the wait taking it, when it asks whether
// the session is in the foreground. Argument 0: the
// writer is attached throughout, as a running daemon is. 1: it has left and
// comes back to write, and the wait sleeps for it in between.
void BM_SakToReturn(benchmark::State &state)
{
    const bool writerReturns = state.range(0) == 1;
    BenchFifo fifo;
    int writer = open(fifo.path(), O_RDWR | O_CLOEXEC);
    const uid_t me = getuid();
    const std::string task = "/proc/self/task/" + std::to_string(syscall(SYS_gettid));
    for (auto _ : state) {
        std::atomic<long long> sentAt{0};
        std::thread sender([&] {
            if (!orv_sak_test::wait_until(
                    [&] { return orv_sak_test::blocked_in_fifo_read(task, fifo.path()); }, 10s))
                std::abort();
            if (writerReturns) {
                close(writer);
                if (!orv_sak_test::wait_until(
                        [&] { return orv_sak_test::polling_fifo(task, fifo.path()); }, 10s))
                    std::abort();
                writer = open(fifo.path(), O_RDWR | O_CLOEXEC);
            }
            sentAt = std::chrono::steady_clock::now().time_since_epoch().count();
            if (write(writer, "SAK\n\r", 5) != 5)
                std::abort();
        });
        long long takenAt = 0;
        const int status = orv_sak::wait_for_sak(fifo.path(), me, [&] {
            takenAt = std::chrono::steady_clock::now().time_since_epoch().count();
            return true;
        });
        sender.join();
        if (status != 0)
            state.SkipWithError("wait did not accept the message");
        state.SetIterationTime(double(takenAt - sentAt.load()) / 1e9);
    }
    close(writer);
}
BENCHMARK(BM_SakToReturn)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

// CPU time and wake-ups (context switches) of the waiting thread per second
// of waiting. Argument 1: the writer stays attached, so reads block; 0: it
// has gone, so the wait sleeps until a writer comes back. Measured from the
// moment the thread sleeps in that state.
void BM_WaitingCpu(benchmark::State &state)
{
    const bool writerAttached = state.range(0) == 1;
    BenchFifo fifo;
    const uid_t me = getuid();
    double cpuPerSecond = 0;
    double wakeupsPerSecond = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<long> tid{0};
        std::thread waiter([&] {
            tid = syscall(SYS_gettid);
            orv_sak::wait_for_sak(fifo.path(), me, [&] { return stop.load(); });
        });
        int writer = open(fifo.path(), O_WRONLY | O_CLOEXEC); // lets the wait's open return
        if (!orv_sak_test::wait_until([&] { return tid != 0; }, 10s))
            std::abort();
        const std::string task = "/proc/self/task/" + std::to_string(tid.load());
        if (!orv_sak_test::wait_until(
                [&] { return orv_sak_test::blocked_in_fifo_read(task, fifo.path()); }, 10s))
            std::abort();
        if (!writerAttached) {
            close(writer);
            writer = -1;
            if (!orv_sak_test::wait_until(
                    [&] { return orv_sak_test::polling_fifo(task, fifo.path()); }, 10s))
                std::abort();
        }
        const double before = threadCpuSeconds(waiter.native_handle());
        const long long switchesBefore = orv_sak_test::context_switches(task);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(200ms);
        const double used = threadCpuSeconds(waiter.native_handle()) - before;
        const long long switches = orv_sak_test::context_switches(task) - switchesBefore;
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuPerSecond = used / waited;
        wakeupsPerSecond = double(switches) / waited;

        // End the wait: a message while stop is set is accepted.
        stop = true;
        if (writer < 0)
            writer = open(fifo.path(), O_WRONLY | O_CLOEXEC);
        if (write(writer, "SAK\n\r", 5) != 5)
            std::abort();
        waiter.join();
        close(writer);
        state.SetIterationTime(waited);
    }
    state.counters["cpu_per_second"] = cpuPerSecond;
    state.counters["wakeups_per_second"] = wakeupsPerSecond;
}
BENCHMARK(BM_WaitingCpu)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
