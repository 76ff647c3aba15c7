// Scanning of project-file statements. The project never builds a syntax
// tree of its file: it keeps the whole text in one string and finds, reads
// and cuts statements with these functions. Every function makes one pass
// over the text (plus at most one edit), so large files cost linear time.
#include "statements.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Characters that a statement's values are made of, besides letters and
// digits. Anything else separates two values.
bool isValueChar(QChar c)
{
    switch (c.unicode()) {
    case '.': case '/': case '_': case '\\': case '"': case '\'':
    case '=': case '$': case '-': case '(': case ')': case ':':
    case '+': case ',': case '~': case '{': case '}': case '@':
        return true;
    default:
        return c.isLetter() || c.isDigit();
    }
}

// The word being read while looking for a statement's keyword. It is only
// ever compared with the key ("does the key begin with it", "is it the
// key"), so it is kept as the length of the key prefix it spells, or as
// "strayed" once it stopped being one; no characters are copied.
class KeyWord
{
public:
    explicit KeyWord(const QString &key) : key_(key) {}

    void clear()
    {
        length_ = 0;
        strayed_ = false;
    }
    void append(QChar c)
    {
        if (!strayed_ && length_ < key_.size() && key_.at(length_) == c)
            ++length_;
        else
            strayed_ = true;
    }
    // An empty word counts as a beginning of every key.
    bool beginsKey() const { return !strayed_; }
    bool strayed() const { return strayed_; }
    bool isKey() const { return !strayed_ && length_ == key_.size(); }

private:
    const QString &key_;
    qsizetype length_ = 0;
    bool strayed_ = false;
};

// The characters that phase 1 treats other than by appending them to the
// word: line joiner, line end, blanks, comment and braces.
bool isWordBreak(QChar c)
{
    constexpr quint64 low = (quint64(1) << '\t') | (quint64(1) << '\n') | (quint64(1) << ' ')
                            | (quint64(1) << '#');
    constexpr quint64 high = (quint64(1) << ('\\' - 64)) | (quint64(1) << ('{' - 64))
                             | (quint64(1) << ('}' - 64));
    const char16_t u = c.unicode();
    if (u < 64)
        return (low >> u) & 1;
    if (u < 128)
        return (high >> (u - 64)) & 1;
    return false;
}

// The index of the last character before the first word break after i, or
// of the text's last character: the end of a word that has left every key.
qsizetype wordEnd(const QChar *text, qsizetype i, qsizetype size)
{
#if defined(__SSE2__)
    // Eight characters at a time while none of them is a break.
    const __m128i tab = _mm_set1_epi16('\t'), lineEnd = _mm_set1_epi16('\n');
    const __m128i blank = _mm_set1_epi16(' '), hash = _mm_set1_epi16('#');
    const __m128i joiner = _mm_set1_epi16('\\'), open = _mm_set1_epi16('{');
    const __m128i close = _mm_set1_epi16('}');
    while (size - (i + 1) >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i + 1));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, tab), _mm_cmpeq_epi16(v, lineEnd)),
                         _mm_or_si128(_mm_cmpeq_epi16(v, blank), _mm_cmpeq_epi16(v, hash))),
            _mm_or_si128(_mm_cmpeq_epi16(v, joiner),
                         _mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close))));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return i + qCountTrailingZeroBits(uint(mask)) / 2;
        i += 8;
    }
#endif
    while (i + 1 < size && !isWordBreak(text[i + 1]))
        ++i;
    return i;
}

// Phase 1: the index of the last character of the first place, outside
// braces and comments, where the characters since the last word break spell
// `key`; -1 if there is none. On a match, *start (if given) is set to where
// the keyword begins, blanks inside it included.
qsizetype findKeyword(const QString &contents, const QString &key, int *start)
{
    const QChar *text = contents.constData();
    const qsizetype size = contents.size();
    KeyWord word(key);
    qsizetype depth = 0; // may go negative on a stray '}'
    // Blanks read since the word last broke. Reset with the word, so that
    // blanks ending an earlier line never count towards *start.
    qsizetype blanks = 0;
    auto breakWord = [&] {
        word.clear();
        blanks = 0;
    };

    for (qsizetype i = 0; i < size; ++i) {
        switch (text[i].unicode()) {
        case '\\':
        case '\n':
            breakWord();
            break;
        case ' ':
        case '\t':
            // Blanks inside a scoped key ("win32 : LIBS") keep the word.
            if (word.beginsKey())
                ++blanks;
            else
                breakWord();
            break;
        case '#': {
            // A comment leaves the word alone; the line end that closes it
            // is read next and breaks the word like any other line end.
            const qsizetype lineEnd = contents.indexOf(QLatin1Char('\n'), i);
            if (lineEnd < 0)
                return -1;
            i = lineEnd - 1;
            continue;
        }
        case '{':
            ++depth;
            breakWord();
            break;
        case '}':
            --depth;
            breakWord();
            break;
        default:
            word.append(text[i]);
            // A word that left the key cannot come back to it before the
            // next break, so the rest of it is passed over in one go.
            if (word.strayed()) {
                i = wordEnd(text, i, size);
                continue;
            }
            break;
        }
        if (depth == 0 && word.isKey()) {
            if (start)
                *start = static_cast<int>(i - key.size() - blanks + 1);
            return i;
        }
    }
    return -1;
}

