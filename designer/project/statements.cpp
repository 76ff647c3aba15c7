// Scanning of project-file statements. The project never builds a syntax
// tree of its file: it keeps the whole text in one string, and one pass over
// it finds every statement the way the build tool reads it (lines, joiners,
// comments, braces, scopes, operators, quotes). Each line is looked at once,
// each character of it a bounded number of times, whatever it holds.
#include "statements.h"

#include "project_p.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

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

// A logical line: a line and the lines its trailing backslashes join to it.
// Lines holding only a comment inside it are passed over, as the build tool
// does; an empty or blank line ends it.
struct LogicalLine
{
    // The content of its lines, joiners replaced by blanks: a view into the
    // text for a single line, else into joined.
    QStringView content;
    QString joined;
    QList<Segment> segments; // for joined lines only
    qsizetype begin = 0;
    qsizetype end = 0;
    QStringList comments;
    QString lineEnd;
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

LogicalLine readLogicalLine(const QString &text, qsizetype pos)
{
    LogicalLine logical;
    logical.begin = pos;
    QStringList pending; // comment lines not yet followed by a joined line
    Line line = readLine(text, pos);
    bool joining = false;
    for (;;) {
        const qsizetype last = lastNonBlank(text, line.begin, line.contentEnd);
        const bool continued = last >= 0 && text.at(last) == QLatin1Char('\\');
        const qsizetype contentEnd = continued ? last : line.contentEnd;
        const QStringView content = QStringView(text).mid(line.begin, contentEnd - line.begin);
        // Most lines are not continued: they are read in place, not copied.
        if (!joining && !continued) {
            logical.content = content;
        } else {
            if (joining)
                logical.joined += QLatin1Char(' ');
            logical.segments.append({logical.joined.size(), line.begin, content.size()});
            logical.joined += content;
            joining = true;
        }
        if (!pending.isEmpty()) {
            logical.comments += pending;
            pending.clear();
        }
        if (line.contentEnd < line.textEnd)
            logical.comments.append(text.mid(line.contentEnd, line.textEnd - line.contentEnd));
        logical.end = line.next;
        // Copied once the logical line is complete, not for each line.
        const auto finished = [&] {
            logical.lineEnd = text.mid(line.textEnd, line.next - line.textEnd);
            if (joining)
                logical.content = logical.joined;
            return logical;
        };
        if (!continued)
            return finished();
        // The next line that is not only a comment.
        qsizetype p = line.next;
        for (;;) {
            if (p >= text.size())
                return finished();
            const Line candidate = readLine(text, p);
            if (onlyBlanks(text, candidate.begin, candidate.textEnd))
                return finished();
            if (onlyBlanks(text, candidate.begin, candidate.contentEnd)) {
                pending.append(
                    text.mid(candidate.contentEnd, candidate.textEnd - candidate.contentEnd));
                p = candidate.next;
                continue;
            }
            line = candidate;
            break;
        }
    }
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
    QString value; // as read
};

// The words of a value from offset from up to the end of the content or a
// '}' that closes the block the line is in (*closedAt, else -1).
struct ValueScan
{
    QList<Word> words;
    bool balanced = true;
    bool literal = true;
    qsizetype closedAt = -1;
};

ValueScan scanValue(QStringView s, qsizetype from, bool keepWords)
{
    ValueScan scan;
    QChar quote;    // the open quote, or null
    int calls = 0;  // open parentheses of "$$f(" calls
    int braces = 0; // open braces of "${", "$${" and the like
    qsizetype begin = -1;
    int bracesAtBegin = 0;
    QString value;
    // The characters of a word are taken a run at a time: most words are
    // one run, which then becomes the word's value in a single copy.
    qsizetype runBegin = -1;
    qsizetype runEnd = -1;
    const auto flush = [&] {
        if (runBegin < 0)
            return;
        const QStringView run = s.mid(runBegin, runEnd - runBegin);
        if (value.isEmpty())
            value = run.toString();
        else
            value.append(run);
        runBegin = runEnd = -1;
    };
    const auto take = [&](qsizetype at, qsizetype length) {
        if (!keepWords)
            return;
        if (runBegin < 0 || runEnd != at) {
            flush();
            runBegin = at;
        }
        runEnd = at + length;
    };
    const auto endWord = [&](qsizetype end) {
        if (begin < 0)
            return;
        // A word whose braces close in another one cannot go alone.
        if (braces != bracesAtBegin)
            scan.balanced = false;
        if (keepWords) {
            flush();
            scan.words.append({begin, end, std::exchange(value, QString())});
        }
        begin = -1;
    };
    const qsizetype size = s.size();
    for (qsizetype i = from; i < size; ++i) {
        const QChar c = s.at(i);
        if (quote.isNull() && calls == 0 && isBlank(c)) {
            endWord(i);
            continue;
        }
        if (quote.isNull() && calls == 0 && braces == 0 && c == QLatin1Char('}')) {
            endWord(i);
            scan.closedAt = i;
            break;
        }
        if (begin < 0) {
            begin = i;
            bracesAtBegin = braces;
        }
        if (c == QLatin1Char('\\') && i + 1 < size && isEscapable(s.at(i + 1))) {
            take(i + 1, 1);
            ++i;
            continue;
        }
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                take(i, 1);
            if (c == QLatin1Char('$') && i + 1 < size && s.at(i + 1) == QLatin1Char('$'))
                scan.literal = false;
            continue;
        }
        if (calls == 0 && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('$') && i + 1 < size && s.at(i + 1) == QLatin1Char('$')) {
            scan.literal = false;
            take(i, 2);
            ++i;
            // A call's arguments are one word with the call, blanks and all.
            qsizetype j = i + 1;
            while (j < size && isNameChar(s.at(j)))
                ++j;
            if (j < size && s.at(j) == QLatin1Char('(')) {
                take(i + 1, j - i);
                ++calls;
                i = j;
            }
            continue;
        }
        take(i, 1);
        if (calls > 0) {
            if (c == QLatin1Char('('))
                ++calls;
            else if (c == QLatin1Char(')'))
                --calls;
            continue;
        }
        if (c == QLatin1Char('{'))
            ++braces;
        else if (c == QLatin1Char('}'))
            --braces;
    }
    if (scan.closedAt < 0)
        endWord(size);
    scan.balanced = scan.balanced && quote.isNull() && calls == 0 && braces == 0;
    return scan;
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
        QString variable;
        ProjectStatement::Operator op;
        qsizetype valueFrom;
    };
    QList<Assignment> assignments;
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

