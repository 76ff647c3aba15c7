// strlcpy and strlcat on arbitrary buffers, sizes and sources, against the
// model of their documented steps. The destination is given to the library
// twice: in an allocation of exactly size bytes, so that AddressSanitizer
// sees any access beyond it, and between guard bytes, which must survive.
//
// Input, all numbers little endian:
//   byte 0       flags: bit 0 strlcat, else strlcpy; bit 1 large sizes: the
//                numbers below take three bytes, else only their first
//   bytes 1-3    buffer size, at most kMaxSize
//   bytes 4-6    where the destination's first NUL is (none when >= size);
//                the other bytes of the buffer are 'x'
//   bytes 7-9    source length R; 0: the source is the rest of the input up
//                to its first NUL, else the rest of the input without its
//                NULs, repeated to R bytes, so that short inputs reach the
//                long copies
//   byte 10      L, then L bytes laid over the start of the buffer
//   the rest     the source
#include "strlfuncs.h"
#include "strlfuncs_model.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxSize = std::size_t(1) << 17;
constexpr std::size_t kHeader = 11;
constexpr std::size_t kGuardLen = 16;
constexpr unsigned char kGuard = 0xA5;

[[noreturn]] void fail(const char *what, bool concat, std::size_t size)
{
    std::fprintf(stderr, "%s: %s with size %zu\n", what, concat ? "strlcat" : "strlcpy", size);
    std::abort();
}

std::size_t call(bool concat, char *dst, const char *src, std::size_t size)
{
    return concat ? strlcat(dst, src, size) : strlcpy(dst, src, size);
}

// Small numbers keep most runs fast; large ones reach the long copies.
std::size_t number(const std::uint8_t *p, bool large)
{
    if (!large)
        return p[0];
    return std::size_t(p[0]) | std::size_t(p[1]) << 8 | std::size_t(p[2]) << 16;
}

std::string sourceOf(const std::uint8_t *rest, std::size_t available, std::size_t repeatTo)
{
    std::string pattern;
    for (std::size_t i = 0; i < available; ++i) {
        if (rest[i] == 0) {
            if (repeatTo == 0)
                break;
            continue;
        }
        pattern.push_back(char(rest[i]));
    }
    if (repeatTo == 0)
        return pattern;
    if (pattern.empty())
        pattern = "s";
    std::string source;
    source.reserve(repeatTo);
    while (source.size() < repeatTo)
        source.append(pattern, 0, std::min(pattern.size(), repeatTo - source.size()));
    return source;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < kHeader)
        return 0;
    const bool concat = data[0] & 1;
    const bool large = data[0] & 2;
    const std::size_t bufferSize = number(data + 1, large) % (kMaxSize + 1);
    const std::size_t firstNul = number(data + 4, large);
    const std::size_t repeatTo = number(data + 7, large) % (2 * kMaxSize);
    const std::size_t overlay = std::min<std::size_t>(data[10], size - kHeader);
    const std::string srcText =
        sourceOf(data + kHeader + overlay, size - kHeader - overlay, repeatTo);

    // The source in an allocation of exactly its length plus the NUL.
    std::unique_ptr<char[]> src(new char[srcText.size() + 1]);
    std::memcpy(src.get(), srcText.c_str(), srcText.size() + 1);

    std::string before(bufferSize, 'x');
    if (firstNul < bufferSize)
        before[firstNul] = '\0';
    std::memcpy(before.data(), data + kHeader, std::min(overlay, bufferSize));

    std::string model = before;
    const std::size_t expected = concat ? strl_model::modelCat(model, srcText, bufferSize)
                                        : strl_model::modelCopy(model, srcText, bufferSize);

    std::unique_ptr<char[]> exact(new char[bufferSize]);
    std::memcpy(exact.get(), before.data(), bufferSize);
    if (call(concat, exact.get(), src.get(), bufferSize) != expected)
        fail("result differs from the model", concat, bufferSize);
    if (std::memcmp(exact.get(), model.data(), bufferSize) != 0)
        fail("buffer differs from the model", concat, bufferSize);
    if (std::memcmp(src.get(), srcText.c_str(), srcText.size() + 1) != 0)
        fail("the source changed", concat, bufferSize);

    std::vector<unsigned char> guarded(bufferSize + 2 * kGuardLen, kGuard);
    std::memcpy(guarded.data() + kGuardLen, before.data(), bufferSize);
    call(concat, reinterpret_cast<char *>(guarded.data() + kGuardLen), src.get(), bufferSize);
    for (std::size_t i = 0; i < kGuardLen; ++i) {
        if (guarded[i] != kGuard || guarded[kGuardLen + bufferSize + i] != kGuard)
            fail("guard byte overwritten", concat, bufferSize);
    }
    return 0;
}
