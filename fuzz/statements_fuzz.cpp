// The statement functions on arbitrary text and keys, against a plain
// character-by-character model of the documented scanning rules. The model
// takes the same choices where the rules leave one open: an empty key names
// no statement and cuts nothing, the line end closing a comment breaks the
// word like any other, and a value that runs to the end of the text counts.
//
// Input: the key, a NUL byte, then the text, both UTF-8. Without a NUL byte
// the first byte picks one of the keys a project file uses and the rest is
// the text.
#include "statements.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

const char *const kProjectKeys[] = {
    "FORMS",    "INTERFACES", "IMAGES",      "SOURCES",    "HEADERS",     "CONFIG",
    "LIBS",     "DEFINES",    "INCLUDEPATH", "win32:LIBS", "unix:CONFIG", "mac:SOURCES",
    "LANGUAGE", "TEMPLATE",   "DBFILE",      "{SOURCES+=", "MACROS",      "TARGET",
};

bool isValueChar(QChar c)
{
    static const char16_t extra[] = u"./_\\\"'=$-():+,~{}@";
    for (const char16_t *e = extra; *e; ++e) {
        if (c.unicode() == *e)
            return true;
    }
    return c.isLetter() || c.isDigit();
}

// Phase 1: index of the keyword's last character, or -1.
qsizetype modelKeywordEnd(const QString &text, const QString &key, int *start)
{
    *start = -1;
    if (key.isEmpty())
        return -1;
    QString word;
    qsizetype depth = 0;
    qsizetype blanks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' || c == u'\n') {
            word.clear();
            blanks = 0;
        } else if (c == u' ' || c == u'\t') {
            if (key.startsWith(word)) {
                ++blanks;
            } else {
                word.clear();
                blanks = 0;
            }
        } else if (c == u'#') {
            const qsizetype lineEnd = text.indexOf(u'\n', i);
            if (lineEnd < 0)
                return -1;
            i = lineEnd - 1;
            continue;
        } else if (c == u'{' || c == u'}') {
            depth += c == u'{' ? 1 : -1;
            word.clear();
            blanks = 0;
        } else {
            word.append(c);
        }
        if (depth == 0 && word == key) {
            *start = int(i - word.size() - blanks + 1);
            return i;
        }
    }
    return -1;
}

// Phase 2: the values after the first '=' from the keyword's end on.
QStringList modelValues(const QString &text, qsizetype keywordEnd)
{
    QStringList values;
    const qsizetype assign = text.indexOf(u'=', keywordEnd);
    if (assign < 0)
        return values;
    QString value;
    bool inValue = false;
    auto close = [&] {
        if (inValue && value != QStringLiteral("\\"))
            values.append(value);
        value.clear();
        inValue = false;
    };
    // A line end continues the values when the last non-blank character
    // before it on its line is a backslash, which then belongs to no value.
    auto endsItsLine = [&](qsizetype k) {
        while (k < text.size() && (text.at(k) == u' ' || text.at(k) == u'\t'))
            ++k;
        return k < text.size() && text.at(k) == u'\n';
    };
    QChar lastNonBlank = u'=';
    for (qsizetype j = assign + 1; j < text.size(); ++j) {
        const QChar c = text.at(j);
        if (isValueChar(c)) {
            lastNonBlank = c;
            if (c == u'\\' && endsItsLine(j + 1))
                continue;
            value.append(c);
            inValue = true;
            continue;
        }
        close();
        if (c == u'\n' && lastNonBlank != u'\\')
            return values;
        if (c != u' ' && c != u'\t')
            lastNonBlank = c;
    }
    close();
    return values;
}

QString modelPart(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && QStringLiteral(" \t\n=\\+").contains(text.at(begin)))
        ++begin;
    QString part;
    for (qsizetype i = begin; i < text.size() && text.at(i) != u'\n'; ++i)
        part.append(text.at(i));
    return part;
}

QString modelRemoveContents(const QString &contents, const QString &text)
{
    if (text.isEmpty())
        return contents;
    const qsizetype pos = contents.indexOf(text);
    if (pos < 0)
        return contents;
    qsizetype end = pos;
    while (end < contents.size() && contents.at(end) != u'\n')
        ++end;
    return contents.left(pos) + contents.mid(end + 1);
}