// One pass over a logical line: its conditions, blocks and assignments.
LineFacts scanLine(QStringView s, qsizetype depth)
{
    LineFacts facts;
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
                    facts.mayChangeAny = true;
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
                facts.assignments.append({lastWord.toString(), op, valueFrom});
                if (conditionWord)
                    facts.condition = true;
            }
            const ValueScan value = scanValue(s, valueFrom, false);
            if (value.closedAt < 0)
                break;
            --depth;
            facts.depthChanged = true;
            i = value.closedAt + 1;
            lastWord = QStringView();
            conditionWord = false;
            continue;
        }
        switch (c.unicode()) {
        case '{':
            ++depth;
            facts.depthChanged = true;
            if (conditionWord || (!lastWord.isEmpty() && !isNamedScope(lastWord) &&
                                  lastWord != QLatin1String("else")))
                facts.condition = true;
            lastWord = QStringView();
            conditionWord = false;
            break;
        case '}':
            --depth;
            facts.depthChanged = true;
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
    facts.depth = depth;
    return facts;
}

int lineNumberAt(const QString &text, qsizetype pos, qsizetype *countedTo, int *counted)
{
    const QChar *chars = text.constData();
    for (qsizetype i = *countedTo; i < pos; ++i)
        if (chars[i] == QLatin1Char('\n'))
            ++*counted;
    *countedTo = pos;
    return *counted + 1;
}

bool isAppend(ProjectStatement::Operator op)
{
    return op == ProjectStatement::Append || op == ProjectStatement::Unique;
}

} // namespace

