// Scanning of project-file statements. The project never builds a syntax
// tree of its file: it keeps the whole text in one string, and one pass over
// it finds every statement the way the build tool reads it (lines, joiners,
// comments, braces, scopes, operators, quotes). Each line is looked at once,
// each character of it a bounded number of times, whatever it holds.
#include "statements.h"

#include "project_p.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// One line of the text, without its line end.
struct Line
{
    qsizetype begin = 0;
    qsizetype contentEnd = 0; // where its comment begins, or textEnd
    qsizetype textEnd = 0;
    qsizetype next = 0; // past its line end
};

Line readLine(const QString &text, qsizetype pos)
{
    Line line;
    line.begin = pos;
    // One look at each character finds both the line end and the comment:
    // lines are short, and a search call for each costs more than they do.
    const QChar *const chars = text.constData();
    const qsizetype size = text.size();
    qsizetype hash = -1;
    qsizetype newline = pos;
    for (; newline < size; ++newline) {
        const char16_t c = chars[newline].unicode();
        // Both are below most characters of a name: one test passes those.
        if (c > u'#')
            continue;
        if (c == u'\n')
            break;
        if (c == u'#' && hash < 0)
            hash = newline;
    }
    line.next = newline < size ? newline + 1 : newline;
    line.textEnd = newline;
    // A '\r' at the very end is a "\r\n" whose '\n' is missing: the writer
    // puts a line end after the last value, which would make it one.
    if (newline > pos && chars[newline - 1] == QLatin1Char('\r'))
        --line.textEnd;
    line.contentEnd = hash >= 0 && hash < line.textEnd ? hash : line.textEnd;
    return line;
}

// The index of the last non-blank character of [from, to), or -1.
qsizetype lastNonBlank(const QString &text, qsizetype from, qsizetype to)
{
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return to > from ? to - 1 : -1;
}

bool onlyBlanks(const QString &text, qsizetype from, qsizetype to)
{
    return lastNonBlank(text, from, to) < 0;
}

// Where a piece of a logical line's content stands in the text.
struct Segment
{
    qsizetype contentBegin = 0;
    qsizetype textBegin = 0;
    qsizetype size = 0;
};

// [begin, end) of the text.
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// A logical line: a line and the lines its trailing backslashes join to it.
// Lines holding only a comment inside it are passed over, as the build tool
// does; an empty or blank line ends it.
struct LogicalLine
{
    // The content of its lines, joiners replaced by blanks: a view into the
    // text for a single line, else into the reader's joined copy.
    QStringView content;
    QList<Segment> segments; // for joined lines only
    qsizetype begin = 0;
    qsizetype end = 0;
    int number = 0; // of its first line, from 1
    QList<Span> comments;
    Span lineEnd; // of its last line
};

// Positions in the text of content offsets of one logical line, asked in
// increasing order: each look-up goes on from the segment of the last one.
class TextPositions
{
public:
    explicit TextPositions(const LogicalLine &line) : line_(line) {}

    // The position of content offset i, or -1 for a joiner.
    qsizetype at(qsizetype i)
    {
        if (line_.segments.isEmpty())
            return line_.begin + i;
        while (segment_ < line_.segments.size()) {
            const Segment &s = line_.segments.at(segment_);
            if (i < s.contentBegin)
                return -1;
            if (i < s.contentBegin + s.size)
                return s.textBegin + (i - s.contentBegin);
            ++segment_;
        }
        return -1;
    }

private:
    const LogicalLine &line_;
    qsizetype segment_ = 0;
};

