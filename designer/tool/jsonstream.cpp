#include "jsonstream.h"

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

void JsonStream::writeString(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    // UTF-8 continuation and lead bytes are all above 0x7f, so escaping the
    // encoded bytes escapes exactly the ASCII characters that need it.
    const QByteArray utf8 = text.toUtf8();
    buffer.append('"');
    // Bytes that need no escape are copied a run at a time.
    const char *run = utf8.constData();
    const char *const end = run + utf8.size();
    for (const char *p = run; p < end; ++p) {
        const char c = *p;
        if (c != '"' && c != '\\' && uchar(c) >= 0x20)
            continue;
        buffer.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"':
            buffer.append("\\\"");
            break;
        case '\\':
            buffer.append("\\\\");
            break;
        case '\b':
            buffer.append("\\b");
            break;
        case '\f':
            buffer.append("\\f");
            break;
        case '\n':
            buffer.append("\\n");
            break;
        case '\r':
            buffer.append("\\r");
            break;
        case '\t':
            buffer.append("\\t");
            break;
        default:
            buffer.append("\\u00");
            buffer.append(hex[uchar(c) >> 4]);
            buffer.append(hex[uchar(c) & 0xf]);
        }
    }
    buffer.append(run, end - run);
    buffer.append('"');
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
