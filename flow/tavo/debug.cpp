#include "tavo/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Tavo {

void Debug::fatal(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);

    // One write for the whole line, so that reports from two threads do not
    // interleave.
    if (length >= 0) {
        std::vector<char> line(static_cast<size_t>(length) + 2);
        std::vsnprintf(line.data(), line.size(), format, args);
        line[static_cast<size_t>(length)] = '\n';
        std::fwrite(line.data(), 1, static_cast<size_t>(length) + 1, stderr);
    } else {
        std::fputs("Tavo::Debug::fatal: unprintable message\n", stderr);
    }
    va_end(args);
    std::fflush(stderr);
    std::abort();
}

} // namespace Tavo
