// The installed guard end to end, in the private namespace of its tests
// (see ../tests/e2eharness.h): the time from the relay writing the SAK
// message to the parent learning that the guard exited, over many runs,
// with the relay attached throughout and with a relay that left and came
// back; and the guard's CPU time and wake-ups while it waits, with the
// relay attached and silent and with the relay gone.
//
//   sakguard_e2e_bench [--runs N] [--idle-ms M] [--out FILE]
//
// Writes JSON: every run's time in nanoseconds, their median and 99th
// percentile, and the CPU time and context switches over each idle wait.
// Needs root; without it the JSON says why nothing was measured.
#include "../tests/e2eharness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace orv_sak_e2e;
using namespace std::chrono_literals;

namespace {

constexpr auto kScenarioLimit = 60s;

// The value below which the given share of the sorted runs lies (nearest
// rank).
long long percentile(const std::vector<long long> &sorted, double share)
{
    if (sorted.empty())
        return -1;
    size_t rank = size_t(share * double(sorted.size()) + 0.999999);
    rank = std::clamp<size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

std::string jsonString(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
        out += c;
    }
    return out + "\"";
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 100;
    int idleMs = 10000;
    std::string outPath = "sakguard_e2e.json";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--idle-ms"))
            idleMs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--out"))
            outPath = argv[i + 1];
    }
    FILE *out = std::fopen(outPath.c_str(), "w");
    if (!out) {
        std::perror(outPath.c_str());
        return 1;
    }

    const std::string why = why_unavailable();
    if (!why.empty()) {
        std::fprintf(stderr, "not measured: %s\n", why.c_str());
        std::fprintf(out, "{\"skipped\": %s}\n", jsonString(why).c_str());
        std::fclose(out);
        return 0;
    }

    std::string failure;
    // Every run's time from the last SAK written to the parent's report.
    const auto timeRuns = [&](const Scenario &scenario, int count) {
        std::vector<long long> times;
        for (int r = 0; r < count && failure.empty(); ++r) {
            const Outcome o = run_scenario(scenario, kScenarioLimit);
            if (!o.error.empty() || o.report != "status 0" || o.sendToReportNs < 0)
                failure = o.error.empty() ? "the guard reported \"" + o.report + "\"" : o.error;
            else
                times.push_back(o.sendToReportNs);
        }
        std::sort(times.begin(), times.end());
        return times;
    };
    // The guard's CPU time and wake-ups over idleMs of waiting after steps.
    struct Idle
    {
        long long cpuNs = -1;
        long long wakeups = -1;
    };
    const auto idleRun = [&](std::vector<Step> steps) {
        Idle idle;
        if (!failure.empty())
            return idle;
        steps.push_back(orv_sak_e2e::idle(idleMs));
        steps.push_back(attach());
        steps.push_back(sak());
        Scenario s;
        s.steps = steps;
        const Outcome o = run_scenario(s, kScenarioLimit + std::chrono::seconds(idleMs / 1000 + 1));
        if (!o.error.empty() || o.report != "status 0")
            failure = o.error.empty() ? "the guard reported \"" + o.report + "\"" : o.error;
        idle.cpuNs = o.idleCpuNs;
        idle.wakeups = o.idleWakeups;
        return idle;
    };

    // One press of the key once the guard waits, as the daemon makes it.
    Scenario press;
    press.steps = {await_waiting(), sak()};
    const std::vector<long long> times = timeRuns(press, runs);
    // The relay leaves while the guard waits and comes back to press.
    Scenario returning;
    returning.steps = {await_waiting(), detach(), await_no_writer(), attach(), sak()};
    const std::vector<long long> returnTimes = timeRuns(returning, std::max(1, runs / 5));

    // The guard blocked in its read, the relay holding the FIFO open (the
    // relay's attach is then a no-op); then the relay gone.
    const Idle attached = idleRun({await_waiting()});
    const Idle detached = idleRun({await_waiting(), detach(), await_no_writer()});

    const long long median = percentile(times, 0.5);
    const long long p99 = percentile(times, 0.99);
    const long long returnMedian = percentile(returnTimes, 0.5);
    const long long returnP99 = percentile(returnTimes, 0.99);
    std::fprintf(stderr, "SAK to exit over %zu runs: median %.3f ms, p99 %.3f ms\n", times.size(),
                 median / 1e6, p99 / 1e6);
    std::fprintf(stderr, "same after the relay came back, %zu runs: median %.3f ms, p99 %.3f ms\n",
                 returnTimes.size(), returnMedian / 1e6, returnP99 / 1e6);
    std::fprintf(stderr, "over %d ms of waiting, relay attached: %lld ns CPU, %lld wake-ups\n",
                 idleMs, attached.cpuNs, attached.wakeups);
    std::fprintf(stderr, "over %d ms of waiting, relay gone: %lld ns CPU, %lld wake-ups\n", idleMs,
                 detached.cpuNs, detached.wakeups);

    std::fprintf(out, "{\n  \"runs\": %zu,\n  \"median_ns\": %lld,\n  \"p99_ns\": %lld,\n",
                 times.size(), median, p99);
    std::fprintf(out,
                 "  \"returned_runs\": %zu,\n  \"returned_median_ns\": %lld,\n"
                 "  \"returned_p99_ns\": %lld,\n",
                 returnTimes.size(), returnMedian, returnP99);
    std::fprintf(out, "  \"idle_ms\": %d,\n  \"idle_cpu_ns\": %lld,\n  \"idle_wakeups\": %lld,\n",
                 idleMs, attached.cpuNs, attached.wakeups);
    std::fprintf(out, "  \"idle_detached_cpu_ns\": %lld,\n  \"idle_detached_wakeups\": %lld,\n",
                 detached.cpuNs, detached.wakeups);
    if (!failure.empty())
        std::fprintf(out, "  \"error\": %s,\n", jsonString(failure).c_str());
    std::fprintf(out, "  \"times_ns\": [");
    for (size_t i = 0; i < times.size(); ++i)
        std::fprintf(out, "%s%lld", i ? ", " : "", times[i]);
    std::fprintf(out, "],\n  \"returned_times_ns\": [");
    for (size_t i = 0; i < returnTimes.size(); ++i)
        std::fprintf(out, "%s%lld", i ? ", " : "", returnTimes[i]);
    std::fprintf(out, "]\n}\n");
    std::fclose(out);
    if (!failure.empty()) {
        std::fprintf(stderr, "failed: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
