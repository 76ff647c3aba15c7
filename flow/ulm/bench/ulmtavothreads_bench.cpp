// The adapter against bare POSIX threads, measured the same way: lock and
// unlock, trylock and unlock, starting a thread, and a two-thread ping-pong
// over one mutex and one condition. After the runs, a summary gives each
// adapter / bare ratio (real time, fastest of the repetitions when there
// are several) beside its goal.
#include "ulmtavothreads.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

// Thread creation leaks the adapter's thread objects (nothing frees them),
// so its iteration count is fixed rather than grown to fill the time.
constexpr benchmark::IterationCount kThreadsPerRun = 20000;

void checked(int rc, const char *what)
{
    if (rc != 0) {
        std::fprintf(stderr, "%s failed: %d\n", what, rc);
        std::abort();
    }
}

// Both sides have the same shape, so that each benchmark is written once.
struct Adapter
{
    Adapter() : mutex(ulm_tavo_mutex_new()), cond(ulm_tavo_cond_new()) {}
    ~Adapter()
    {
        ulm_tavo_cond_free(cond);
        ulm_tavo_mutex_free(mutex);
    }
    void lock() { ulm_tavo_mutex_lock(mutex); }
    bool trylock() { return ulm_tavo_mutex_trylock(mutex) != 0; }
    void unlock() { ulm_tavo_mutex_unlock(mutex); }
    void wait() { ulm_tavo_cond_wait(cond, mutex); }
    void signal() { ulm_tavo_cond_signal(cond); }
    static void spawn(void *(*func)(void *), void *arg)
    {
        ulm_tavo_thread_create_full(func, arg, 0, 0, 0, G_THREAD_PRIORITY_NORMAL, nullptr);
    }

    void *mutex;
    void *cond;
};

struct Bare
{
    Bare()
    {
        checked(pthread_mutex_init(&mutex, nullptr), "pthread_mutex_init");
        checked(pthread_cond_init(&cond, nullptr), "pthread_cond_init");
    }
    ~Bare()
    {
        pthread_cond_destroy(&cond);
        pthread_mutex_destroy(&mutex);
    }
    void lock() { pthread_mutex_lock(&mutex); }
    bool trylock() { return pthread_mutex_trylock(&mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&mutex); }
    void wait() { pthread_cond_wait(&cond, &mutex); }
    void signal() { pthread_cond_signal(&cond); }
    // Detached, as the thread library starts its threads.
    static void spawn(void *(*func)(void *), void *arg)
    {
        pthread_attr_t attr;
        checked(pthread_attr_init(&attr), "pthread_attr_init");
        checked(pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED),
                "pthread_attr_setdetachstate");
        pthread_t id;
        checked(pthread_create(&id, &attr, func, arg), "pthread_create");
        pthread_attr_destroy(&attr);
    }

    pthread_mutex_t mutex;
    pthread_cond_t cond;
};

template <class Api> void BM_lock_unlock(benchmark::State &state)
{
    Api api;
    for (auto _ : state) {
        api.lock();
        api.unlock();
    }
}

template <class Api> void BM_trylock_unlock(benchmark::State &state)
{
    Api api;
    for (auto _ : state) {
        if (!api.trylock())
            state.SkipWithError("trylock failed on a free mutex");
        api.unlock();
    }
}

// A one-shot "the thread ran" flag on bare pthreads, the same for both
// sides, so that only the starting of the thread differs.
struct Ran
{
    Bare sync;
    bool ran = false;

    static void *mark(void *arg)
    {
        auto *self = static_cast<Ran *>(arg);
        self->sync.lock();
        self->ran = true;
        self->sync.signal();
        self->sync.unlock();
        return nullptr;
    }
    void waitAndReset()
    {
        sync.lock();
        while (!ran)
            sync.wait();
        ran = false;
        sync.unlock();
    }
};