// True when only blanks stand between index `from` and the next line end.
bool onlyBlanksToLineEnd(const QChar *text, qsizetype from, qsizetype size)
{
    while (from < size && (text[from] == QLatin1Char(' ') || text[from] == QLatin1Char('\t')))
        ++from;
    return from < size && text[from] == QLatin1Char('\n');
}

// Phase 1 for several keys at once: for each key, what findKeyword(contents,
// key, nullptr) returns. Only the word differs from key to key; the braces,
// comments and position are shared. A key's word is the length of the key
// it spells, with its bit in `active` while it spells one; the text is passed
// over in one go wherever no key is active. More keys than the masks hold
// are looked for one by one.
QList<qsizetype> findKeywords(const QString &contents, const QStringList &keys)
{
    QList<qsizetype> found(keys.size(), -1);
    constexpr qsizetype kMaxKeys = 64;
    if (keys.size() > kMaxKeys) {
        for (qsizetype k = 0; k < keys.size(); ++k)
            if (!keys.at(k).isEmpty())
                found[k] = findKeyword(contents, keys.at(k), nullptr);
        return found;
    }

    const QChar *text = contents.constData();
    const qsizetype size = contents.size();
    qsizetype length[kMaxKeys] = {};
    quint64 open = 0; // the keys not found yet
    for (qsizetype k = 0; k < keys.size(); ++k)
        if (!keys.at(k).isEmpty())
            open |= quint64(1) << k;
    quint64 active = open; // the open keys whose word has not strayed
    // Keys whose word was cleared since their last character: their length
    // is zero, set when the next character is read, so that a line end
    // costs the same however many keys there are.
    quint64 cleared = 0;
    auto restart = [&](quint64 which) {
        cleared |= which;
        active |= which;
    };
    qsizetype depth = 0;

    for (qsizetype i = 0; i < size && open; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '{':
            ++depth;
            restart(open);
            continue;
        case '}':
            --depth;
            restart(open);
            continue;
        case '\\':
        case '\n':
            restart(open);
            continue;
        case ' ':
        case '\t':
            // Blanks keep a word that still spells its key and break the others.
            restart(open & ~active);
            continue;
        case '#': {
            const qsizetype lineEnd = contents.indexOf(QLatin1Char('\n'), i);
            if (lineEnd < 0)
                return found;
            i = lineEnd - 1;
            continue;
        }
        default:
            break;
        }
        for (quint64 m = active; m; m &= m - 1) {
            const int k = qCountTrailingZeroBits(m);
            const QString &key = keys.at(k);
            if (cleared & (quint64(1) << k)) {
                length[k] = 0;
                cleared &= ~(quint64(1) << k);
            }
            if (length[k] < key.size() && key.at(length[k]) == c) {
                // A key is only ever completed by a character of its own, so
                // this is the one place where one can be found.
                if (++length[k] == key.size() && depth == 0) {
                    found[k] = i;
                    open &= ~(quint64(1) << k);
                    active &= ~(quint64(1) << k);
                }
            } else {
                active &= ~(quint64(1) << k);
            }
        }
        if (!active)
            i = wordEnd(text, i, size);
    }
    return found;
}

