// strlcpy/strlcat against the composite they replace (strlen + memcpy, plus
// memchr over dst for concatenation) and against memcpy alone, which is what
// a single pass over the source can at best approach.
#include "strlfuncs.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

struct Buffers
{
    explicit Buffers(size_t len) : src(len + 1, 'a'), dst(len + 64, 0) { src[len] = '\0'; }
    std::vector<char> src;
    std::vector<char> dst;
};

// range(0): source length; range(1): 1 when the destination is too small by half.
size_t destSize(const benchmark::State &state)
{
    const size_t len = static_cast<size_t>(state.range(0));
    return state.range(1) ? len / 2 + 1 : len + 1;
}

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_strlcpy(benchmark::State &state)
{
    Buffers b(state.range(0));
    const size_t size = destSize(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(strlcpy(b.dst.data(), b.src.data(), size));
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

size_t compositeCopy(char *dst, const char *src, size_t size)
{
    const size_t n = strlen(src);
    if (size > 0) {
        const size_t m = n < size ? n : size - 1;
        memcpy(dst, src, m);
        dst[m] = '\0';
    }
    return n;
}

void BM_composite_copy(benchmark::State &state)
{
    Buffers b(state.range(0));
    const size_t size = destSize(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(compositeCopy(b.dst.data(), b.src.data(), size));
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void BM_strlcat(benchmark::State &state)
{
    Buffers b(state.range(0));
    const size_t size = destSize(state);
    for (auto _ : state) {
        b.dst[0] = '\0';
        benchmark::DoNotOptimize(strlcat(b.dst.data(), b.src.data(), size));
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void BM_composite_cat(benchmark::State &state)
{
    Buffers b(state.range(0));
    const size_t size = destSize(state);
    for (auto _ : state) {
        b.dst[0] = '\0';
        char *dst = b.dst.data();
        const char *end = static_cast<const char *>(memchr(dst, 0, size));
        const size_t d = static_cast<size_t>(end - dst);
        benchmark::DoNotOptimize(d + compositeCopy(dst + d, b.src.data(), size - d));
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void BM_memcpy(benchmark::State &state)
{
    Buffers b(state.range(0));
    const size_t n = static_cast<size_t>(state.range(0)) + 1;
    for (auto _ : state) {
        memcpy(b.dst.data(), b.src.data(), n);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void lengths(benchmark::internal::Benchmark *b)
{
    for (int64_t len : {0, 15, 255, 4095, 65535, 1 << 20})
        for (int64_t truncate : {0, 1})
            b->Args({len, truncate});
}

void lengthsFitting(benchmark::internal::Benchmark *b)
{
    for (int64_t len : {0, 15, 255, 4095, 65535, 1 << 20})
        b->Args({len, 0});
}

BENCHMARK(BM_strlcpy)->Apply(lengths);
BENCHMARK(BM_composite_copy)->Apply(lengths);
BENCHMARK(BM_strlcat)->Apply(lengths);
BENCHMARK(BM_composite_cat)->Apply(lengths);
BENCHMARK(BM_memcpy)->Apply(lengthsFitting);

} // namespace

BENCHMARK_MAIN();