// Reads a text one logical line after the other. Its buffers are kept from
// one line to the next, so that a file of many lines costs no allocation
// per line, and a long joined list one copy of its content.
class LogicalLineReader
{
public:
    explicit LogicalLineReader(const QString &text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // The logical line at the current position; valid until the next call.
    const LogicalLine &read();

private:
    bool nextJoinedLine(qsizetype from, Line *line, int *commentLines);
    void setContent(bool joined);

    const QString &text_;
    qsizetype pos_ = 0;
    int lineNumber_ = 1;
    LogicalLine line_;
    QList<Span> pieces_; // the content of each of its lines
    QString joined_;
};

const LogicalLine &LogicalLineReader::read()
{
    line_.begin = pos_;
    line_.number = lineNumber_;
    line_.segments.clear();
    line_.comments.clear();
    pieces_.clear();
    int lines = 0;
    int commentLines = 0; // passed over before the line just read
    bool firstContinued = false;
    Line line = readLine(text_, pos_);
    for (;;) {
        const qsizetype last = lastNonBlank(text_, line.begin, line.contentEnd);
        const bool continued = last >= 0 && text_.at(last) == QLatin1Char('\\');
        if (pieces_.isEmpty())
            firstContinued = continued;
        pieces_.append({line.begin, continued ? last : line.contentEnd});
        if (line.contentEnd < line.textEnd)
            line_.comments.append({line.contentEnd, line.textEnd});
        line_.end = line.next;
        lines += 1 + commentLines;
        if (!continued)
            break;
        const qsizetype taken = line_.comments.size();
        if (!nextJoinedLine(line.next, &line, &commentLines)) {
            // The comment lines after the last joiner belong to what follows.
            line_.comments.resize(taken);
            break;
        }
    }
    line_.lineEnd = {line.textEnd, line.next};
    // Every line it takes but the last at the end of the text ends with '\n'.
    lineNumber_ += lines;
    pos_ = line_.end;
    setContent(firstContinued);
    return line_;
}

// The next line from from that is not only a comment, in *line; false when
// the text ends or a blank line comes first. The comments passed over are
// taken as the logical line's own, and counted in *commentLines.
bool LogicalLineReader::nextJoinedLine(qsizetype from, Line *line, int *commentLines)
{
    *commentLines = 0;
    for (qsizetype p = from; p < text_.size();) {
        const Line candidate = readLine(text_, p);
        if (onlyBlanks(text_, candidate.begin, candidate.textEnd))
            return false;
        if (!onlyBlanks(text_, candidate.begin, candidate.contentEnd)) {
            *line = candidate;
            return true;
        }
        line_.comments.append({candidate.contentEnd, candidate.textEnd});
        ++*commentLines;
        p = candidate.next;
    }
    return false;
}

// A line that is not continued is read in place; joined ones are copied
// once into joined_, a blank in place of each joiner.
void LogicalLineReader::setContent(bool joined)
{
    if (!joined) {
        const Span &piece = pieces_.constFirst();
        line_.content = QStringView(text_).mid(piece.begin, piece.end - piece.begin);
        return;
    }
    qsizetype size = pieces_.size() - 1;
    for (const Span &piece : qAsConst(pieces_))
        size += piece.end - piece.begin;
    joined_.resize(size);
    line_.segments.resize(pieces_.size());
    QChar *const out = joined_.data();
    Segment *const segments = line_.segments.data();
    const QChar *const in = text_.constData();
    qsizetype at = 0;
    for (qsizetype k = 0; k < pieces_.size(); ++k) {
        if (k > 0)
            out[at++] = QLatin1Char(' ');
        const Span &piece = pieces_.at(k);
        const qsizetype n = piece.end - piece.begin;
        segments[k] = {at, piece.begin, n};
        std::copy_n(in + piece.begin, n, out + at);
        at += n;
    }
    line_.content = QStringView(joined_);
}

// The variable name at i in s, or an empty view.
QStringView nameAt(QStringView s, qsizetype i)
{
    qsizetype j = i;
    while (j < s.size() && (isNameChar(s.at(j)) && (j > i || s.at(j) != QLatin1Char('.'))))
        ++j;
    return s.mid(i, j - i);
}

qsizetype skipBlanks(QStringView s, qsizetype i)
{
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    return i;
}

// The operator at i, with its length in *length; false when there is none.
bool operatorAt(QStringView s, qsizetype i, ProjectStatement::Operator *op, qsizetype *length)
{
    if (i >= s.size())
        return false;
    if (s.at(i) == QLatin1Char('=')) {
        *op = ProjectStatement::Assign;
        *length = 1;
        return true;
    }
    if (i + 1 >= s.size() || s.at(i + 1) != QLatin1Char('='))
        return false;
    switch (s.at(i).unicode()) {
    case '+':
        *op = ProjectStatement::Append;
        break;
    case '-':
        *op = ProjectStatement::Remove;
        break;
    case '*':
        *op = ProjectStatement::Unique;
        break;
    case '~':
        *op = ProjectStatement::Replace;
        break;
    default:
        return false;
    }
    *length = 2;
    return true;
}

// The characters an escape makes ordinary.
bool isEscapable(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
           c == QLatin1Char('$');
}

// One word of a value, as offsets into the content.
struct Word
{
    qsizetype begin = 0;
    qsizetype end = 0;
    // A word without quotes or escapes reads as it is spelled, and has no
    // value of its own: it is the content from begin to end.
    bool asSpelled = false;
    QString value; // as read, for the other words
};

// What the build tool reads for w.
QString wordValue(QStringView s, const Word &w)
{
    return w.asSpelled ? s.mid(w.begin, w.end - w.begin).toString() : w.value;
}

// What a value's words say together, and where a '}' after them closes the
// block the line is in (else -1).
struct ValueScan
{
    bool balanced = true;
    bool literal = true;
    qsizetype closedAt = -1;
};

// The characters at which a run of a word's characters stops, for each
// state of the scan; every other character is taken as it is.
enum RunStop : unsigned char { StopBare = 1, StopQuoted = 2, StopInCall = 4 };

constexpr std::array<unsigned char, 128> runStops()
{
    std::array<unsigned char, 128> stops{};
    for (const char c : {' ', '\t', '"', '\'', '\\', '$', '{', '}'})
        stops[size_t(c)] |= StopBare;
    for (const char c : {'"', '\'', '\\', '$'})
        stops[size_t(c)] |= StopQuoted;
    for (const char c : {'\\', '$', '(', ')'})
        stops[size_t(c)] |= StopInCall;
    return stops;
}

constexpr std::array<unsigned char, 128> kRunStops = runStops();

bool stopsRun(char16_t c, unsigned char stop)
{
    return c < kRunStops.size() && (kRunStops[c] & stop) != 0;
}

// Splits a value into words, from an offset up to the end of the content or
// a '}' that closes the block the line is in. Runs of ordinary characters
// are passed over in one step, and most words are one run, which is then
// the word as spelled: nothing is copied for it here. A scanner scans one
// value.
class ValueScanner
{
public:
    // The words go to *words (cleared first) when it is not null.
    ValueScanner(QStringView s, std::vector<Word> *words) : s_(s), words_(words)
    {
        if (words_)
            words_->clear();
    }

    ValueScan scan(qsizetype from);

private:
    // The stops of the current state.
    unsigned char stopsHere() const
    {
        return !quote_.isNull() ? StopQuoted : calls_ > 0 ? StopInCall : StopBare;
    }
    qsizetype runEnd(qsizetype i) const;
    qsizetype special(qsizetype i);
    // Takes [at, at + length) into the current word's value. Called for
    // most characters that are not in a run, and so kept inline.
    Q_ALWAYS_INLINE void take(qsizetype at, qsizetype length)
    {
        if (!words_)
            return;
        if (runBegin_ < 0 || runEnd_ != at) {
            flush();
            runBegin_ = at;
        }
        runEnd_ = at + length;
    }
    void flush();
    void endWord(qsizetype end);
    bool dollarsAt(qsizetype i) const
    {
        return s_.at(i) == QLatin1Char('$') && i + 1 < s_.size() &&
               s_.at(i + 1) == QLatin1Char('$');
    }

