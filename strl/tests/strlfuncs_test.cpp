#include "strlfuncs.h"
#include "strlfuncs_model.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using strl_model::modelCat;
using strl_model::modelCopy;

constexpr unsigned char kGuard = 0xA5;
constexpr size_t kGuardLen = 16;

// A destination buffer of `size` bytes with guard bytes on both sides. The
// writable part starts out as `initial` (which may lack a NUL).
class GuardedBuffer
{
public:
    GuardedBuffer(size_t size, const std::string &initial)
        : storage_(size + 2 * kGuardLen, kGuard), size_(size)
    {
        std::memcpy(data(), initial.data(), std::min(size, initial.size()));
    }

    char *data() { return reinterpret_cast<char *>(storage_.data() + kGuardLen); }
    std::string contents() const
    {
        return std::string(reinterpret_cast<const char *>(storage_.data() + kGuardLen), size_);
    }
    bool guardsIntact() const
    {
        for (size_t i = 0; i < kGuardLen; ++i) {
            if (storage_[i] != kGuard || storage_[kGuardLen + size_ + i] != kGuard)
                return false;
        }
        return true;
    }

private:
    std::vector<unsigned char> storage_;
    size_t size_;
};

struct Case
{
    const char *name;
    bool concat;
    std::string initial; // destination contents before the call
    std::string src;
    size_t size;
    size_t expectedResult;
    std::string expectedPrefix; // destination contents after, up to and including the NUL
};

void PrintTo(const Case &c, std::ostream *os)
{
    using ::testing::PrintToString;
    *os << c.name << ": " << (c.concat ? "strlcat" : "strlcpy") << " of " << PrintToString(c.src)
        << " onto " << PrintToString(c.initial) << ", size " << c.size << " -> " << c.expectedResult
        << ", " << PrintToString(c.expectedPrefix);
}

class EdgeCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(EdgeCases, MatchesDocumentedResult)
{
    const Case &c = GetParam();
    const std::string marker(32, 'x');
    std::string initial = c.initial;
    if (initial.size() < c.size)
        initial += marker.substr(0, c.size - initial.size());
    GuardedBuffer buf(c.size, initial);
    const std::string before = buf.contents();

    const size_t got = c.concat ? strlcat(buf.data(), c.src.c_str(), c.size)
                                : strlcpy(buf.data(), c.src.c_str(), c.size);