ProjectStatements::ProjectStatements(const QString &text, const QStringList &variables,
                                     Contents contents)
    : text_(text)
{
    QSet<QString> wanted;
    for (const QString &v : variables) {
        if (v.isEmpty())
            continue;
        wanted.insert(v);
        owned_.insert(v, {});
    }
    qsizetype depth = 0;
    qsizetype pos = 0;
    qsizetype countedTo = 0;
    int counted = 0;
    while (pos < text.size()) {
        const LogicalLine line = readLogicalLine(text, pos);
        pos = line.end;
        const QStringView s = line.content;
        const qsizetype depthBefore = depth;
        const LineFacts facts = scanLine(s, depth);
        depth = facts.depth;

        // A statement of its own: [platform ':'] variable operator values,
        // outside every block, and closing none.
        bool statement = false;
        if (depthBefore == 0 && !facts.depthChanged && !facts.condition && !facts.mayChangeAny &&
            facts.assignments.size() == 1 && wanted.contains(facts.assignments.first().variable)) {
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
                st.variable = variable.toString();
                st.op = op;
                st.keyword = positions.at(i);
                st.valueFrom = positions.at(k + opLength - 1) + 1;
                st.begin = line.begin;
                st.end = line.end;
                st.line = lineNumberAt(text, line.begin, &countedTo, &counted);
                st.comments = line.comments;
                st.lineEnd = line.lineEnd;
                const ValueScan value = scanValue(s, k + opLength, contents == WithValues);
                st.balanced = value.balanced;
                st.literal = value.literal;
                st.values.reserve(value.words.size());
                st.words.reserve(value.words.size());
                st.wordBegin.reserve(value.words.size());
                for (const Word &w : value.words) {
                    const qsizetype b = positions.at(w.begin);
                    const qsizetype e = positions.at(w.end - 1);
                    // A word that a joiner splits cannot be edited where it stands.
                    if (b < 0 || e < 0 || e - b != w.end - 1 - w.begin)
                        st.balanced = false;
                    st.values.append(w.value);
                    // A word without quotes or escapes is its value: share it.
                    const QStringView word = s.mid(w.begin, w.end - w.begin);
                    st.words.append(word == w.value ? w.value : word.toString());
                    st.wordBegin.append(b);
                }
                QList<ProjectStatement> &statements = owned_[st.variable];
                statements.append(std::move(st));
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
            for (const LineFacts::Assignment &a : facts.assignments) {
                if (!wanted.contains(a.variable))
                    continue;
                if (!other.variables.contains(a.variable))
                    other.variables.append(a.variable);
                appendsOnly = appendsOnly && isAppend(a.op);
                removesOnly = removesOnly && a.op == ProjectStatement::Remove;
                if (a.op == ProjectStatement::Remove) {
                    const ValueScan value = scanValue(s, a.valueFrom, true);
                    other.removesLiteral = other.removesLiteral && value.literal;
                    for (const Word &w : value.words)
                        other.removed.append(w.value);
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
        other.line = lineNumberAt(text, line.begin, &countedTo, &counted);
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
// the operator and a blank, and one word per line after a tab.
bool writerLayout(const QString &text, const ProjectStatement &st, const QString &joinEnd)
{
    const qsizetype head =
        st.keyword + (st.scope.isEmpty() ? 0 : st.scope.size() + 1) + st.variable.size();
    if (st.keyword != st.begin || head >= text.size() || text.at(head) != QLatin1Char('\t') ||
        !st.comments.isEmpty() || st.words.isEmpty())
        return false;
    QString expected = text.mid(st.begin, st.valueFrom - st.begin) + QLatin1Char(' ');
    for (qsizetype i = 0; i < st.words.size(); ++i) {
        if (i > 0)
            expected += QLatin1String(" \\") + joinEnd + QLatin1Char('\t');
        expected += st.words.at(i);
    }
    expected += st.lineEnd;
    return QStringView(text).mid(st.begin, st.end - st.begin) == expected;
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
    QStringList kept;
    for (qsizetype i = 0; i < st.words.size(); ++i)
        if (keep.value(i, true))
            kept.append(st.words.at(i));
    if (kept.size() == st.words.size() && added.isEmpty())
        return {st.begin, st.end, text.mid(st.begin, st.end - st.begin)};
    if (kept.isEmpty() && added.isEmpty())
        return {st.begin, st.end, commentLines(st)};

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

QString editedText(const QString &text, QList<TextEdit> edits)
{
    // An insertion goes before a change that starts where it stands.
    const auto byPosition = [](const TextEdit &a, const TextEdit &b) {
        return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
    };
    if (!std::is_sorted(edits.cbegin(), edits.cend(), byPosition))
        std::stable_sort(edits.begin(), edits.end(), byPosition);
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (const TextEdit &e : qAsConst(edits)) {
        if (e.begin < from)
            continue; // the same edit asked for twice
        out += QStringView(text).mid(from, e.begin - from);
        out += e.text;
        from = std::max(e.begin, e.end);
    }
    out += QStringView(text).mid(from);
    return out;
}

QString unquotedWord(QStringView word)
{
    const ValueScan scan = scanValue(word, 0, true);
    QString out;
    for (const Word &w : scan.words) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += w.value;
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
    const ValueScan scan = scanValue(value, 0, false);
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