    const QStringView s_;
    std::vector<Word> *const words_;
    ValueScan result_;
    QChar quote_;          // the open quote, or null
    int calls_ = 0;        // open parentheses of "$$f(" calls
    int braces_ = 0;       // open braces of "${", "$${" and the like
    qsizetype begin_ = -1; // of the current word
    int bracesAtBegin_ = 0;
    // The characters taken into the word's value: [runBegin_, runEnd_), and
    // before it value_.
    QString value_;
    qsizetype runBegin_ = -1;
    qsizetype runEnd_ = -1;
};

ValueScan ValueScanner::scan(qsizetype from)
{
    const qsizetype size = s_.size();
    for (qsizetype i = from; i < size;) {
        const QChar c = s_.at(i);
        if (quote_.isNull() && calls_ == 0) {
            if (isBlank(c)) {
                if (begin_ >= 0)
                    endWord(i);
                i = skipBlanks(s_, i + 1);
                continue;
            }
            if (braces_ == 0 && c == QLatin1Char('}')) {
                endWord(i);
                result_.closedAt = i;
                break;
            }
        }
        if (begin_ < 0) {
            begin_ = i;
            bracesAtBegin_ = braces_;
        }
        if (stopsRun(c.unicode(), stopsHere())) {
            i = special(i);
        } else {
            const qsizetype run = runEnd(i + 1);
            take(i, run - i);
            i = run;
        }
    }
    if (result_.closedAt < 0)
        endWord(size);
    result_.balanced = result_.balanced && quote_.isNull() && calls_ == 0 && braces_ == 0;
    return result_;
}

// The end of the run of ordinary characters from i in the current state.
qsizetype ValueScanner::runEnd(qsizetype i) const
{
    const unsigned char stop = stopsHere();
    const char16_t *const chars = s_.utf16();
    const qsizetype size = s_.size();
    while (i < size && !stopsRun(chars[i], stop))
        ++i;
    return i;
}

// Takes the character at i that may change the state; returns where the
// scan goes on.
qsizetype ValueScanner::special(qsizetype i)
{
    const QChar c = s_.at(i);
    const qsizetype size = s_.size();
    if (c == QLatin1Char('\\') && i + 1 < size && isEscapable(s_.at(i + 1))) {
        take(i + 1, 1);
        return i + 2;
    }
    if (!quote_.isNull()) {
        if (c == quote_)
            quote_ = QChar();
        else
            take(i, 1);
        if (dollarsAt(i))
            result_.literal = false;
        return i + 1;
    }
    if (calls_ == 0 && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
        quote_ = c;
        return i + 1;
    }
    if (dollarsAt(i)) {
        result_.literal = false;
        take(i, 2);
        // A call's arguments are one word with the call, blanks and all.
        qsizetype j = i + 2;
        while (j < size && isNameChar(s_.at(j)))
            ++j;
        if (j < size && s_.at(j) == QLatin1Char('(')) {
            take(i + 2, j + 1 - (i + 2));
            ++calls_;
            return j + 1;
        }
        return i + 2;
    }
    take(i, 1);
    if (calls_ > 0) {
        if (c == QLatin1Char('('))
            ++calls_;
        else if (c == QLatin1Char(')'))
            --calls_;
    } else if (c == QLatin1Char('{')) {
        ++braces_;
    } else if (c == QLatin1Char('}')) {
        --braces_;
    }
    return i + 1;
}

void ValueScanner::flush()
{
    if (runBegin_ < 0)
        return;
    const QStringView run = s_.mid(runBegin_, runEnd_ - runBegin_);
    if (value_.isEmpty())
        value_ = run.toString();
    else
        value_.append(run);
    runBegin_ = runEnd_ = -1;
}

void ValueScanner::endWord(qsizetype end)
{
    if (begin_ < 0)
        return;
    // A word whose braces close in another one cannot go alone.
    if (braces_ != bracesAtBegin_)
        result_.balanced = false;
    if (words_) {
        // Taken whole in one run, it reads as it is spelled.
        if (value_.isNull() && runBegin_ == begin_ && runEnd_ == end) {
            words_->push_back({begin_, end, true, QString()});
            runBegin_ = runEnd_ = -1;
        } else {
            flush();
            words_->push_back({begin_, end, false, std::exchange(value_, QString())});
        }
    }
    begin_ = -1;
}

// What the part of a line before its assignment says, and where that
// assignment's value starts.
struct LineFacts
{
    qsizetype depth = 0;
    bool depthChanged = false;
    // A condition other than a platform scope guards something on the line.
    bool condition = false;
    // A call of include(), load(), eval() or for(): it may change any variable.
    bool mayChangeAny = false;
    struct Assignment
    {
        QStringView variable; // in the line's content
        ProjectStatement::Operator op;
        qsizetype valueFrom;
    };
    QList<Assignment> assignments;
    // The value after the line's first operator, and its words when they
    // are kept: for a statement, its own.
    ValueScan firstValue;
    qsizetype firstValueFrom = -1;
    std::vector<Word> firstWords;
};

bool changesAny(QStringView word)
{
    return word == QLatin1String("include") || word == QLatin1String("load") ||
           word == QLatin1String("eval") || word == QLatin1String("for");
}

// The offset past the parenthesis that closes the one at open, quotes
// respected; the end of s when none does.
qsizetype pastCall(QStringView s, qsizetype open)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            ++i;
            continue;
        }
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return i + 1;
    }
    return s.size();
}

