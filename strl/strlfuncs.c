#include "strlfuncs.h"

#include <string.h>

/* Up to this size, strlen measures the source and one memcpy moves the part
 * that fits: both are the C library's tuned routines and the source is
 * still in the first-level cache for the second read. Above it, reading the
 * source twice costs as much as the copy itself, so the copy becomes a
 * single pass. Both are bytes of dst; the head is also the length that the
 * single pass first checks the source for, so that a short string in a
 * large buffer stays on the two-call path. */
#define STRL_SINGLE_PASS_FROM 4096u
/* The single pass copies in blocks of this many bytes: small enough that
 * the block's end is found again in the first-level cache. */
#define STRL_BLOCK 32768u

/* Copies at most len bytes of src to p, stopping after a NUL, in one pass,
 * and stores a NUL after the copied bytes; never reads src beyond its
 * terminator nor writes beyond p[len]. strncat does exactly this once p
 * starts with an empty string. Whether all len bytes were copied shows in
 * p[len - 1], set to NUL beforehand and restored when the string ended
 * earlier. Returns the number of bytes copied before the NUL. */
static size_t copy_block(char *p, const char *src, size_t len)
{
    const char old = p[len - 1];
    p[0] = '\0';
    p[len - 1] = '\0';
    strncat(p, src, len);
    if (p[len - 1] != '\0')
        return len;
    const size_t k = strlen(p);
    if (k < len - 1)
        p[len - 1] = old;
    return k;
}

/* The single pass from dst[done] on, where the first done bytes of src are
 * known to hold no NUL and are copied already; size > done. */
static size_t copy_single_pass(char *dst, const char *src, size_t size, size_t done)
{
    const size_t room = size - 1;
    while (done < room) {
        /* A full block ends with a NUL at dst[done + len], which is at most
         * dst[room]; the next block overwrites it. */
        const size_t len = room - done < STRL_BLOCK ? room - done : STRL_BLOCK;
        const size_t k = copy_block(dst + done, src + done, len);
        done += k;
        if (k < len)
            return done;
    }
    dst[room] = '\0';
    return room + strlen(src + room);
}

/* strlcpy for size > STRL_SINGLE_PASS_FROM. Kept out of line, so that the
 * short copies do not pay for its registers. */
#if defined(__GNUC__)
__attribute__((noinline))
#endif
static size_t copy_long(char *dst, const char *src, size_t size)
{
    /* size - 1 >= the head: a head without a NUL fits as it is. */
    const size_t head = strnlen(src, STRL_SINGLE_PASS_FROM);
    if (head < STRL_SINGLE_PASS_FROM) {
        memcpy(dst, src, head + 1);
        return head;
    }
    memcpy(dst, src, head);
    return copy_single_pass(dst, src, size, head);
}

size_t strlcpy(char *dst, const char *src, size_t size)
{
    if (size > STRL_SINGLE_PASS_FROM)
        return copy_long(dst, src, size);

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
