#include "strlfuncs.h"
#include "strlfuncs_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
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

} // namespace