// One pass over a logical line: its conditions, blocks and assignments, in
// *facts (its lists reused from the line before), with the words of the
// first value when it is assigned to a variable for which
// keepsWords(variable) holds.
template <typename KeepsWords>
void scanLine(QStringView s, qsizetype depth, const KeepsWords &keepsWords, LineFacts *facts)
{
    facts->depthChanged = false;
    facts->condition = false;
    facts->mayChangeAny = false;
    facts->assignments.clear();
    facts->firstValueFrom = -1;
    facts->firstWords.clear();
    QStringView lastWord;
    bool conditionWord = false; // a word before the current one tests a condition
    qsizetype i = 0;
    const qsizetype size = s.size();
    while (i < size) {
        const QChar c = s.at(i);
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (isNameChar(c) && c != QLatin1Char('.')) {
            const QStringView word = nameAt(s, i);
            const qsizetype after = skipBlanks(s, i + word.size());
            if (after < size && s.at(after) == QLatin1Char('(')) {
                if (changesAny(word))
                    facts->mayChangeAny = true;
                else
                    conditionWord = true;
                lastWord = QStringView();
                i = pastCall(s, after);
                continue;
            }
            if (!lastWord.isEmpty() && !isNamedScope(lastWord) && lastWord != QLatin1String("else"))
                conditionWord = true;
            lastWord = word;
            i += word.size();
            continue;
        }
        ProjectStatement::Operator op;
        qsizetype length = 0;
        if (operatorAt(s, i, &op, &length)) {
            const qsizetype valueFrom = i + length;
            if (!lastWord.isEmpty()) {
                facts->assignments.append({lastWord, op, valueFrom});
                if (conditionWord)
                    facts->condition = true;
            }
            const bool first = facts->firstValueFrom < 0;
            const bool keep = first && !lastWord.isEmpty() && keepsWords(lastWord);
            const ValueScan value =
                ValueScanner(s, keep ? &facts->firstWords : nullptr).scan(valueFrom);
            if (first) {
                facts->firstValue = value;
                facts->firstValueFrom = valueFrom;
            }
            if (value.closedAt < 0)
                break;
            --depth;
            facts->depthChanged = true;
            i = value.closedAt + 1;
            lastWord = QStringView();
            conditionWord = false;
            continue;
        }
        switch (c.unicode()) {
        case '{':
            ++depth;
            facts->depthChanged = true;
            if (conditionWord || (!lastWord.isEmpty() && !isNamedScope(lastWord) &&
                                  lastWord != QLatin1String("else")))
                facts->condition = true;
            lastWord = QStringView();
            conditionWord = false;
            break;
        case '}':
            --depth;
            facts->depthChanged = true;
            lastWord = QStringView();
            conditionWord = false;
            break;
        case ':':
        case '|':
            if (!lastWord.isEmpty() && !isNamedScope(lastWord))
                conditionWord = true;
            lastWord = QStringView();
            break;
        case '!':
            conditionWord = true;
            break;
        case '"':
        case '\'': {
            const qsizetype close = s.indexOf(c, i + 1);
            conditionWord = true;
            i = close < 0 ? size : close;
            break;
        }
        default:
            conditionWord = true;
            lastWord = QStringView();
            break;
        }
        ++i;
    }
    facts->depth = depth;
}

bool isAppend(ProjectStatement::Operator op)
{
    return op == ProjectStatement::Append || op == ProjectStatement::Unique;
}

// name as a key to look up, without a copy: valid while name is.
QString lookupKey(QStringView name)
{
    return QString::fromRawData(name.data(), name.size());
}

// Copies of words that share one buffer instead of one allocation each.
// Each word is followed there by the '\0' that a QString keeps after its
// characters, and holds a reference to the buffer, which goes with the last
// of them: one word kept keeps the buffer of its whole statement.
class SharedWords
{
public:
    explicit SharedWords(qsizetype chars)
        : buffer_(chars, Qt::Uninitialized), free_(buffer_.data_ptr().data())
    {
    }

    // The caller asks for no more than the characters it said, and one
    // more after each word.
    QString copy(QStringView word)
    {
        char16_t *const at = free_;
        std::copy_n(word.utf16(), word.size(), at);
        at[word.size()] = u'\0';
        free_ += word.size() + 1;
        QString::DataPointer shared = buffer_.data_ptr(); // a reference more
        shared.ptr = at;
        shared.size = word.size();
        return QString(std::move(shared));
    }

private:
    QString buffer_;
    char16_t *free_; // written through after the buffer is shared
};

// The characters a SharedWords needs for the words spelled as read.
qsizetype sharedChars(const std::vector<Word> &words)
{
    qsizetype chars = 0;
    for (const Word &w : words)
        if (w.asSpelled)
            chars += w.end - w.begin + 1;
    return chars;
}

// list, empty before, with n default elements and no room for more;
// where they begin.
template <typename T> T *sizedList(QList<T> *list, qsizetype n)
{
    list->reserve(n);
    list->resize(n);
    return list->data();
}

// The statement's words as read and as spelled, and where each stands.
void addWords(ProjectStatement &st, QStringView s, TextPositions &positions,
              std::vector<Word> &words)
{
    const bool allAsSpelled =
        std::all_of(words.cbegin(), words.cend(), [](const Word &w) { return w.asSpelled; });
    const qsizetype chars = sharedChars(words);
    std::optional<SharedWords> shared;
    if (chars > 0)
        shared.emplace(chars);
    // The lists get their size at once and are filled in place.
    const qsizetype n = qsizetype(words.size());
    QString *const values = sizedList(&st.values, n);
    QString *const spelledWords = allAsSpelled ? nullptr : sizedList(&st.words, n);
    qsizetype *const begins = sizedList(&st.wordBegin, n);
    for (qsizetype k = 0; k < n; ++k) {
        Word &w = words[size_t(k)];
        const qsizetype b = positions.at(w.begin);
        const qsizetype e = positions.at(w.end - 1);
        // A word that a joiner splits cannot be edited where it stands.
        if (b < 0 || e < 0 || e - b != w.end - 1 - w.begin)
            st.balanced = false;
        const QStringView spelled = s.mid(w.begin, w.end - w.begin);
        if (w.asSpelled) {
            // One string serves as the word read and as spelled.
            values[k] = shared->copy(spelled);
            if (spelledWords)
                spelledWords[k] = values[k];
        } else {
            values[k] = std::move(w.value);
            spelledWords[k] = spelled.toString();
        }
        begins[k] = b;
    }
    // Then the list itself is one for both.
    if (allAsSpelled)
        st.words = st.values;
}

} // namespace

