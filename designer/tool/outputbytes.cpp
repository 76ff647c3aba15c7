#include "outputbytes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool passes(char16_t c, AsciiCopy mode)
{
    if (mode == AsciiCopy::All)
        return c < 0x80;
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

} // namespace

const char16_t *copyAscii(const char16_t *from, const char16_t *end, char *out, AsciiCopy mode)
{
    const char16_t *p = from;
#if defined(__SSE2__)
    // Eight units a turn while all of them pass: saturating subtraction
    // tells the units above 0x7f (and, for JSON, below 0x20) apart.
    const __m128i highest = _mm_set1_epi16(0x7f);
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i stop = _mm_subs_epu16(v, highest);
        if (mode == AsciiCopy::JsonPlain)
            stop = _mm_or_si128(
                _mm_or_si128(stop, _mm_subs_epu16(space, v)),
                _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(stop, _mm_setzero_si128())) != 0xffff)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(v, v));
        p += 8;
        out += 8;
    }
#endif
    while (p < end && passes(*p, mode))
        *out++ = char(*p++);
    return p;
}

char *writeLocal8Bit(char *out, QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t *stop = copyAscii(p, end, out, AsciiCopy::All);
        out += stop - p;
        p = stop;
        if (p == end)
            break;
        // A run of other characters through Qt's own encoder, so that a
        // lone surrogate comes out as it always did; a run never ends
        // between the two halves of a pair.
        while (stop < end && *stop >= 0x80)
            ++stop;
        const QByteArray encoded = QStringView(p, stop).toLocal8Bit();
        std::memcpy(out, encoded.constData(), size_t(encoded.size()));
        out += encoded.size();
        p = stop;
    }
    return out;
}
