#include "projectfiletext.h"

#include "regularfile.h"
#include "replacefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A byte that is no part of valid UTF-8 stands for itself as a lone low
// surrogate, which decoded UTF-8 never holds, so that writing the text back
// gives the byte again: one stray byte must not re-encode the whole file.
constexpr char16_t kByteEscape = 0xDC00;

// The length of the valid UTF-8 sequence at bytes[i], or 0.
int validSequence(const unsigned char *bytes, qsizetype i, qsizetype size, char32_t *code)
{
    const unsigned char lead = bytes[i];
    int length;
    char32_t min;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        *code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        *code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        *code = lead & 0x07;
    } else {
        return 0;
    }
    if (size - i < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
        *code = (*code << 6) | (bytes[i + k] & 0x3F);
    }
    if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF))
        return 0;
    return length;
}

// The number of bytes below 0x80 from bytes[i], looked at eight at a time.
qsizetype asciiLength(const unsigned char *bytes, qsizetype i, qsizetype size)
{
    const qsizetype from = i;
    constexpr quint64 highBits = 0x8080808080808080ULL;
    for (quint64 word; size - i >= 8; i += 8) {
        std::memcpy(&word, bytes + i, sizeof word);
        if (word & highBits)
            break;
    }
    while (i < size && bytes[i] < 0x80)
        ++i;
    return i - from;
}

QString decodeBytes(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // No byte gives more than one UTF-16 unit: the text is written in place
    // and cut to its length at the end.
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;
    for (qsizetype i = 0; i < size;) {
        // Most files are ASCII all through, whose bytes are their units:
        // they are copied a run at a time.
        const qsizetype ascii = asciiLength(data, i, size);
        out = std::copy_n(data + i, ascii, out);
        i += ascii;
        if (i == size)
            break;
        char32_t code;
        const int length = validSequence(data, i, size, &code);
        if (length == 0) {
            *out++ = char16_t(kByteEscape + data[i]);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
        } else {
            *out++ = char16_t(code);
        }
        i += length;
    }
    text.truncate(out - begin);
    return text;
}

// Writes the units below 0x80 at the start of units[0, size) as the bytes
// they are, up to the first other one; how many. Most of a project file is
// such a run.
qsizetype copyAsciiUnits(const char16_t *units, qsizetype size, char *out)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i notAscii = _mm_set1_epi16(short(0xFF80));
    for (; size - i >= 16; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i + 8));
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), notAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < size && units[i] < 0x80; ++i)
        out[i] = char(units[i]);
    return i;
}

// Appends text, encoded, to *bytes. False when text holds a surrogate that
// is neither half of a pair nor a byte escape.
bool encodeText(QStringView text, QByteArray *bytes)
{
    const qsizetype size = text.size();
    const qsizetype kept = bytes->size();
    // At most three bytes a unit (a pair of two gives four); the bytes are
    // written in place and cut to their length at the end.
    bytes->resize(kept + 3 * size);
    char *out = bytes->data() + kept;
    char *const begin = bytes->data();
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const qsizetype ascii = copyAsciiUnits(units + i, size - i, out);
        out += ascii;
        i += ascii;
        if (i == size)
            break;
        const char16_t u = units[i];
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < size &&
                   QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(u, units[i + 1]);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
            ++i;
        } else if (u >= kByteEscape + 0x80 && u <= kByteEscape + 0xFF) {
            *out++ = char(u - kByteEscape);
        } else if (QChar::isSurrogate(u)) {
            bytes->clear();
            return false;
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    bytes->truncate(out - begin);
    return true;
}