ProjectStatements::ProjectStatements(const QString &text, const QStringList &variables,
                                     Contents contents)
    : text_(text)
{
    for (const QString &v : variables)
        if (!v.isEmpty())
            owned_.insert(v, {});
    // Only a statement of its own keeps its words, and only of a variable asked for.
    const auto keepsWords = [&](QStringView variable) {
        return contents == WithValues && owned_.contains(lookupKey(variable));
    };
    qsizetype depth = 0;
    LogicalLineReader reader(text);
    LineFacts facts;
    std::vector<Word> words; // of a value that takes away, kept for the next
    while (!reader.atEnd()) {
        const LogicalLine &line = reader.read();
        const QStringView s = line.content;
        const qsizetype depthBefore = depth;
        scanLine(s, depth, keepsWords, &facts);
        depth = facts.depth;

        // A statement of its own: [platform ':'] variable operator values,
        // outside every block, and closing none.
        const auto statementOf = depthBefore == 0 && !facts.depthChanged && !facts.condition &&
                                         !facts.mayChangeAny && facts.assignments.size() == 1
                                     ? owned_.find(lookupKey(facts.assignments.first().variable))
                                     : owned_.end();
        bool statement = false;
        if (statementOf != owned_.end()) {
            const qsizetype i = skipBlanks(s, 0);
            const QStringView first = nameAt(s, i);
            qsizetype k = skipBlanks(s, i + first.size());
            QStringView scope;
            QStringView variable = first;
            if (k < s.size() && s.at(k) == QLatin1Char(':') && isNamedScope(first)) {
                scope = first;
                const qsizetype v = skipBlanks(s, k + 1);
                variable = nameAt(s, v);
                k = skipBlanks(s, v + variable.size());
            }
            ProjectStatement::Operator op;
            qsizetype opLength = 0;
            if (variable == facts.assignments.first().variable &&
                operatorAt(s, k, &op, &opLength)) {
                statement = true;
                TextPositions positions(line);
                ProjectStatement st;
                st.scope = scope.toString();
                st.variable = statementOf.key();
                st.op = op;
                st.keyword = positions.at(i);
                st.valueFrom = positions.at(k + opLength - 1) + 1;
                st.begin = line.begin;
                st.end = line.end;
                st.line = line.number;
                st.comments.reserve(line.comments.size());
                for (const Span &comment : line.comments)
                    st.comments.append(text.mid(comment.begin, comment.end - comment.begin));
                st.lineEnd = text.mid(line.lineEnd.begin, line.lineEnd.end - line.lineEnd.begin);
                // Its value is the first one on the line, scanned already.
                Q_ASSERT(facts.firstValueFrom == k + opLength);
                st.balanced = facts.firstValue.balanced;
                st.literal = facts.firstValue.literal;
                if (contents == WithValues)
                    addWords(st, s, positions, facts.firstWords);
                statementOf->append(std::move(st));
            }
        }
        if (statement)
            continue;
        OtherStatement other;
        if (facts.mayChangeAny) {
            other.reason = QStringLiteral("may change any variable");
        } else {
            bool appendsOnly = true;
            bool removesOnly = true;
            for (const LineFacts::Assignment &a : qAsConst(facts.assignments)) {
                if (!owned_.contains(lookupKey(a.variable)))
                    continue;
                if (!other.variables.contains(a.variable))
                    other.variables.append(a.variable.toString());
                appendsOnly = appendsOnly && isAppend(a.op);
                removesOnly = removesOnly && a.op == ProjectStatement::Remove;
                if (a.op == ProjectStatement::Remove) {
                    const ValueScan value = ValueScanner(s, &words).scan(a.valueFrom);
                    other.removesLiteral = other.removesLiteral && value.literal;
                    for (const Word &w : qAsConst(words))
                        other.removed.append(wordValue(s, w));
                }
            }
            if (other.variables.isEmpty())
                continue;
            other.appendsOnly = appendsOnly;
            other.removesOnly = removesOnly;
            other.reason = depthBefore > 0 || facts.depthChanged
                               ? QStringLiteral("inside a block")
                               : QStringLiteral("under a condition");
        }
        other.begin = line.begin;
        other.end = line.end;
        other.line = line.number;
        others_.append(other);
    }
}

QList<ProjectStatement> ProjectStatements::owned(const QString &variable) const
{
    return owned_.value(variable);
}

bool ProjectStatements::values(const QString &variable, const QString &scope, QStringList *values,
                               bool *assigned, bool raw) const
{
    return this->values(QStringList{variable}, scope, values, assigned, raw);
}

