#include "jsonstream.h"

#include "outputbytes.h"

#include <utility>

namespace {

// Handed to the sink in pieces of about this size.
constexpr qsizetype flushSize = 64 * 1024;

void indent(QByteArray &out, qsizetype depth)
{
    out.append(depth * 4, ' ');
}

} // namespace

JsonStream::JsonStream(std::function<void(const QByteArray &)> sink) : sink(std::move(sink))
{
    buffer.reserve(flushSize + 4096);
}

void JsonStream::beforeValue()
{
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (counts.isEmpty())
        return;
    if (counts.last()++ > 0)
        buffer.append(",\n");
    indent(buffer, counts.size());
}

void JsonStream::open(char bracket)
{
    beforeValue();
    buffer.append(bracket);
    buffer.append('\n');
    counts.append(0);
}

void JsonStream::close(char bracket)
{
    if (counts.takeLast() > 0)
        buffer.append('\n');
    indent(buffer, counts.size());
    buffer.append(bracket);
    flushIfLarge();
}

void JsonStream::beginObject()
{
    open('{');
}

void JsonStream::endObject()
{
    close('}');
}

void JsonStream::beginArray()
{
    open('[');
}

void JsonStream::endArray()
{
    close(']');
}

void JsonStream::key(const QString &name)
{
    beforeValue();
    writeString(name);
    buffer.append(": ");
    afterKey = true;
}

void JsonStream::value(const QString &text)
{
    if (text.isNull()) {
        nullValue();
        return;
    }
    beforeValue();
    writeString(text);
    flushIfLarge();
}

void JsonStream::value(bool b)
{
    beforeValue();
    buffer.append(b ? "true" : "false");
}

void JsonStream::value(qint64 n)
{
    beforeValue();
    buffer.append(QByteArray::number(n));
}

void JsonStream::nullValue()
{
    beforeValue();
    buffer.append("null");
}

namespace {

const char hexDigits[] = "0123456789abcdef";

// "\\u" and the unit's four hexadecimal digits.
char *writeUnitEscape(char *out, char16_t c)
{
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = hexDigits[(c >> shift) & 0xf];
    return out;
}

// Writes the escape of an ASCII character that JSON does not take as it is.
char *writeEscape(char *out, char16_t c)
{
    const char *named = nullptr;
    switch (c) {
    case '"':
        named = "\\\"";
        break;
    case '\\':
        named = "\\\\";
        break;
    case '\b':
        named = "\\b";
        break;
    case '\f':
        named = "\\f";
        break;
    case '\n':
        named = "\\n";
        break;
    case '\r':
        named = "\\r";
        break;
    case '\t':
        named = "\\t";
        break;
    default:
        return writeUnitEscape(out, c);
    }
    *out++ = named[0];
    *out++ = named[1];
    return out;
}

} // namespace

void JsonStream::writeString(QStringView text)
{
    // Written in place: room for the worst case, six bytes a unit (an
    // escape; UTF-8 needs at most three), then cut to what was written.
    // Escaped and encoded as QJsonDocument does, byte for byte.
    const qsizetype start = buffer.size();
    buffer.resize(start + 2 + 6 * text.size());
    char *const begin = buffer.data() + start;
    char *out = begin;
    *out++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t *stop = copyAscii(p, end, out, AsciiCopy::JsonPlain);
        out += stop - p;
        p = stop;
        if (p == end)
            break;
        if (*p < 0x80) {
            out = writeEscape(out, *p++);
            continue;
        }
        const char16_t c = *p++;
        if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xf0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3f));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isSurrogate(c)) {
            // Half a pair has no UTF-8 form; JSON can still name it.
            out = writeUnitEscape(out, c);
        } else {
            *out++ = char(0xe0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        }
    }
    *out++ = '"';
    buffer.resize(start + (out - begin));
}

void JsonStream::flushIfLarge()
{
    if (buffer.size() < flushSize)
        return;
    sink(buffer);
    // Keeps the capacity for the next piece.
    buffer.resize(0);
}

void JsonStream::finish()
{
    buffer.append('\n');
    sink(buffer);
    buffer.resize(0);
}
