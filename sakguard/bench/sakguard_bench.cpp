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

class BenchFifo
{
public:
    BenchFifo()
    {
        std::string pattern = (fs::temp_directory_path() / "sakguard-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir_ = pattern;
        path_ = (dir_ / "orvsak").string();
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

// From the write of the message to the return of the wait, with the writer
// attached throughout, as a running daemon is.
void BM_SakToReturn(benchmark::State &state)
{
    BenchFifo fifo;
    const int writer = open(fifo.path(), O_RDWR | O_CLOEXEC);
    const uid_t me = getuid();
    const std::string task = "/proc/self/task/" + std::to_string(syscall(SYS_gettid));
    for (auto _ : state) {
        std::atomic<long long> sentAt{0};
        std::thread sender([&] {
            if (!orv_sak_test::wait_until(
                    [&] { return orv_sak_test::blocked_in_fifo_read(task, fifo.path()); }, 10s))
                std::abort();
            sentAt = std::chrono::steady_clock::now().time_since_epoch().count();
            if (write(writer, "SAK\n\r", 5) != 5)
                std::abort();
        });
        const int status = orv_sak::wait_for_sak(fifo.path(), me, [] { return true; });
        const auto returnedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        sender.join();
        if (status != 0)
            state.SkipWithError("wait did not accept the message");
        state.SetIterationTime(double(returnedAt - sentAt.load()) / 1e9);
    }
    close(writer);
}
BENCHMARK(BM_SakToReturn)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

// CPU time the waiting thread uses per second of waiting. Argument 1: the
// writer stays attached, so reads block; 0: it has gone, so the loop polls
// every pause.
void BM_WaitingCpu(benchmark::State &state)
{
    const bool writerAttached = state.range(0) == 1;
    BenchFifo fifo;
    const uid_t me = getuid();
    double cpuPerSecond = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread waiter(
            [&] { orv_sak::wait_for_sak(fifo.path(), me, [&] { return stop.load(); }); });
        int writer = open(fifo.path(), O_WRONLY | O_CLOEXEC); // lets the wait's open return
        if (!writerAttached) {
            std::this_thread::sleep_for(5ms);
            close(writer);
            writer = -1;
        }
        const double before = threadCpuSeconds(waiter.native_handle());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(200ms);
        const double used = threadCpuSeconds(waiter.native_handle()) - before;
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuPerSecond = used / waited;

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
}
BENCHMARK(BM_WaitingCpu)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
