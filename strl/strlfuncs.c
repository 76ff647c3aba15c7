#include "strlfuncs.h"

#include <string.h>

/* The source is scanned for its terminator and copied a block at a time, so
 * the part that is copied is read from memory once while it is still in
 * cache, instead of once by strlen and again by memcpy. memchr never looks
 * past the first NUL it finds, so nothing beyond the terminator is read. */
enum { STRL_BLOCK = 8192 };

size_t strlcpy(char *dst, const char *src, size_t size)
{
    if (size == 0)
        return strlen(src);

    const size_t room = size - 1;
    size_t done = 0;
    while (done < room) {
        const size_t left = room - done;
        const size_t chunk = left < STRL_BLOCK ? left : STRL_BLOCK;
        const char *nul = memchr(src + done, '\0', chunk);
        if (nul) {
            const size_t n = (size_t)(nul - (src + done));
            memcpy(dst + done, src + done, n + 1);
            return done + n;
        }
        memcpy(dst + done, src + done, chunk);
        done += chunk;
    }
    dst[room] = '\0';
    /* The whole length is reported even though only room bytes fit. */
    return room + strlen(src + room);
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
