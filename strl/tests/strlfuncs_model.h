// A plain model of strlcpy and strlcat, one byte at a time, on a
// std::string that stands for the destination buffer. Shared
// by the tests and the fuzz target, which compare the library against it.
#ifndef STRLFUNCS_MODEL_H
#define STRLFUNCS_MODEL_H

#include <cstddef>
#include <string>

namespace strl_model {

// strlcpy(buf, src, size); buf holds at least size bytes.
inline size_t modelCopy(std::string &buf, const std::string &src, size_t size)
{
    const size_t n = src.size();
    if (n < size) {
        for (size_t i = 0; i < n; ++i)
            buf[i] = src[i];
        buf[n] = '\0';
    } else if (size > 0) {
        for (size_t i = 0; i + 1 < size; ++i)
            buf[i] = src[i];
        buf[size - 1] = '\0';
    }
    return n;
}

// strlcat(buf, src, size); buf holds at least size bytes.
inline size_t modelCat(std::string &buf, const std::string &src, size_t size)
{
    const size_t n = src.size();
    size_t d = 0;
    while (d < size && buf[d] != '\0')
        ++d;
    if (d == size)
        return size + n;
    if (d + n < size) {
        for (size_t i = 0; i < n; ++i)
            buf[d + i] = src[i];
        buf[d + n] = '\0';
    } else {
        for (size_t i = 0; i + 1 + d < size; ++i)
            buf[d + i] = src[i];
        buf[size - 1] = '\0';
    }
    return d + n;
}

} // namespace strl_model

#endif
