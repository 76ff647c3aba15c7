#include "strlfuncs.h"

#include <string.h>

/* The source's full length is needed in any case, so strlen measures it
 * and one memcpy moves the part that fits: both are the C library's tuned
 * routines, and neither reads beyond the terminator or beyond size. */
size_t strlcpy(char *dst, const char *src, size_t size)
{
    const size_t n = strlen(src);
    if (n < size) {
        memcpy(dst, src, n + 1);
    } else if (size > 0) {
        memcpy(dst, src, size - 1);
        dst[size - 1] = '\0';
    }
    return n;
}

size_t strlcat(char *dst, const char *src, size_t size)
{
    if (size == 0)
        return strlen(src);

    const char *end = memchr(dst, '\0', size);
    if (!end)
        return size + strlen(src);

    const size_t d = (size_t)(end - dst);
    return d + strlcpy(dst + d, src, size - d);
}