// Phase 2: the values of the statement whose keyword ends at `from`. Values
// start after the first '=' and end at the first line end whose last
// non-blank character is not a backslash. That is the rule remove_statement
// cuts by: were a backslash with blanks after it to end the values here, the
// names on the next lines would be cut with the statement yet never read, and
// the next save would lose them. A value is always one run of value
// characters, so it is taken from the text as a whole instead of char by char.
QStringList collectValues(const QString &contents, qsizetype from)
{
    QStringList values;
    const qsizetype assign = contents.indexOf(QLatin1Char('='), from);
    if (assign < 0)
        return values;

    const QChar *text = contents.constData();
    const qsizetype size = contents.size();
    qsizetype valueBegin = -1; // -1: no value in progress
    qsizetype valueEnd = -1;
    auto closeValue = [&] {
        if (valueBegin < 0)
            return;
        const qsizetype length = valueEnd - valueBegin;
        // A backslash standing alone is a line joiner that missed its line end.
        if (!(length == 1 && text[valueBegin] == QLatin1Char('\\')))
            values.append(contents.mid(valueBegin, length));
        valueBegin = -1;
    };

    QChar lastNonBlank = QLatin1Char('=');
    for (qsizetype j = assign + 1; j < size; ++j) {
        const QChar c = text[j];
        if (isValueChar(c)) {
            lastNonBlank = c;
            // A backslash that ends its line joins lines; it is no part of
            // any value.
            if (c == QLatin1Char('\\') && onlyBlanksToLineEnd(text, j + 1, size))
                continue;
            if (valueBegin < 0)
                valueBegin = j;
            valueEnd = j + 1;
            continue;
        }
        closeValue();
        if (c == QLatin1Char('\n')) {
            if (lastNonBlank != QLatin1Char('\\'))
                return values;
        }
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            lastNonBlank = c;
    }
    // A last line without a line end still holds values: dropping them would
    // lose them on the next save, which rewrites the statement.
    closeValue();
    return values;
}

bool isPartLead(QChar c)
{
    switch (c.unicode()) {
    case ' ': case '\t': case '\n': case '=': case '\\': case '+':
        return true;
    default:
        return false;
    }
}

// The index just past the statement that starts at `pos`: past the line end
// that closes it, or the text's size. A line end continues the statement
// when the last non-blank character before it is a backslash.
qsizetype statementEnd(const QString &contents, qsizetype pos)
{
    const QChar *text = contents.constData();
    const qsizetype size = contents.size();
    bool continued = true;
    for (qsizetype i = pos; i < size; ++i) {
        switch (text[i].unicode()) {
        case '\n':
            if (!continued)
                return i + 1;
            continued = false;
            break;
        case '\\':
            continued = true;
            break;
        case ' ':
        case '\t':
            break;
        default:
            continued = false;
            break;
        }
    }
    return size;
}

} // namespace

QStringList parse_multiline_part(const QString &contents, const QString &key, int *start)
{
    if (start)
        *start = -1;
    // An empty key names no statement.
    if (key.isEmpty())
        return QStringList();
    const qsizetype keyEnd = findKeyword(contents, key, start);
    if (keyEnd < 0)
        return QStringList();
    return collectValues(contents, keyEnd);
}

QList<QStringList> parse_multiline_parts(const QString &contents, const QStringList &keys)
{
    const QList<qsizetype> ends = findKeywords(contents, keys);
    QList<QStringList> values;
    values.reserve(keys.size());
    for (qsizetype end : ends)
        values.append(end < 0 ? QStringList() : collectValues(contents, end));
    return values;
}

QString parse_part(const QString &text)
{
    const qsizetype size = text.size();
    qsizetype begin = 0;
    while (begin < size && isPartLead(text.at(begin)))
        ++begin;
    if (begin == size)
        return QString(QLatin1String(""));
    qsizetype end = text.indexOf(QLatin1Char('\n'), begin);
    if (end < 0)
        end = size;
    return text.mid(begin, end - begin);
}

void remove_contents(QString &contents, const QString &text)
{
    // An empty literal would "occur" at the start and cut the first line.
    if (text.isEmpty())
        return;
    const qsizetype pos = contents.indexOf(text);
    if (pos < 0)
        return;
    const qsizetype lineEnd = contents.indexOf(QLatin1Char('\n'), pos);
    contents.remove(pos, lineEnd < 0 ? contents.size() - pos : lineEnd - pos + 1);
}

void remove_statement(QString &contents, const QString &key)
{
    if (key.isEmpty())
        return;
    // Only the first occurrence counts, even when it is no statement.
    const qsizetype pos = contents.indexOf(key);
    if (pos < 0)
        return;
    const qsizetype open = contents.lastIndexOf(QLatin1Char('{'), pos);
    const qsizetype close = contents.lastIndexOf(QLatin1Char('}'), pos);
    if (close < open)
        return;
    if (pos > 0 && contents.at(pos - 1) != QLatin1Char('\n'))
        return;
    contents.remove(pos, statementEnd(contents, pos) - pos);
}
