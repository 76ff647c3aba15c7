#include "strlfuncs.h"

#include <string.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define STRL_VECTOR 1
#endif

/* Copies min(strlen(src), room) bytes and a NUL with the C library's tuned
 * routines, one after the other; returns strlen(src). */
static inline size_t copy_two_calls(char *dst, const char *src, size_t room)
{
    const size_t n = strlen(src);
    const size_t m = n < room ? n : room;
    memcpy(dst, src, m);
    dst[m] = '\0';
    return n;
}

#ifdef STRL_VECTOR

#include <immintrin.h>
#include <stdint.h>

/* The source is read in aligned blocks of this many bytes (or aligned
 * pairs and groups of them), so that a read past its NUL stays inside the
 * block, pair or group that holds it and never reaches a page the string
 * does not touch. */
#define STRL_BLOCK 64u
/* Destinations with less room than this take strlen + memcpy. */
#define STRL_TWO_CALLS_BELOW 256u
/* The widest pass a build may take (1 SSE2, 2 AVX2, 3 AVX-512): the tests
 * build this file again with a lower one, so that each pass runs on a
 * processor that would take a wider one. */
#ifndef STRL_WIDEST_PASS
#define STRL_WIDEST_PASS 3
#endif

/* Reading the rest of the NUL's block is outside the source object as the
 * sanitizers see it (heap that another thread may free or reuse), though
 * never outside its page. */
#if defined(__clang__) || __GNUC__ >= 8
#define STRL_READS_PAST_NUL __attribute__((no_sanitize("address", "thread")))
#else
#define STRL_READS_PAST_NUL __attribute__((no_sanitize_address, no_sanitize_thread))
#endif

/* Copies exactly len <= STRL_BLOCK bytes, all of them inside the string, in
 * at most two overlapping moves per size class. */
static inline void copy_exact(char *dst, const char *src, size_t len)
{
    if (len >= 32) {
        const __m128i a = _mm_loadu_si128((const __m128i *)src);
        const __m128i b = _mm_loadu_si128((const __m128i *)(src + 16));
        const __m128i c = _mm_loadu_si128((const __m128i *)(src + len - 32));
        const __m128i d = _mm_loadu_si128((const __m128i *)(src + len - 16));
        _mm_storeu_si128((__m128i *)dst, a);
        _mm_storeu_si128((__m128i *)(dst + 16), b);
        _mm_storeu_si128((__m128i *)(dst + len - 32), c);
        _mm_storeu_si128((__m128i *)(dst + len - 16), d);
    } else if (len >= 16) {
        const __m128i a = _mm_loadu_si128((const __m128i *)src);
        const __m128i b = _mm_loadu_si128((const __m128i *)(src + len - 16));
        _mm_storeu_si128((__m128i *)dst, a);
        _mm_storeu_si128((__m128i *)(dst + len - 16), b);
    } else if (len >= 8) {
        uint64_t a, b;
        __builtin_memcpy(&a, src, 8);
        __builtin_memcpy(&b, src + len - 8, 8);
        __builtin_memcpy(dst, &a, 8);
        __builtin_memcpy(dst + len - 8, &b, 8);
    } else if (len >= 4) {
        uint32_t a, b;
        __builtin_memcpy(&a, src, 4);
        __builtin_memcpy(&b, src + len - 4, 4);
        __builtin_memcpy(dst, &a, 4);
        __builtin_memcpy(dst + len - 4, &b, 4);
    } else if (len >= 2) {
        uint16_t a, b;
        __builtin_memcpy(&a, src, 2);
        __builtin_memcpy(&b, src + len - 2, 2);
        __builtin_memcpy(dst, &a, 2);
        __builtin_memcpy(dst + len - 2, &b, 2);
    } else if (len == 1) {
        *dst = *src;
    }
}

/* Ends a copy whose last bytes lie in the block at src + at: the string's
 * NUL is at src + nul when found is set; room is the most bytes the result
 * may hold. Copies the rest of the result, stores its NUL and returns the
 * source's length. */
static inline size_t finish(char *dst, const char *src, size_t at, size_t room, int found,
                            size_t nul)
{
    const size_t end = found && nul < room ? nul : room;
    copy_exact(dst + at, src + at, end - at);
    dst[end] = '\0';
    if (found)
        return nul;
    /* Truncated before the NUL was seen: only its length is still needed. */
    return room + strlen(src + room);
}