QString modelRemoveStatement(const QString &contents, const QString &key)
{
    if (key.isEmpty())
        return contents;
    const qsizetype pos = contents.indexOf(key);
    if (pos < 0)
        return contents;
    qsizetype open = -1;
    qsizetype close = -1;
    for (qsizetype k = 0; k <= pos; ++k) {
        if (contents.at(k) == u'{')
            open = k;
        else if (contents.at(k) == u'}')
            close = k;
    }
    if (close < open)
        return contents;
    if (pos > 0 && contents.at(pos - 1) != u'\n')
        return contents;
    bool continued = true;
    qsizetype end = contents.size();
    for (qsizetype i = pos; i < contents.size(); ++i) {
        const QChar c = contents.at(i);
        if (c == u'\n') {
            if (!continued) {
                end = i + 1;
                break;
            }
            continued = false;
        } else if (c == u'\\') {
            continued = true;
        } else if (c != u' ' && c != u'\t') {
            continued = false;
        }
    }
    return contents.left(pos) + contents.mid(end);
}

[[noreturn]] void fail(const char *function, const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", function, qPrintable(what));
    std::abort();
}

QString show(const QStringList &list)
{
    return QLatin1Char('[') + list.join(QStringLiteral("|")) + QLatin1Char(']');
}

void checkParseMultilinePart(const QString &text, const QString &key)
{
    int start = -2;
    const QStringList values = parse_multiline_part(text, key, &start);
    int modelStart = -2;
    const qsizetype end = modelKeywordEnd(text, key, &modelStart);
    const QStringList expected = end < 0 ? QStringList() : modelValues(text, end);
    if (values != expected)
        fail("parse_multiline_part",
             show(values) + QStringLiteral(" instead of ") + show(expected));
    if (start != modelStart)
        fail("parse_multiline_part",
             QStringLiteral("start %1 instead of %2").arg(start).arg(modelStart));
    if (parse_multiline_part(text, key) != values)
        fail("parse_multiline_part", QStringLiteral("other values without start"));
    if (start >= 0) {
        QString from = text.mid(start);
        from.remove(u' ').remove(u'\t');
        if (!from.startsWith(key))
            fail("parse_multiline_part", QStringLiteral("start %1 is not at the key").arg(start));
    }
}

// The one-pass scan for several keys against the model for each key: the
// key with the scopes put before it, a fixed key, a repeat and an empty key.
void checkParseMultilineParts(const QString &text, const QString &key)
{
    const QStringList keys{key,
                           QStringLiteral("win32:") + key,
                           QStringLiteral("unix:") + key,
                           QStringLiteral("mac:") + key,
                           QStringLiteral("FORMS"),
                           key,
                           QString()};
    const QList<QStringList> values = parse_multiline_parts(text, keys);
    if (values.size() != keys.size())
        fail("parse_multiline_parts", QStringLiteral("%1 lists").arg(values.size()));
    for (qsizetype k = 0; k < keys.size(); ++k) {
        int start;
        const qsizetype end = modelKeywordEnd(text, keys.at(k), &start);
        const QStringList expected = end < 0 ? QStringList() : modelValues(text, end);
        if (values.at(k) != expected)
            fail("parse_multiline_parts", keys.at(k) + QStringLiteral(": ") + show(values.at(k)) +
                                              QStringLiteral(" instead of ") + show(expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    QString key;
    QString text;
    if (const void *nul = std::memchr(bytes, 0, size)) {
        const std::size_t keyLength = std::size_t(static_cast<const char *>(nul) - bytes);
        key = QString::fromUtf8(bytes, qsizetype(keyLength));
        text = QString::fromUtf8(bytes + keyLength + 1, qsizetype(size - keyLength - 1));
    } else {
        key = QString::fromLatin1(kProjectKeys[data[0] % std::size(kProjectKeys)]);
        text = QString::fromUtf8(bytes + 1, qsizetype(size - 1));
    }

    checkParseMultilinePart(text, key);
    checkParseMultilineParts(text, key);

    if (parse_part(text) != modelPart(text))
        fail("parse_part", parse_part(text));

    QString cut = text;
    remove_contents(cut, key);
    if (cut != modelRemoveContents(text, key))
        fail("remove_contents", cut);

    cut = text;
    remove_statement(cut, key);
    if (cut != modelRemoveStatement(text, key))
        fail("remove_statement", cut);
    return 0;
}