bool ProjectStatements::values(const QStringList &variables, const QString &scope,
                               QStringList *values, bool *assigned, bool raw) const
{
    bool found = false;
    values->clear();
    QList<ProjectStatement> all;
    for (const QString &variable : variables)
        all += owned_.value(variable);
    if (variables.size() > 1)
        std::stable_sort(
            all.begin(), all.end(),
            [](const ProjectStatement &a, const ProjectStatement &b) { return a.begin < b.begin; });
    for (const ProjectStatement &st : qAsConst(all)) {
        if (st.scope != scope)
            continue;
        if (!found && assigned)
            *assigned = st.op == ProjectStatement::Assign;
        found = true;
        const QStringList &words = raw ? st.words : st.values;
        switch (st.op) {
        case ProjectStatement::Assign:
            *values = words;
            break;
        case ProjectStatement::Append:
            // Added to nothing, the statement's own list is shared, not copied.
            if (values->isEmpty())
                *values = words;
            else
                *values += words;
            break;
        case ProjectStatement::Unique:
            for (const QString &w : words)
                if (!values->contains(w))
                    values->append(w);
            break;
        case ProjectStatement::Remove:
            for (const QString &w : words)
                values->removeAll(w);
            break;
        case ProjectStatement::Replace:
            break;
        }
    }
    return found;
}

QString ProjectStatements::keptText(const QStringList &variables) const
{
    QList<TextEdit> cuts;
    for (const QString &v : variables) {
        const auto it = owned_.constFind(v);
        if (it == owned_.constEnd())
            continue;
        for (const ProjectStatement &st : *it) {
            TextEdit cut{st.begin, st.end, QString()};
            const QString lineEnd = st.lineEnd.endsWith(QLatin1Char('\n'))
                                        ? st.lineEnd
                                        : st.lineEnd + QLatin1Char('\n');
            for (const QString &comment : st.comments)
                cut.text += comment + lineEnd;
            cuts.append(cut);
        }
    }
    return editedText(text_, cuts);
}

QString ProjectStatements::lineEnd() const
{
    const qsizetype newline = text_.indexOf(QLatin1Char('\n'));
    if (newline > 0 && text_.at(newline - 1) == QLatin1Char('\r'))
        return QStringLiteral("\r\n");
    return QStringLiteral("\n");
}

namespace {

// The physical lines of a statement: where each starts, where its content
// (before a joiner or comment) ends, and whether a joiner ends it.
struct PhysicalLine
{
    qsizetype begin = 0;
    qsizetype contentEnd = 0; // before the joiner and the blanks before it
    qsizetype textEnd = 0;    // before the line end
    qsizetype next = 0;
    bool joined = false;
    bool commentOnly = false;
};

QList<PhysicalLine> physicalLines(const QString &text, const ProjectStatement &st)
{
    QList<PhysicalLine> lines;
    for (qsizetype p = st.begin; p < st.end;) {
        const Line l = readLine(text, p);
        PhysicalLine pl;
        pl.begin = l.begin;
        pl.textEnd = l.textEnd;
        pl.next = l.next;
        const qsizetype last = lastNonBlank(text, l.begin, l.contentEnd);
        pl.joined = last >= 0 && text.at(last) == QLatin1Char('\\');
        pl.commentOnly = last < 0 && l.contentEnd < l.textEnd;
        qsizetype end = pl.joined ? last : l.contentEnd;
        while (end > l.begin && isBlank(text.at(end - 1)))
            --end;
        pl.contentEnd = end;
        lines.append(pl);
        p = l.next;
    }
    return lines;
}

// The statement laid out as the writer lays lists out: the keyword, a tab,
// the operator and a blank, and one word per line after a tab. Checked in
// place: a list of 100,000 words is not spelled out again to compare.
bool writerLayout(const QString &text, const ProjectStatement &st, const QString &joinEnd)
{
    const qsizetype head =
        st.keyword + (st.scope.isEmpty() ? 0 : st.scope.size() + 1) + st.variable.size();
    if (st.keyword != st.begin || head >= text.size() || text.at(head) != QLatin1Char('\t') ||
        !st.comments.isEmpty() || st.words.isEmpty())
        return false;
    const QStringView all(text);
    const auto standsAt = [&](qsizetype at, QStringView piece) {
        return at >= 0 && at + piece.size() <= text.size() && all.mid(at, piece.size()) == piece;
    };
    if (st.wordBegin.first() != st.valueFrom + 1 || !standsAt(st.valueFrom, u" "))
        return false;
    const QString separator = QLatin1String(" \\") + joinEnd + QLatin1Char('\t');
    for (qsizetype i = 1; i < st.words.size(); ++i) {
        const qsizetype end = st.wordBegin.at(i - 1) + st.words.at(i - 1).size();
        if (st.wordBegin.at(i) != end + separator.size() || !standsAt(end, separator))
            return false;
    }
    const qsizetype last = st.wordBegin.last() + st.words.last().size();
    return last + st.lineEnd.size() == st.end && standsAt(last, st.lineEnd);
}

// The same edit as the writer layout's rewrite, as one span from the first
// cut to the last change: a removed word goes with the separator before it
// (after it when no kept word precedes it), added words follow the last one.
// At least one word must be kept.
TextEdit writerLayoutEdit(const QString &text, const ProjectStatement &st, const QList<bool> &keep,
                          const QStringList &added, const QString &joinEnd)
{
    const auto wordEnd = [&](qsizetype i) { return st.wordBegin.at(i) + st.words.at(i).size(); };
    const qsizetype n = st.words.size();
    const qsizetype at = wordEnd(n - 1);
    QList<std::pair<qsizetype, qsizetype>> cuts;
    bool keptBefore = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (keep.value(i, true))
            keptBefore = true;
        else if (keptBefore)
            cuts.append({wordEnd(i - 1), wordEnd(i)});
        else
            cuts.append({st.wordBegin.at(i), st.wordBegin.at(i + 1)});
    }
    const qsizetype begin = cuts.isEmpty() ? at : cuts.first().first;
    QString out;
    qsizetype from = begin;
    for (const auto &cut : qAsConst(cuts)) {
        out += QStringView(text).mid(from, cut.first - from);
        from = cut.second;
    }
    if (!added.isEmpty()) {
        out += QStringView(text).mid(from, at - from);
        from = at;
    }
    for (const QString &w : added)
        out += QLatin1String(" \\") + joinEnd + QLatin1Char('\t') + w;
    return {begin, from, out};
}