/* One pass over the source: each aligned block is checked for the NUL and,
 * while none has been seen and the whole block belongs to the result,
 * stored to dst with unaligned moves. The block holding the NUL, or the
 * one that reaches room, is copied byte-exact: by finish() in the SSE2 and
 * AVX2 passes, which differ only in the vector width of the check and the
 * stores, and through masked stores in the AVX-512 one. All are kept out
 * of line, so that the short copies do not pay for their registers. */

STRL_READS_PAST_NUL static inline uint64_t nul_mask_sse2(const char *block)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i *p = (const __m128i *)block;
    const uint64_t m0 = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(p), zero));
    const uint64_t m1 = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(p + 1), zero));
    const uint64_t m2 = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(p + 2), zero));
    const uint64_t m3 = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(p + 3), zero));
    return m0 | m1 << 16 | m2 << 32 | m3 << 48;
}

STRL_READS_PAST_NUL __attribute__((noinline)) static size_t copy_sse2(char *dst, const char *src,
                                                                      size_t room)
{
    const size_t skew = (uintptr_t)src % STRL_BLOCK;
    const uint64_t head = nul_mask_sse2(src - skew) >> skew;
    const size_t first = STRL_BLOCK - skew;
    if (head || room <= first)
        return finish(dst, src, 0, room, head != 0, head ? (size_t)__builtin_ctzll(head) : 0);
    copy_exact(dst, src, first);

    const __m128i zero = _mm_setzero_si128();
    for (size_t at = first;; at += STRL_BLOCK) {
        const __m128i *p = (const __m128i *)(src + at);
        const __m128i a = _mm_load_si128(p);
        const __m128i b = _mm_load_si128(p + 1);
        const __m128i c = _mm_load_si128(p + 2);
        const __m128i d = _mm_load_si128(p + 3);
        const __m128i low = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) {
            const uint64_t mask = nul_mask_sse2(src + at);
            return finish(dst, src, at, room, 1, at + (size_t)__builtin_ctzll(mask));
        }
        if (room - at < STRL_BLOCK)
            return finish(dst, src, at, room, 0, 0);
        __m128i *q = (__m128i *)(dst + at);
        _mm_storeu_si128(q, a);
        _mm_storeu_si128(q + 1, b);
        _mm_storeu_si128(q + 2, c);
        _mm_storeu_si128(q + 3, d);
    }
}

__attribute__((target("avx2"))) STRL_READS_PAST_NUL static inline uint64_t
nul_mask_avx2(const char *block)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i *p = (const __m256i *)block;
    const uint64_t m0 =
        (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_load_si256(p), zero));
    const uint64_t m1 =
        (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_load_si256(p + 1), zero));
    return m0 | m1 << 32;
}

__attribute__((target("avx2"), noinline)) STRL_READS_PAST_NUL static size_t
copy_avx2(char *dst, const char *src, size_t room)
{
    const size_t skew = (uintptr_t)src % STRL_BLOCK;
    const uint64_t head = nul_mask_avx2(src - skew) >> skew;
    const size_t first = STRL_BLOCK - skew;
    if (head || room <= first)
        return finish(dst, src, 0, room, head != 0, head ? (size_t)__builtin_ctzll(head) : 0);
    copy_exact(dst, src, first);

    const __m256i zero = _mm256_setzero_si256();
    for (size_t at = first;;) {
        /* Two blocks a turn while both belong to the result, so that the
         * loop's own work hides behind the loads and stores; only from an
         * aligned pair, so that the read stays inside it. */
        if ((uintptr_t)(src + at) % (2 * STRL_BLOCK) == 0 && room - at >= 2 * STRL_BLOCK) {
            const __m256i *p = (const __m256i *)(src + at);
            const __m256i a = _mm256_load_si256(p);
            const __m256i b = _mm256_load_si256(p + 1);
            const __m256i c = _mm256_load_si256(p + 2);
            const __m256i d = _mm256_load_si256(p + 3);
            const __m256i low = _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d));
            if (!_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) {
                __m256i *q = (__m256i *)(dst + at);
                _mm256_storeu_si256(q, a);
                _mm256_storeu_si256(q + 1, b);
                _mm256_storeu_si256(q + 2, c);
                _mm256_storeu_si256(q + 3, d);
                at += 2 * STRL_BLOCK;
                continue;
            }
            /* The NUL is in this pair: the single blocks below find it. */
        }
        const __m256i *p = (const __m256i *)(src + at);
        const __m256i a = _mm256_load_si256(p);
        const __m256i b = _mm256_load_si256(p + 1);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(a, b), zero))) {
            const uint64_t mask = nul_mask_avx2(src + at);
            return finish(dst, src, at, room, 1, at + (size_t)__builtin_ctzll(mask));
        }
        if (room - at < STRL_BLOCK)
            return finish(dst, src, at, room, 0, 0);
        __m256i *q = (__m256i *)(dst + at);
        _mm256_storeu_si256(q, a);
        _mm256_storeu_si256(q + 1, b);
        at += STRL_BLOCK;
    }
}