    EXPECT_EQ(got, c.expectedResult);
    EXPECT_TRUE(buf.guardsIntact()) << "wrote outside the buffer";
    const std::string after = buf.contents();
    ASSERT_LE(c.expectedPrefix.size(), after.size());
    EXPECT_EQ(after.substr(0, c.expectedPrefix.size()), c.expectedPrefix);
    EXPECT_EQ(after.substr(c.expectedPrefix.size()), before.substr(c.expectedPrefix.size()))
        << "bytes past the result changed";
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, EdgeCases,
    ::testing::Values(Case{"cpy_size0", false, "", "abc", 0, 3, ""},
                      Case{"cpy_fits_exactly", false, "", "abc", 4, 3, "abc\0"s},
                      Case{"cpy_truncates", false, "", "abc", 3, 3, "ab\0"s},
                      Case{"cpy_size1", false, "", "abc", 1, 3, "\0"s},
                      Case{"cpy_empty_src", false, "zzzz", "", 4, 0, "\0"s},
                      Case{"cat_size0", true, "", "abc", 0, 3, ""},
                      Case{"cat_no_nul_in_size", true, "abcd", "ef", 4, 6, "abcd"},
                      Case{"cat_fits", true, "abc\0"s, "def", 7, 6, "abcdef\0"s},
                      Case{"cat_truncates", true, "abc\0"s, "def", 6, 6, "abcde\0"s},
                      Case{"cat_dst_full", true, "abcde\0"s, "xyz", 6, 8, "abcde\0"s},
                      Case{"cat_empty_src", true, "ab\0"s, "", 5, 2, "ab\0"s},
                      Case{"cat_empty_src_no_nul", true, "abcd", "", 4, 4, "abcd"},
                      Case{"cat_empty_dst", true, "\0"s, "abc", 8, 3, "abc\0"s}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(StrlcatTest, NeverReadsDestinationBeyondSize)
{
    // With no NUL inside size, the bytes after it must not influence the
    // result, whatever they hold.
    char buf[8] = {'a', 'b', 'c', 'd', '\0', 'x', 'x', 'x'};
    EXPECT_EQ(strlcat(buf, "zz", 4), 6u);
    EXPECT_EQ(std::string(buf, 8), std::string("abcd\0xxx", 8));
}

// Sizes far beyond the buffer, as for a caller's "no limit": neither
// function may form dst + size, which wraps around a 32-bit address space,
// nor take size as signed or narrower. The result fits, so it and its NUL
// are all that may be written.
struct HugeSizeCase
{
    const char *name;
    size_t size;
};

void PrintTo(const HugeSizeCase &c, std::ostream *os)
{
    *os << c.name << ": size " << std::hex << std::showbase << c.size;
}

class HugeSize : public ::testing::TestWithParam<HugeSizeCase>
{
};

TEST_P(HugeSize, ActsAsNoLimit)
{
    const size_t size = GetParam().size;
    for (const bool concat : {false, true}) {
        SCOPED_TRACE(concat ? "strlcat" : "strlcpy");
        std::vector<char> storage(64, '\x5a');
        char *dst = storage.data();
        std::memcpy(dst, "abc", 4);
        const std::string expected = concat ? "abcdefgh" : "defgh";

        const size_t got = concat ? strlcat(dst, "defgh", size) : strlcpy(dst, "defgh", size);

        EXPECT_EQ(got, expected.size());
        EXPECT_EQ(std::string(dst, expected.size() + 1), expected + '\0');
        EXPECT_EQ(std::string(storage.begin() + expected.size() + 1, storage.end()),
                  std::string(storage.size() - expected.size() - 1, '\x5a'))
            << "wrote past the result";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HugeSize,
                         ::testing::Values(HugeSizeCase{"size_max", SIZE_MAX},
                                           HugeSizeCase{"size_max_less_one", SIZE_MAX - 1},
                                           HugeSizeCase{"sign_bit_alone", SIZE_MAX / 2 + 1},
                                           HugeSizeCase{"largest_signed", SIZE_MAX / 2},
                                           HugeSizeCase{"int_max_plus_one", size_t(INT_MAX) + 1},
                                           HugeSizeCase{"uint_max", size_t(UINT_MAX)}),
                         [](const ::testing::TestParamInfo<HugeSizeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(StrlcpyTest, SourceLongerThanInternalBlocks)
{
    // Long sources, fitting and truncated at sizes around page multiples.
    for (size_t n : {8191u, 8192u, 8193u, 16384u, 20000u}) {
        std::string src(n, 'q');
        for (size_t i = 0; i < n; ++i)
            src[i] = static_cast<char>('a' + i % 26);
        for (size_t size : {n - 1, n, n + 1, n + 2, size_t(8192), size_t(8193)}) {
            GuardedBuffer buf(size, "");
            std::string model(size, '\x5a');
            GuardedBuffer ref(size, model);
            ASSERT_EQ(strlcpy(buf.data(), src.c_str(), size), n) << "n=" << n << " size=" << size;
            modelCopy(model, src, size);
            std::string got = buf.contents();
            const size_t written = std::min(n + 1, size);
            EXPECT_EQ(got.substr(0, written), model.substr(0, written))
                << "n=" << n << " size=" << size;
            EXPECT_TRUE(buf.guardsIntact());
        }
    }
}

TEST(StrlcpyTest, WholeBufferAroundSinglePassSizes)
{
    // Sources ending on either side of the sizes where the copy changes
    // method (4 KiB) and of its 32 KiB blocks, copied and appended into
    // destinations whose bytes after the string hold text or NULs: every
    // byte of the buffer must be as the model leaves it.
    const size_t kSizes[] = {4095, 4096, 4097, 4098, 8192, 32768, 32769, 36866, 65537, 70000};
    const size_t kLengths[] = {0,     1,     15,    4094,  4095,  4096,  4097,  4098,  32767,
                               32768, 32769, 36863, 36864, 36865, 65535, 65536, 65537, 69999};
    for (const bool concat : {false, true}) {
        for (const char fill : {'\x5a', '\0'}) {
            for (const size_t size : kSizes) {
                for (const size_t n : kLengths) {
                    std::string src(n, '\0');
                    for (size_t i = 0; i < n; ++i)
                        src[i] = static_cast<char>('a' + i % 26);
                    std::string initial(size, fill);
                    if (concat)
                        initial.replace(0, 3, "ab\0"s);
                    GuardedBuffer buf(size, initial);
                    std::string model = initial;
                    const size_t got = concat ? strlcat(buf.data(), src.c_str(), size)
                                              : strlcpy(buf.data(), src.c_str(), size);
                    const size_t want =
                        concat ? modelCat(model, src, size) : modelCopy(model, src, size);
                    ASSERT_EQ(got, want)
                        << (concat ? "strlcat" : "strlcpy") << " n=" << n << " size=" << size;
                    ASSERT_TRUE(buf.contents() == model)
                        << (concat ? "strlcat" : "strlcpy") << " n=" << n << " size=" << size
                        << " fill=" << int(fill);
                    ASSERT_TRUE(buf.guardsIntact()) << "n=" << n << " size=" << size;
                }
            }
        }
    }
}

// ---- bytes past the result ------------------------------------------------

// The case that runs, for the report of a fault: printed from the signal
// handler, so it is kept as ready text.
char currentCase[160];

extern "C" void reportFaultingCase(int sig)
{
    const char prefix[] = "fault in ";
    (void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!write(STDERR_FILENO, currentCase, strnlen(currentCase, sizeof currentCase));
    (void)!write(STDERR_FILENO, "\n", 1);
    std::signal(sig, SIG_DFL);
}

// Anonymous pages, unmapped at the end of the test.
class Pages
{
public:
    explicit Pages(size_t bytes) : bytes_(bytes)
    {
        void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char *>(p);
    }
    ~Pages()
    {
        if (base_)
            munmap(base_, bytes_);
    }
    Pages(const Pages &) = delete;
    Pages &operator=(const Pages &) = delete;

    char *base() const { return base_; }

private:
    size_t bytes_;
    char *base_;
};

const size_t kPage = size_t(sysconf(_SC_PAGESIZE));
constexpr size_t kMaxLength = 200 * 1024;
// Longer than the old single pass's 32 KiB blocks, whose end it marked.
constexpr size_t kReadOnlyTail = 64 * 1024;

size_t roundUpToPage(size_t n)
{
    return (n + kPage - 1) / kPage * kPage;
}

// Every length up to 300 (each head skew and vector edge of the first
// blocks) and the lengths around each larger edge, up to 200 KiB.
std::vector<size_t> lengthsAroundEdges()
{
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    const size_t edges[] = {512,   1024,  4096,   8192,   32768,     36864,
                            65536, 98304, 131072, 163840, kMaxLength};
    const int deltas[] = {-65, -64, -63, -33, -32, -31, -17, -16, -15, -2, -1, 0,
                          1,   2,   15,  16,  17,  31,  32,  33,  63,  64, 65};
    for (const size_t edge : edges) {
        for (const int delta : deltas) {
            const size_t n = edge + size_t(delta);
            if (n <= kMaxLength)
                lengths.push_back(n);
        }
    }
    return lengths;
}

// One call of the table below: the destination's result ends where its
// read-only pages begin, and the source's NUL is the last byte before a
// page that cannot be read, so a byte written past the result or read past
// the NUL's page faults.
struct TailCase
{
    const char *name;
    bool concat;
    // The size for a source of length n after a prefix of d bytes.
    size_t (*size)(size_t n, size_t d);
};

void PrintTo(const TailCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadOnlyTail : public ::testing::TestWithParam<TailCase>
{
};

TEST_P(ReadOnlyTail, WritesOnlyTheResultAndReadsOnlyTheSourcesPages)
{
    const TailCase &c = GetParam();
    const size_t prefix = c.concat ? 5 : 0; // "abcde" already in dst for strlcat
    const size_t dstWritable = roundUpToPage(kMaxLength + prefix + 1 + kPage);
    Pages dstPages(dstWritable + kReadOnlyTail);
    const size_t srcReadable = roundUpToPage(kMaxLength + 1 + kPage);
    Pages srcPages(srcReadable + kPage);
    ASSERT_NE(dstPages.base(), nullptr);
    ASSERT_NE(srcPages.base(), nullptr);
    char *const readOnly = dstPages.base() + dstWritable;
    std::memset(readOnly, 'y', kReadOnlyTail);
    ASSERT_EQ(mprotect(readOnly, kReadOnlyTail, PROT_READ), 0);
    char *const unreadable = srcPages.base() + srcReadable;
    ASSERT_EQ(mprotect(unreadable, kPage, PROT_NONE), 0);

    const auto previous = std::signal(SIGSEGV, reportFaultingCase);
    std::string expected;
    for (const size_t n : lengthsAroundEdges()) {
        char *src = unreadable - (n + 1);
        for (size_t i = 0; i < n; ++i)
            src[i] = char('a' + i % 26);
        src[n] = '\0';
        const size_t size = c.size(n, prefix);
        const size_t resultLength = std::min(prefix + n, size - 1);
        char *dst = readOnly - (resultLength + 1);
        // Bytes before the result, which must stay as they are.
        std::memset(dst - 64, 'x', 64);
        std::memcpy(dst, "abcde", prefix);
        dst[prefix] = '\0';
        std::snprintf(currentCase, sizeof currentCase, "%s: n=%zu size=%zu", c.name, n, size);

        const size_t got = c.concat ? strlcat(dst, src, size) : strlcpy(dst, src, size);

        ASSERT_EQ(got, prefix + n) << currentCase;
        expected.assign("abcde", prefix);
        expected.append(src, resultLength - prefix);
        expected.push_back('\0');
        ASSERT_EQ(std::memcmp(dst, expected.data(), expected.size()), 0) << currentCase;
        ASSERT_EQ(std::string(dst - 64, 64), std::string(64, 'x'))
            << currentCase << ": bytes before the result changed";
    }
    std::signal(SIGSEGV, previous);
    EXPECT_EQ(std::string(readOnly, kReadOnlyTail), std::string(kReadOnlyTail, 'y'));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadOnlyTail,
    ::testing::Values(
        TailCase{"cpy_fits_exactly", false, [](size_t n, size_t) { return n + 1; }},
        TailCase{"cpy_size_reaches_the_read_only_pages", false,
                 [](size_t n, size_t) { return n + 1 + kReadOnlyTail; }},
        TailCase{"cpy_truncates_by_one", false, [](size_t n, size_t) { return n > 0 ? n : 1; }},
        TailCase{"cpy_truncates_to_half", false, [](size_t n, size_t) { return n / 2 + 1; }},
        TailCase{"cat_fits_exactly", true, [](size_t n, size_t d) { return d + n + 1; }},
        TailCase{"cat_size_reaches_the_read_only_pages", true,
                 [](size_t n, size_t d) { return d + n + 1 + kReadOnlyTail; }},
        TailCase{"cat_truncates_by_one", true,
                 [](size_t n, size_t d) { return n > 0 ? d + n : d + 1; }},
        TailCase{"cat_truncates_to_half", true, [](size_t n, size_t d) { return d + n / 2 + 1; }}),
    [](const ::testing::TestParamInfo<TailCase> &info) { return std::string(info.param.name); });

TEST(RandomizedTest, AgreesWithModel)
{
    std::mt19937 rng(20261220);
    for (int iter = 0; iter < 20000; ++iter) {
        const size_t srcLen = rng() % 40;
        const size_t dstLen = rng() % 40;
        std::string src(srcLen, '\0');
        for (char &ch : src)
            ch = static_cast<char>('A' + rng() % 26);
        const size_t size = rng() % (srcLen + dstLen + 3);
        std::string initial(size, '\0');
        for (char &ch : initial)
            ch = static_cast<char>('a' + rng() % 26);
        // Most destinations hold a string; some have no NUL at all.
        if (size > 0 && rng() % 8 != 0)
            initial[std::min<size_t>(dstLen, size - 1)] = '\0';
        const bool concat = rng() % 2;

        GuardedBuffer buf(size, initial);
        std::string model = initial;
        const size_t got = concat ? strlcat(buf.data(), src.c_str(), size)
                                  : strlcpy(buf.data(), src.c_str(), size);
        const size_t want = concat ? modelCat(model, src, size) : modelCopy(model, src, size);
        ASSERT_EQ(got, want) << (concat ? "strlcat" : "strlcpy") << " size=" << size
                             << " src=" << src;
        ASSERT_EQ(buf.contents(), model) << (concat ? "strlcat" : "strlcpy") << " size=" << size;
        ASSERT_TRUE(buf.guardsIntact()) << "size=" << size;
    }
}

TEST(RandomizedTest, LongCopiesAgreeWithModelAtEveryAlignment)
{
    // Long enough for the block passes, from every offset of the source
    // within its aligned groups and of the destination within a vector:
    // each pass has a head before its first aligned group and a tail after
    // its last, whose lengths follow from these offsets.
    std::mt19937 rng(20261221);
    constexpr size_t kGroup = 256;
    constexpr size_t kLongest = 2048;
    std::vector<char> srcStore(kLongest + 2 * kGroup);
    char *const srcBase = reinterpret_cast<char *>(
        (reinterpret_cast<std::uintptr_t>(srcStore.data()) + kGroup - 1) / kGroup * kGroup);
    for (int iter = 0; iter < 20000; ++iter) {
        const size_t skew = rng() % kGroup;
        const size_t n = rng() % kLongest;
        const bool concat = rng() % 2;
        const size_t prefix = concat ? rng() % 80 : 0;
        // Sizes that fit the whole result, that truncate it anywhere, and
        // that end right at the source's NUL.
        size_t size;
        switch (rng() % 3) {
        case 0:
            size = prefix + n + 1 + rng() % 300;
            break;
        case 1:
            size = prefix + 1 + rng() % (n + 1);
            break;
        default:
            size = prefix + n + rng() % 3;
            break;
        }
        char *const src = srcBase + skew;
        for (size_t i = 0; i < n; ++i)
            src[i] = static_cast<char>('A' + rng() % 26);
        src[n] = '\0';
        const std::string source(src, n);
        std::string initial(size, '\0');
        for (char &ch : initial)
            ch = static_cast<char>('a' + rng() % 26);
        if (concat)
            initial[prefix] = '\0';

        const size_t dstSkew = rng() % 64;
        std::vector<unsigned char> storage(64 + size + kGuardLen, kGuard);
        unsigned char *const dst = storage.data() + dstSkew;
        std::memcpy(dst, initial.data(), size);
        char *const d = reinterpret_cast<char *>(dst);
        const size_t got = concat ? strlcat(d, src, size) : strlcpy(d, src, size);
        std::string model = initial;
        const size_t want = concat ? modelCat(model, source, size) : modelCopy(model, source, size);

        const std::string call = std::string(concat ? "strlcat" : "strlcpy") +
                                 " n=" + std::to_string(n) + " size=" + std::to_string(size) +
                                 " src skew=" + std::to_string(skew) +
                                 " dst skew=" + std::to_string(dstSkew);
        ASSERT_EQ(got, want) << call;
        ASSERT_TRUE(std::memcmp(dst, model.data(), size) == 0) << call;
        for (size_t i = 0; i < dstSkew; ++i)
            ASSERT_EQ(storage[i], kGuard) << call << ": wrote before the buffer";
        for (size_t i = dstSkew + size; i < storage.size(); ++i)
            ASSERT_EQ(storage[i], kGuard) << call << ": wrote past the buffer";
    }
}

TEST(StrlcpyTest, LongCopiesAtEverySourceAndDestinationOffset)
{
    // Every offset of the source within an aligned group against every
    // offset of the destination within a cache line, for a result that
    // fits with room to spare, one that fits exactly, one that holds no
    // whole group and one that ends inside a group:
    // the offsets decide where the blocks, pairs and groups of a pass begin
    // and end, and the room which of them may be stored whole.
    constexpr size_t kGroup = 256;
    constexpr size_t kLine = 64;
    constexpr size_t kLength = 3 * kGroup - 1;
    std::vector<char> srcStore(kLength + 2 * kGroup);
    char *const srcBase = reinterpret_cast<char *>(
        (reinterpret_cast<std::uintptr_t>(srcStore.data()) + kGroup - 1) / kGroup * kGroup);
    std::vector<char> dstStore(kLength + 1 + kGroup + 2 * kLine + kGuardLen);
    char *const dstBase = reinterpret_cast<char *>(
        (reinterpret_cast<std::uintptr_t>(dstStore.data()) + kLine - 1) / kLine * kLine);
    for (size_t srcSkew = 0; srcSkew < kGroup; ++srcSkew) {
        char *const src = srcBase + srcSkew;
        for (size_t i = 0; i < kLength; ++i)
            src[i] = static_cast<char>('a' + i % 26);
        src[kLength] = '\0';
        const std::string source(src, kLength);
        for (size_t dstSkew = 0; dstSkew < kLine; ++dstSkew) {
            for (const size_t size :
                 {kLength + 1 + kGroup, kLength + 1, kLength / 2 + 1, kLength - kGroup / 2}) {
                std::fill(dstStore.begin(), dstStore.end(), char(kGuard));
                char *const dst = dstBase + dstSkew;
                const size_t got = strlcpy(dst, src, size);
                std::string model(size, char(kGuard));
                modelCopy(model, source, size);
                const std::string call = "src skew " + std::to_string(srcSkew) + ", dst skew " +
                                         std::to_string(dstSkew) + ", size " + std::to_string(size);
                ASSERT_EQ(got, kLength) << call;
                ASSERT_TRUE(std::string(dst, size) == model) << call;
                ASSERT_TRUE(
                    std::all_of(dstStore.data(), dst, [](char c) { return c == char(kGuard); }))
                    << call << ": wrote before the result";
                ASSERT_TRUE(std::all_of(dst + size, dstStore.data() + dstStore.size(),
                                        [](char c) { return c == char(kGuard); }))
                    << call << ": wrote past the result";
            }
        }
    }
}

} // namespace