// Words added after the last one of a statement that keeps all of its
// words: only the new text, inserted after that word. On the operator's
// line they follow a blank; on a later line each goes on a line of its own,
// indented as that one.
TextEdit appendedAfterLast(const QString &text, const ProjectStatement &st,
                           const QStringList &added, const QString &joinEnd)
{
    const qsizetype last = st.wordBegin.last();
    const qsizetype at = last + st.words.last().size();
    qsizetype lineBegin = last;
    while (lineBegin > st.begin && text.at(lineBegin - 1) != QLatin1Char('\n'))
        --lineBegin;
    const bool operatorLine = st.valueFrom > lineBegin;
    QString indent;
    for (qsizetype p = lineBegin; p < last && isBlank(text.at(p)); ++p)
        indent += text.at(p);
    QString insertion;
    for (const QString &w : added) {
        if (operatorLine)
            insertion += QLatin1Char(' ') + w;
        else
            insertion += QLatin1String(" \\") + joinEnd + indent + w;
    }
    return {at, at, insertion};
}

QString commentLines(const ProjectStatement &st)
{
    QString kept;
    const QString lineEnd =
        st.lineEnd.endsWith(QLatin1Char('\n')) ? st.lineEnd : st.lineEnd + QLatin1Char('\n');
    for (const QString &comment : st.comments)
        kept += comment + lineEnd;
    return kept;
}

} // namespace

TextEdit ProjectStatements::rewritten(const ProjectStatement &st, const QList<bool> &keep,
                                      const QStringList &added) const
{
    // The line end of new continuation lines: the statement's own, or the
    // file's when it ends the text without a whole one.
    const QString joinEnd = st.lineEnd.endsWith(QLatin1Char('\n')) ? st.lineEnd : lineEnd();
    const QString &text = text_;
    qsizetype keptCount = 0;
    for (qsizetype i = 0; i < st.words.size(); ++i)
        if (keep.value(i, true))
            ++keptCount;
    if (keptCount == st.words.size() && added.isEmpty())
        return {st.begin, st.end, text.mid(st.begin, st.end - st.begin)};
    if (keptCount == 0 && added.isEmpty())
        return {st.begin, st.end, commentLines(st)};
    // A long list changed by a few words: the edit holds only what changes.
    if (keptCount > 0 && writerLayout(text, st, joinEnd))
        return writerLayoutEdit(text, st, keep, added, joinEnd);
    if (keptCount > 0 && keptCount == st.words.size())
        return appendedAfterLast(text, st, added, joinEnd);

    QStringList kept;
    kept.reserve(keptCount);
    for (qsizetype i = 0; i < st.words.size(); ++i)
        if (keep.value(i, true))
            kept.append(st.words.at(i));
    if (writerLayout(text, st, joinEnd)) {
        QString out = text.mid(st.begin, st.valueFrom - st.begin) + QLatin1Char(' ');
        const QStringList all = kept + added;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (i > 0)
                out += QLatin1String(" \\") + joinEnd + QLatin1Char('\t');
            out += all.at(i);
        }
        return {st.begin, st.end, out + st.lineEnd};
    }

    // Line by line: removed words go with the blanks before them, and a
    // continuation line left without words goes whole.
    const QList<PhysicalLine> lines = physicalLines(text, st);
    struct Part
    {
        QString text;
        qsizetype keptEnd = -1; // past its last kept word, or -1
        qsizetype tail = 0;     // where the text after its content begins
        bool joined = false;
        QString indent;
        bool droppedAfter = false; // a continuation line after it went
        qsizetype begin = 0;       // where its line begins in the text
        qsizetype next = 0;        // past its line end
    };
    QList<Part> parts;
    qsizetype word = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const PhysicalLine &pl = lines.at(n);
        Part part;
        part.joined = pl.joined;
        part.begin = pl.begin;
        part.next = pl.next;
        qsizetype from = pl.begin;
        qsizetype wordsHere = 0;
        while (word < st.words.size() && st.wordBegin.at(word) < pl.next) {
            const qsizetype b = st.wordBegin.at(word);
            const qsizetype e = b + st.words.at(word).size();
            ++wordsHere;
            if (keep.value(word, true)) {
                part.text += QStringView(text).mid(from, e - from);
                part.keptEnd = part.text.size();
            } else {
                qsizetype cut = b;
                while (cut > from && isBlank(text.at(cut - 1)))
                    --cut;
                part.text += QStringView(text).mid(from, cut - from);
            }
            from = e;
            ++word;
        }
        const bool hasComment =
            pl.textEnd > pl.contentEnd && QStringView(text)
                                              .mid(pl.contentEnd, pl.textEnd - pl.contentEnd)
                                              .contains(QLatin1Char('#'));
        // Only a line after the operator's own may go.
        if (pl.begin >= st.valueFrom && wordsHere > 0 && part.keptEnd < 0 && !hasComment) {
            for (Part &before : parts)
                before.droppedAfter = true;
            continue; // a continuation line left empty
        }
        if (from < pl.contentEnd) {
            part.text += QStringView(text).mid(from, pl.contentEnd - from);
            from = pl.contentEnd;
        }
        part.tail = part.text.size();
        part.text += QStringView(text).mid(from, pl.next - from);
        for (qsizetype p = pl.begin; p < pl.textEnd && isBlank(text.at(p)); ++p)
            part.indent += text.at(p);
        parts.append(part);
    }
    // The last part with words, else the one with the operator: what
    // follows it must not be joined to it.
    qsizetype last = -1;
    for (qsizetype n = 0; n < parts.size(); ++n)
        if (parts.at(n).keptEnd >= 0)
            last = n;
    qsizetype opPart = 0;
    for (qsizetype n = 0; n < parts.size(); ++n)
        if (st.valueFrom > parts.at(n).begin && st.valueFrom <= parts.at(n).next)
            opPart = n;
    if (last < 0)
        last = opPart;
    Part &tail = parts[last];
    if (tail.joined && tail.droppedAfter) {
        const qsizetype slash = tail.text.indexOf(QLatin1Char('\\'), tail.tail);
        if (slash >= 0)
            tail.text.remove(tail.tail, slash + 1 - tail.tail);
        tail.joined = false;
    }
    if (!added.isEmpty()) {
        QString insertion;
        for (const QString &w : added) {
            if (last != opPart)
                insertion += QLatin1String(" \\") + joinEnd + tail.indent + w;
            else
                insertion += QLatin1Char(' ') + w;
        }
        if (tail.keptEnd >= 0) {
            tail.text.insert(tail.keptEnd, insertion);
        } else {
            // Right after the operator, in place of the blanks there.
            const qsizetype opEnd = st.valueFrom - tail.begin;
            qsizetype at = opEnd;
            while (at < tail.tail && isBlank(tail.text.at(at)))
                ++at;
            tail.text.replace(opEnd, at - opEnd, insertion);
        }
    }
    QString result;
    for (const Part &part : qAsConst(parts))
        result += part.text;
    return {st.begin, st.end, result};
}