#define STRL_AVX512 __attribute__((target("avx512f,avx512bw,bmi,bmi2")))
/* The AVX-512 pass tests this many bytes at a time: from an aligned group,
 * so that its reads never reach past the page that holds it. */
#define STRL_GROUP 256u

/* The rest of the block that holds p, from p to the block's end, in a
 * vector whose first lane is p[0]; the lanes past the block are neither
 * read nor faulted on. Sets *span to the number of bytes and *nul to the
 * bits of the NULs among them. */
STRL_AVX512 STRL_READS_PAST_NUL static inline __m512i
load_rest_of_block(const char *p, size_t *span, uint64_t *nul)
{
    *span = STRL_BLOCK - (uintptr_t)p % STRL_BLOCK;
    const uint64_t lanes = _bzhi_u64(~0ull, (unsigned)*span);
    const __m512i v = _mm512_maskz_loadu_epi8(lanes, p);
    *nul = _mm512_testn_epi8_mask(v, v) & lanes;
    return v;
}

/* Stores the first len <= STRL_BLOCK bytes of v at dst; the masked lanes
 * are neither written nor faulted on. */
STRL_AVX512 static inline void store_first(char *dst, __m512i v, size_t len)
{
    _mm512_mask_storeu_epi8(dst, _bzhi_u64(~0ull, (unsigned)len), v);
}

/* Copies aligned groups from src + at while they hold no NUL and belong to
 * the result whole; returns where it stopped. The loads and stores are of
 * 32 bytes: on processors that split a 64-byte access in two, 64-byte loads
 * measured slower once the strings outgrow the first-level cache. */
STRL_AVX512 STRL_READS_PAST_NUL static inline size_t copy_groups(char *dst, const char *src,
                                                                 size_t at, size_t room)
{
    const __m256i zero = _mm256_setzero_si256();
    for (; room - at >= STRL_GROUP; at += STRL_GROUP) {
        const __m256i *p = (const __m256i *)(src + at);
        const __m256i v0 = _mm256_load_si256(p), v1 = _mm256_load_si256(p + 1);
        const __m256i v2 = _mm256_load_si256(p + 2), v3 = _mm256_load_si256(p + 3);
        const __m256i v4 = _mm256_load_si256(p + 4), v5 = _mm256_load_si256(p + 5);
        const __m256i v6 = _mm256_load_si256(p + 6), v7 = _mm256_load_si256(p + 7);
        const __m256i low =
            _mm256_min_epu8(_mm256_min_epu8(_mm256_min_epu8(v0, v1), _mm256_min_epu8(v2, v3)),
                            _mm256_min_epu8(_mm256_min_epu8(v4, v5), _mm256_min_epu8(v6, v7)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)))
            break;
        __m256i *q = (__m256i *)(dst + at);
        _mm256_storeu_si256(q, v0);
        _mm256_storeu_si256(q + 1, v1);
        _mm256_storeu_si256(q + 2, v2);
        _mm256_storeu_si256(q + 3, v3);
        _mm256_storeu_si256(q + 4, v4);
        _mm256_storeu_si256(q + 5, v5);
        _mm256_storeu_si256(q + 6, v6);
        _mm256_storeu_si256(q + 7, v7);
    }
    return at;
}

/* Ends a copy whose NUL lies in the aligned group at src + at, all of
 * which room holds: every block is stored through the mask of its bytes
 * before the NUL, so none of them needs a branch of its own. */
