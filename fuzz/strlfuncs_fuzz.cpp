// strlcpy and strlcat on arbitrary buffers, sizes and sources, against the
// model of their documented steps. The destination is given to the library
// twice: in an allocation of exactly size bytes, so that AddressSanitizer
// sees any access beyond it, and between guard bytes, which must survive.
//
// Input: one flag byte (bit 0: strlcat, else strlcpy), two bytes of buffer
// size (little endian, at most kMaxSize), one byte L, L bytes that start the
// destination buffer (the rest of the buffer is filled with 'x', so that it
// may hold no NUL at all), then the source up to its first NUL.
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

constexpr std::size_t kMaxSize = 1024;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const bool concat = data[0] & 1;
    const std::size_t bufferSize =
        (std::size_t(data[1]) | std::size_t(data[2]) << 8) % (kMaxSize + 1);
    const std::size_t initialLength = std::min<std::size_t>(data[3], size - 4);
    const std::uint8_t *initial = data + 4;
    const std::uint8_t *srcBegin = initial + initialLength;
    const std::size_t srcAvailable = size - 4 - initialLength;
    const void *srcNul = std::memchr(srcBegin, 0, srcAvailable);
    const std::size_t srcLength =
        srcNul ? std::size_t(static_cast<const std::uint8_t *>(srcNul) - srcBegin) : srcAvailable;

    // The source in an allocation of exactly its length plus the NUL.
    std::unique_ptr<char[]> src(new char[srcLength + 1]);
    std::memcpy(src.get(), srcBegin, srcLength);
    src[srcLength] = '\0';

    std::string before(bufferSize, 'x');
    std::memcpy(before.data(), initial, std::min(initialLength, bufferSize));

    std::string model = before;
    const std::size_t expected =
        concat ? strl_model::modelCat(model, std::string(src.get(), srcLength), bufferSize)
               : strl_model::modelCopy(model, std::string(src.get(), srcLength), bufferSize);

    std::unique_ptr<char[]> exact(new char[bufferSize]);
    std::memcpy(exact.get(), before.data(), bufferSize);
    if (call(concat, exact.get(), src.get(), bufferSize) != expected)
        fail("result differs from the model", concat, bufferSize);
    if (std::memcmp(exact.get(), model.data(), bufferSize) != 0)
        fail("buffer differs from the model", concat, bufferSize);

    std::vector<unsigned char> guarded(bufferSize + 2 * kGuardLen, kGuard);
    std::memcpy(guarded.data() + kGuardLen, before.data(), bufferSize);
    call(concat, reinterpret_cast<char *>(guarded.data() + kGuardLen), src.get(), bufferSize);
    for (std::size_t i = 0; i < kGuardLen; ++i) {
        if (guarded[i] != kGuard || guarded[kGuardLen + bufferSize + i] != kGuard)
            fail("guard byte overwritten", concat, bufferSize);
    }
    return 0;
}