// Encodes a text handed over in pieces and hands the bytes to take(const
// QByteArray &) in slices, so that a large project costs no encoded copy,
// and no joined copy, of its whole text. A slice never ends between the two
// halves of a character, even where they stand in two pieces, so that a
// half without its other half is an error wherever it stands, the end of
// the text included.
template <class Take> class SliceEncoder
{
public:
    explicit SliceEncoder(Take take) : take_(std::move(take)) {}

    // False when a character cannot be encoded or take returns false.
    bool add(QStringView piece)
    {
        if (held_ && !piece.isEmpty()) {
            // Whole with the half this piece starts with, or an error.
            const char16_t pair[2] = {held_, piece.front().unicode()};
            held_ = 0;
            if (!encode(QStringView(pair, 2)))
                return false;
            piece = piece.sliced(1);
        }
        // A high half that ends the piece waits for the next one.
        if (!piece.isEmpty() && piece.back().isHighSurrogate()) {
            held_ = piece.back().unicode();
            piece.chop(1);
        }
        while (!piece.isEmpty()) {
            qsizetype n = std::min(kSlice, piece.size());
            if (n < piece.size() && piece.at(n - 1).isHighSurrogate() &&
                piece.at(n).isLowSurrogate())
                n = n > 1 ? n - 1 : n + 1;
            if (!encode(piece.first(n)))
                return false;
            piece = piece.sliced(n);
        }
        return true;
    }

    // Hands over the last bytes; false as add() is, or when the text ends
    // with a high half.
    bool finish() { return !held_ && (bytes_.isEmpty() || take_(std::as_const(bytes_))); }

private:
    // At most this many units are encoded at once, and the bytes are handed
    // over once at least this many have gathered.
    static constexpr qsizetype kSlice = 64 * 1024;

    bool encode(QStringView units)
    {
        if (!encodeText(units, &bytes_))
            return false;
        if (bytes_.size() < kSlice)
            return true;
        const bool taken = take_(std::as_const(bytes_));
        bytes_.resize(0);
        return taken;
    }

    Take take_;
    QByteArray bytes_;
    char16_t held_ = 0; // a high half that ended the last piece, or 0
};

// Encodes text in slices, each handed to take: see SliceEncoder.
template <class Take> bool encodeInSlices(const EditedText &text, Take take)
{
    SliceEncoder<Take> encoder(std::move(take));
    return text.forEachPiece([&encoder](QStringView piece) { return encoder.add(piece); }) &&
           encoder.finish();
}

bool writeEncoded(FileReplacement &file, const EditedText &text)
{
    return encodeInSlices(text, [&file](const QByteArray &bytes) { return file.write(bytes); });
}

// Reads up to n bytes of fd into data, fewer only at its end; how many, or
// -1 when a read fails.
qsizetype readFully(int fd, char *data, qsizetype n)
{
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, data + got, size_t(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

} // namespace

bool readProjectFileText(const QString &fileName, QString *text, QString *error)
{
    QByteArray bytes;
    QString why;
    if (readRegularFile(fileName, &bytes, &why) != RegularFileRead::Read) {
        if (error)
            *error = why;
        return false;
    }
    *text = decodeBytes(bytes);
    return true;
}

bool projectFileHolds(const QString &fileName, const QString &text)
{
    RegularFileRead result;
    QString why;
    const orv::UniqueFd fd = openRegularFile(fileName, &result, &why);
    if (!fd)
        return false;
    // The text is encoded, not the file decoded, and the file is read beside
    // it a slice at a time: neither gets a whole copy.
    QByteArray read;
    const bool same = encodeInSlices(EditedText(text), [&](const QByteArray &slice) {
        read.resize(slice.size());
        return readFully(fd.get(), read.data(), read.size()) == read.size() && read == slice;
    });
    char past;
    return same && readFully(fd.get(), &past, 1) == 0;
}

bool writeProjectFileText(FileReplacement &file, const EditedText &text, QString *error)
{
    // A text that cannot be encoded fails like a failed write: the old file
    // is left as it was.
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    if (!writeEncoded(file, text)) {
        *error = file.errorString().isEmpty()
                     ? QStringLiteral("the text holds a character that cannot be encoded")
                     : file.errorString();
        file.cancel();
        return false;
    }
    if (!file.finish()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool writeProjectFileText(const QString &fileName, const EditedText &text, QString *error)
{
    FileReplacement file(fileName);
    QString why;
    if (writeProjectFileText(file, text, &why) && file.commit())
        return true;
    if (error)
        *error = why.isEmpty() ? file.errorString() : why;
    return false;
}

bool writeProjectFileText(FileReplacement &file, const QString &text, QString *error)
{
    return writeProjectFileText(file, EditedText(text), error);
}

bool writeProjectFileText(const QString &fileName, const QString &text, QString *error)
{
    return writeProjectFileText(fileName, EditedText(text), error);
}
