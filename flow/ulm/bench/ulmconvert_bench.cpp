// The wrapper against a bare g_convert call on the same text: the wrapper's
// own cost (argument checks, strlen) should vanish next to the conversion.
#include "ulmconvert.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string latin1Text(size_t len)
{
    // Every seventh byte, starting with the first, is \xE9 and takes two bytes in UTF-8: a text of
    // 16 has it at 0, 7 and 14 and becomes 19 bytes.
    std::string s(len, 'a');
    for (size_t i = 0; i < len; i += 7)
        s[i] = '\xE9';
    return s;
}

void BM_ulm_convert_to_utf8(benchmark::State &state)
{
    const std::string text = latin1Text(state.range(0));
    for (auto _ : state) {
        char *r = ulm_convert_to_utf8("LATIN1", text.c_str());
        // Keeps the compiler from dropping the result. The g_free is timed too, here and in the
        // bare runs alike.
        benchmark::DoNotOptimize(r);
        g_free(r);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_g_convert_to_utf8(benchmark::State &state)
{
    const std::string text = latin1Text(state.range(0));
    for (auto _ : state) {
        // The length is handed over, so this side pays for no strlen.
        char *r = g_convert(text.c_str(), text.size(), "UTF8", "LATIN1", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(r);
        g_free(r);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_ulm_convert_from_utf8(benchmark::State &state)
{
    // The temporary string lives to the end of this statement, long enough for c_str().
    char *utf8 = ulm_convert_to_utf8("LATIN1", latin1Text(state.range(0)).c_str());
    for (auto _ : state) {
        char *r = ulm_convert_from_utf8("LATIN1", utf8);
        benchmark::DoNotOptimize(r);
        g_free(r);
    }
    g_free(utf8);
    // Counts the Latin-1 size, not the longer UTF-8 input, so that the rates of both directions
    // compare.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_g_convert_from_utf8(benchmark::State &state)
{
    char *utf8 = ulm_convert_to_utf8("LATIN1", latin1Text(state.range(0)).c_str());
    // Measured once, outside the timed loop.
    const size_t len = strlen(utf8);
    for (auto _ : state) {
        char *r = g_convert(utf8, len, "LATIN1", "UTF8", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(r);
        g_free(r);
    }
    g_free(utf8);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Besides the usual statistics, the fastest repetition: the one least
// disturbed by the rest of a shared machine.
double fastest(const std::vector<double> &v)
{
    // For an empty vector min_element gives end(), which must not be dereferenced.
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The sizes are 16, 64, 512, 4096, 32768, 262144 and 1048576: both ends and the powers of 8
// between them.
#define ULM_SIZES RangeMultiplier(8)->Range(16, 1 << 20)->ComputeStatistics("min", fastest)
BENCHMARK(BM_ulm_convert_to_utf8)->ULM_SIZES;
BENCHMARK(BM_g_convert_to_utf8)->ULM_SIZES;
BENCHMARK(BM_ulm_convert_from_utf8)->ULM_SIZES;
BENCHMARK(BM_g_convert_from_utf8)->ULM_SIZES;

} // namespace

BENCHMARK_MAIN();
