/* Bounded string copy and concatenation.
 *
 * Both functions take the total size of the destination buffer, NUL
 * included, and return the length the complete result would have had, so
 * truncation shows as a result >= size:
 *
 *     char name[16];
 *     if (strlcpy(name, input, sizeof name) >= sizeof name)
 *         return too_long(input);
 *
 * The source must be NUL-terminated and must not overlap the destination.
 */
#ifndef STRLFUNCS_H
#define STRLFUNCS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Copies src into dst, truncating to size - 1 bytes and NUL-terminating
 * whenever size > 0; with size 0 nothing is written. Returns strlen(src). */
size_t strlcpy(char *dst, const char *src, size_t size);

/* Appends src to the string in dst. Only the first size bytes of dst are
 * read; if they hold no NUL, nothing is written and size + strlen(src) is
 * returned. Otherwise the result is NUL-terminated within size bytes and
 * the return value is strlen(dst before the call) + strlen(src). */
size_t strlcat(char *dst, const char *src, size_t size);

#ifdef __cplusplus
}
#endif

#endif
