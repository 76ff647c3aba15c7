// strlcpy/strlcat against the composite they replace (strlen + memcpy, plus
// memchr over dst for concatenation), against the C library's own one-pass
// copy of a string, stpcpy, and against memcpy alone, which is what a single
// pass over the source can at best approach.
#include "strlfuncs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Page-aligned storage, so that where the buffers start within a page does
// not depend on the allocator.
struct PageBuffer
{
    explicit PageBuffer(size_t bytes)
        : base(static_cast<char *>(std::aligned_alloc(kPage, (bytes + kPage - 1) / kPage * kPage)))
    {
        if (!base)
            std::abort();
    }
    ~PageBuffer() { std::free(base); }
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;

    static constexpr size_t kPage = 4096;
    char *base;
};

// The source starts on a page and the destination five cache lines into
// one. Large allocations are page-aligned in any case, and a destination at
// the same offset within a page as its source makes the processor's 4 KiB
// alias check stall every copy routine alike: that would measure the
// layout, not the functions.
struct Buffers
{
    static constexpr size_t kDstOffset = 64 * 5;

    explicit Buffers(size_t len) : srcStore(len + 1), dstStore(kDstOffset + len + 64)
    {
        std::memset(srcStore.base, 'a', len);
        srcStore.base[len] = '\0';
        std::memset(dstStore.base, 0, kDstOffset + len + 64);
        src = srcStore.base;
        dst = dstStore.base + kDstOffset;
    }

    PageBuffer srcStore;
    PageBuffer dstStore;
    char *src;
    char *dst;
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
        benchmark::DoNotOptimize(strlcpy(b.dst, b.src, size));
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

// Out of line, as the functions measured against it are: both sides pay
// one call.
[[gnu::noinline]] size_t compositeCopy(char *dst, const char *src, size_t size)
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
        benchmark::DoNotOptimize(compositeCopy(b.dst, b.src, size));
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
        benchmark::DoNotOptimize(strlcat(b.dst, b.src, size));
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

// dst holds a NUL within size in every run here.
[[gnu::noinline]] size_t compositeCat(char *dst, const char *src, size_t size)
{
    const char *end = static_cast<const char *>(memchr(dst, 0, size));
    const size_t d = static_cast<size_t>(end - dst);
    return d + compositeCopy(dst + d, src, size - d);
}

void BM_composite_cat(benchmark::State &state)
{
    Buffers b(state.range(0));
    const size_t size = destSize(state);
    for (auto _ : state) {
        b.dst[0] = '\0';
        benchmark::DoNotOptimize(compositeCat(b.dst, b.src, size));
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

// The same bytes as a fitting copy, with no size to watch.
void BM_stpcpy(benchmark::State &state)
{
    Buffers b(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(stpcpy(b.dst, b.src));
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void BM_memcpy(benchmark::State &state)
{
    Buffers b(state.range(0));
    const size_t n = static_cast<size_t>(state.range(0)) + 1;
    for (auto _ : state) {
        memcpy(b.dst, b.src, n);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void lengths(benchmark::internal::Benchmark *b)
{
    for (int64_t len : {0, 15, 255, 4095, 16383, 65535, 262143, 1 << 20})
        for (int64_t truncate : {0, 1})
            b->Args({len, truncate});
}

void lengthsFitting(benchmark::internal::Benchmark *b)
{
    for (int64_t len : {0, 15, 255, 4095, 16383, 65535, 262143, 1 << 20})
        b->Args({len, 0});
}

// Besides the usual statistics, the fastest repetition: the one least
// disturbed by the rest of a shared machine.
double fastest(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

#define STRL_BENCH(func, args) BENCHMARK(func)->Apply(args)->ComputeStatistics("min", fastest)
STRL_BENCH(BM_strlcpy, lengths);
STRL_BENCH(BM_composite_copy, lengths);
STRL_BENCH(BM_strlcat, lengths);
STRL_BENCH(BM_composite_cat, lengths);
STRL_BENCH(BM_stpcpy, lengthsFitting);
STRL_BENCH(BM_memcpy, lengthsFitting);

} // namespace

BENCHMARK_MAIN();