TextEdit ProjectStatements::withValue(const ProjectStatement &st, const QString &value,
                                      bool assign) const
{
    const QString &text = text_;
    const QList<PhysicalLine> lines = physicalLines(text, st);
    if (assign && st.op != ProjectStatement::Assign) {
        // The operator's first character goes, its '=' stays.
        QString out = text.mid(st.begin, st.valueFrom - 2 - st.begin) + QLatin1String("= ") + value;
        for (const QString &comment : st.comments)
            out += QLatin1Char(' ') + comment;
        return {st.begin, st.end, out + st.lineEnd};
    }
    if (lines.size() == 1) {
        const qsizetype b = st.words.isEmpty() ? st.valueFrom : st.wordBegin.first();
        const qsizetype e = st.words.isEmpty() ? lines.first().contentEnd
                                               : st.wordBegin.last() + st.words.last().size();
        QString replacement = value;
        if (st.words.isEmpty()) {
            qsizetype at = st.valueFrom;
            while (at < text.size() && isBlank(text.at(at)))
                ++at;
            return {st.valueFrom, std::max(at, e), QLatin1Char(' ') + value};
        }
        return {b, e, replacement};
    }
    QString out = text.mid(st.begin, st.valueFrom - st.begin) + QLatin1Char(' ') + value;
    for (const QString &comment : st.comments)
        out += QLatin1Char(' ') + comment;
    return {st.begin, st.end, out + st.lineEnd};
}

QString unquotedWord(QStringView word)
{
    std::vector<Word> words;
    ValueScanner(word, &words).scan(0);
    QString out;
    for (const Word &w : qAsConst(words)) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += wordValue(word, w);
    }
    return out;
}

bool spelledWord(const QString &name, QString *spelled)
{
    if (name.isEmpty())
        return false;
    // Most names need neither escapes nor quotes, and are then shared as they are.
    bool plain = true;
    for (const QChar c : name) {
        if (c == QLatin1Char('#') || c == QLatin1Char('$') || c.unicode() < 0x20)
            return false;
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
            c == QLatin1Char(' ') || c == QLatin1Char('{') || c == QLatin1Char('}') ||
            c == QLatin1Char('(') || c == QLatin1Char(')'))
            plain = false;
    }
    if (plain) {
        *spelled = name;
        return true;
    }
    bool quote = false;
    QString out;
    out.reserve(name.size() + 8);
    for (const QChar c : name) {
        if (c == QLatin1Char('#') || c == QLatin1Char('$') || c.unicode() < 0x20)
            return false;
        // A backslash last on a line would join the next one to it, so
        // names holding one are quoted.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\''))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('\\'))
            quote = true;
        else if (c == QLatin1Char(' ') || c == QLatin1Char('{') || c == QLatin1Char('}') ||
                 c == QLatin1Char('(') || c == QLatin1Char(')'))
            quote = true;
        out += c;
    }
    *spelled = quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
    return true;
}

bool holdsAsWritten(const QString &value)
{
    for (const QChar c : value)
        if (c == QLatin1Char('#') || c.unicode() < 0x20)
            return false;
    if (value.endsWith(QLatin1Char('\\')))
        return false;
    const ValueScan scan = ValueScanner(value, nullptr).scan(0);
    return scan.balanced && scan.closedAt < 0;
}

QStringList parse_multiline_part(const QString &contents, const QString &key, int *start)
{
    if (start)
        *start = -1;
    QString scope, variable;
    splitStatementKey(key, &scope, &variable);
    if (variable.isEmpty())
        return QStringList();
    const ProjectStatements index(contents, {variable});
    QStringList values;
    index.values(variable, scope, &values);
    if (start)
        for (const ProjectStatement &st : index.owned(variable))
            if (st.scope == scope) {
                *start = int(st.keyword);
                break;
            }
    return values;
}

QList<QStringList> parse_multiline_parts(const QString &contents, const QStringList &keys)
{
    QStringList variables;
    for (const QString &key : keys) {
        QString scope, variable;
        splitStatementKey(key, &scope, &variable);
        variables.append(variable);
    }
    const ProjectStatements index(contents, variables);
    QList<QStringList> values;
    values.reserve(keys.size());
    for (qsizetype k = 0; k < keys.size(); ++k) {
        QString scope, variable;
        splitStatementKey(keys.at(k), &scope, &variable);
        QStringList list;
        index.values(variable, scope, &list);
        values.append(list);
    }
    return values;
}