template <class Api> void BM_thread_create(benchmark::State &state)
{
    Ran ran;
    for (auto _ : state) {
        Api::spawn(&Ran::mark, &ran);
        ran.waitAndReset();
    }
}

// The main thread hands the turn to a partner thread and waits for it back:
// one iteration is one round trip.
template <class Api> struct PingPong
{
    Api api;
    int turn = 0; // 0: main thread, 1: partner
    bool stop = false;
    bool partnerDone = false;

    static void *partner(void *arg)
    {
        auto *p = static_cast<PingPong *>(arg);
        p->api.lock();
        for (;;) {
            while (p->turn != 1 && !p->stop)
                p->api.wait();
            if (p->stop)
                break;
            p->turn = 0;
            p->api.signal();
        }
        p->partnerDone = true;
        p->api.signal();
        p->api.unlock();
        return nullptr;
    }
};

template <class Api> void BM_pingpong(benchmark::State &state)
{
    auto *p = new PingPong<Api>;
    Api::spawn(&PingPong<Api>::partner, p);
    for (auto _ : state) {
        p->api.lock();
        p->turn = 1;
        p->api.signal();
        while (p->turn != 0)
            p->api.wait();
        p->api.unlock();
    }
    p->api.lock();
    p->stop = true;
    p->api.signal();
    while (!p->partnerDone)
        p->api.wait();
    p->api.unlock();
    delete p;
}

// The fastest repetition is the one least disturbed by the rest of the
// machine, which is what the ratios compare.
double fastest(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

#define ULM_BENCH(func, api) BENCHMARK_TEMPLATE(func, api)->ComputeStatistics("min", fastest)
ULM_BENCH(BM_lock_unlock, Adapter);
ULM_BENCH(BM_lock_unlock, Bare);
ULM_BENCH(BM_trylock_unlock, Adapter);
ULM_BENCH(BM_trylock_unlock, Bare);
ULM_BENCH(BM_thread_create, Adapter)->UseRealTime()->Iterations(kThreadsPerRun);
ULM_BENCH(BM_thread_create, Bare)->UseRealTime()->Iterations(kThreadsPerRun);
ULM_BENCH(BM_pingpong, Adapter)->UseRealTime();
ULM_BENCH(BM_pingpong, Bare)->UseRealTime();

struct Goal
{
    const char *label;
    const char *benchmark; // the template, without its argument
    double limit;
};

const Goal kGoals[] = {
    {"lock+unlock", "BM_lock_unlock", 1.5},
    {"trylock+unlock", "BM_trylock_unlock", 1.5},
    {"thread creation", "BM_thread_create", 1.2},
    {"condition ping-pong", "BM_pingpong", 1.2},
};

// Shows the runs as usual and keeps each benchmark's real time per
// iteration: the fastest repetition when there are several, else the run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "min")
                    fastest_[name] = run.GetAdjustedRealTime();
            } else {
                lastRuns_[name] = run.GetAdjustedRealTime();
            }
        }
    }

    void printSummary() const
    {
        std::printf("\nadapter / bare pthreads, real time per iteration:\n");
        for (const Goal &goal : kGoals) {
            const std::string base = goal.benchmark;
            const double adapter = time(base + "<Adapter>");
            const double bare = time(base + "<Bare>");
            if (adapter <= 0 || bare <= 0) {
                std::printf("  %-20s  not run\n", goal.label);
                continue;
            }
            const double ratio = adapter / bare;
            std::printf("  %-20s %6.3f  (goal <= %.1f: %s)\n", goal.label, ratio, goal.limit,
                        ratio <= goal.limit ? "met" : "MISSED");
        }
    }

private:
    double time(const std::string &name) const
    {
        auto m = fastest_.find(name);
        if (m != fastest_.end())
            return m->second;
        auto r = lastRuns_.find(name);
        return r != lastRuns_.end() ? r->second : 0;
    }

    std::map<std::string, double> fastest_;
    std::map<std::string, double> lastRuns_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}

G_GNUC_END_IGNORE_DEPRECATIONS
