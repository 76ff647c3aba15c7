// A second thread reading the destination past the result, while copies
// run, must never see a byte change: the functions write the result and
// nothing else, not even for a moment.
#include "strlfuncs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Short, around the vector widths, and long enough to cross several of the
// blocks that a single pass may work in.
const size_t kLengths[] = {0, 1, 15, 16, 63, 64, 65, 4095, 4096, 4097, 8000, 32767, 32768, 40000};
constexpr size_t kLongest = 40000;
// The destination's size reaches far past every result.
constexpr size_t kSize = 128 * 1024;
constexpr char kFill = 'w';

struct WatchCase
{
    const char *name;
    bool concat;
};

void PrintTo(const WatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class PastTheResult : public ::testing::TestWithParam<WatchCase>
{
};

TEST_P(PastTheResult, AReaderSeesNoByteChangeWhileCopiesRun)
{
    const bool concat = GetParam().concat;
    const size_t prefix = concat ? 3 : 0; // "abc" already in dst for strlcat
    // Word-aligned, so that the watcher reads whole words.
    const size_t watchFrom = (prefix + kLongest + 1 + 7) / 8 * 8;
    std::vector<std::uint64_t> storage(kSize / 8);
    char *const dst = reinterpret_cast<char *>(storage.data());
    std::memset(dst, kFill, kSize);
    std::uint64_t fillWord;
    std::memset(&fillWord, kFill, sizeof fillWord);
    std::string src(kLongest, '\0');
    for (size_t i = 0; i < kLongest; ++i)
        src[i] = char('A' + i % 26);
    std::vector<std::string> sources;
    for (const size_t n : kLengths)
        sources.push_back(src.substr(0, n));

    std::atomic<bool> stop{false};
    std::atomic<long> passes{0};
    std::atomic<long> changes{0};
    // Reads what no copy may write, a word at a time so that a short-lived
    // change has a chance to be seen; volatile, so that every pass reads
    // memory again.
    std::thread watcher([&] {
        const volatile std::uint64_t *watched = storage.data() + watchFrom / 8;
        const size_t count = (kSize - watchFrom) / 8;
        while (!stop.load(std::memory_order_relaxed)) {
            long seen = 0;
            for (size_t i = 0; i < count; ++i)
                seen += watched[i] != fillWord;
            changes.fetch_add(seen, std::memory_order_relaxed);
            passes.fetch_add(1, std::memory_order_release);
        }
    });
    while (passes.load(std::memory_order_acquire) == 0)
        std::this_thread::yield();

    // Copies go on until the watcher has read its bytes many times over.
    long rounds = 0;
    const long before = passes.load(std::memory_order_acquire);
    while (rounds < 20000 || passes.load(std::memory_order_acquire) - before < 2000) {
        for (const std::string &s : sources) {
            std::memcpy(dst, "abc", prefix);
            dst[prefix] = '\0';
            const size_t got =
                concat ? strlcat(dst, s.c_str(), kSize) : strlcpy(dst, s.c_str(), kSize);
            ASSERT_EQ(got, prefix + s.size());
            ASSERT_EQ(dst[prefix + s.size()], '\0');
        }
        ++rounds;
    }
    stop = true;
    watcher.join();

    EXPECT_EQ(changes.load(), 0) << "bytes past every result changed while copies ran";
    EXPECT_EQ(std::string(dst + watchFrom, kSize - watchFrom),
              std::string(kSize - watchFrom, kFill));
}

INSTANTIATE_TEST_SUITE_P(Table, PastTheResult,
                         ::testing::Values(WatchCase{"strlcpy", false}, WatchCase{"strlcat", true}),
                         [](const ::testing::TestParamInfo<WatchCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