STRL_AVX512 STRL_READS_PAST_NUL static inline size_t finish_group(char *dst, const char *src,
                                                                  size_t at)
{
    const __m512i *p = (const __m512i *)(src + at);
    const __m512i v0 = _mm512_load_si512(p), v1 = _mm512_load_si512(p + 1);
    const __m512i v2 = _mm512_load_si512(p + 2), v3 = _mm512_load_si512(p + 3);
    const uint64_t z0 = _mm512_testn_epi8_mask(v0, v0), z1 = _mm512_testn_epi8_mask(v1, v1);
    const uint64_t z2 = _mm512_testn_epi8_mask(v2, v2), z3 = _mm512_testn_epi8_mask(v3, v3);
    const size_t n = z0   ? _tzcnt_u64(z0)
                     : z1 ? 64 + _tzcnt_u64(z1)
                     : z2 ? 128 + _tzcnt_u64(z2)
                          : 192 + _tzcnt_u64(z3);
    char *q = dst + at;
    _mm512_mask_storeu_epi8(q, _bzhi_u64(~0ull, (unsigned)n), v0);
    _mm512_mask_storeu_epi8(q + 64, n > 64 ? _bzhi_u64(~0ull, (unsigned)(n - 64)) : 0, v1);
    _mm512_mask_storeu_epi8(q + 128, n > 128 ? _bzhi_u64(~0ull, (unsigned)(n - 128)) : 0, v2);
    _mm512_mask_storeu_epi8(q + 192, n > 192 ? _bzhi_u64(~0ull, (unsigned)(n - 192)) : 0, v3);
    q[n] = '\0';
    return at + n;
}

/* A block at a time up to the first aligned group, then groups; the group
 * that holds the NUL ends the copy at once when room holds it whole, and
 * blocks again otherwise. Each block is stored through a mask of the bytes
 * it adds to the result, so nothing else is written. */
STRL_AVX512 STRL_READS_PAST_NUL __attribute__((noinline)) static size_t
copy_avx512(char *dst, const char *src, size_t room)
{
    for (size_t at = 0;;) {
        if ((uintptr_t)(src + at) % STRL_GROUP == 0) {
            at = copy_groups(dst, src, at, room);
            if (room - at >= STRL_GROUP)
                return finish_group(dst, src, at);
        }
        size_t span;
        uint64_t nul;
        const __m512i v = load_rest_of_block(src + at, &span, &nul);
        const size_t rest = room - at;
        if (nul) {
            const size_t n = (size_t)__builtin_ctzll(nul);
            const size_t len = n < rest ? n : rest;
            store_first(dst + at, v, len);
            dst[at + len] = '\0';
            return at + n;
        }
        if (rest <= span) {
            store_first(dst + at, v, rest);
            dst[room] = '\0';
            /* Truncated before the NUL was seen: only its length is still
             * needed. */
            return room + strlen(src + room);
        }
        store_first(dst + at, v, span);
        at += span;
    }
}

static inline int has_avx512(void)
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

/* Copies min(strlen(src), room) bytes and a NUL; returns strlen(src). For
 * a small buffer the C library's strlen and memcpy cost less than the block
 * setup of the pass, and the second read of so few bytes is free. The pass
 * is chosen out of line, so that the short copies keep their registers. */
#if defined(__GNUC__)
__attribute__((noinline))
#endif
static size_t
copy_single_pass(char *dst, const char *src, size_t room)
{
    if (STRL_WIDEST_PASS >= 3 && has_avx512())
        return copy_avx512(dst, src, room);
    if (STRL_WIDEST_PASS >= 2 && __builtin_cpu_supports("avx2"))
        return copy_avx2(dst, src, room);
    return copy_sse2(dst, src, room);
}

static inline size_t copy_bounded(char *dst, const char *src, size_t room)
{
    if (room < STRL_TWO_CALLS_BELOW)
        return copy_two_calls(dst, src, room);
    return copy_single_pass(dst, src, room);
}

#else

static inline size_t copy_bounded(char *dst, const char *src, size_t room)
{
    return copy_two_calls(dst, src, room);
}

#endif

size_t strlcpy(char *dst, const char *src, size_t size)
{
    if (size == 0)
        return strlen(src);
    return copy_bounded(dst, src, size - 1);
}

size_t strlcat(char *dst, const char *src, size_t size)
{
    if (size == 0)
        return strlen(src);

    const char *end = memchr(dst, '\0', size);
    if (!end)
        return size + strlen(src);

    const size_t d = (size_t)(end - dst);
    return d + copy_bounded(dst + d, src, size - 1 - d);
}
