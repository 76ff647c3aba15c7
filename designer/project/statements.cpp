// Scanning of project-file statements. The project never builds a syntax
// tree of its file: it keeps the whole text in one string, and one pass over
// it finds every statement the way the build tool reads it (lines, joiners,
// comments, braces, scopes, operators) and keeps those of the asked-for
// variables. Cutting them out is one more pass that copies the rest.
#include "statements.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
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

// A logical line: a line and the lines its trailing backslashes join to it.
// Lines holding only a comment inside it are passed over, as the build tool
// does; an empty or blank line ends it.
struct LogicalLine
{
    // The content of its lines, joiners replaced by blanks: a view into the
    // text for a single line, else into joined.
    QStringView content;
    QString joined;
    qsizetype begin = 0;
    qsizetype end = 0;
    QStringList comments;
    QString lineEnd;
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
    while (j < s.size() && isNameChar(s.at(j)))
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

bool isPlatformScope(QStringView word)
{
    return word == QLatin1String("win32") || word == QLatin1String("unix") ||
           word == QLatin1String("mac");
}

// The words of an assignment's value, split at blanks outside quotes and
// parentheses. *balanced tells whether the values can be written back on
// one line: every quote and parenthesis closes (one that does not would take
// in the values written after it) and no value ends in a backslash or '\r'.
qsizetype splitValues(QStringView s, qsizetype from, bool *balanced, QStringList *values)
{
    qsizetype count = 0;
    bool unsafeEnd = false;
    qsizetype begin = -1;
    bool quoted = false;
    int parens = 0;
    const auto endWord = [&](qsizetype end) {
        ++count;
        // Written last on a line, a value ending in a backslash would join
        // the next line to it, and one ending in '\r' would lose it to the
        // line end.
        const QChar last = s.at(end - 1);
        if (last == QLatin1Char('\\') || last == QLatin1Char('\r'))
            unsafeEnd = true;
        if (values)
            values->append(s.mid(begin, end - begin).toString());
    };
    const char16_t *const chars = s.utf16();
    const qsizetype size = s.size();
    for (qsizetype i = from; i < size; ++i) {
        const char16_t c = chars[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'(')
            ++parens;
        else if (c == u')' && parens > 0)
            --parens;
        if ((c == u' ' || c == u'\t') && parens == 0) {
            if (begin >= 0)
                endWord(i);
            begin = -1;
        } else if (begin < 0) {
            begin = i;
        }
        // Inside a word outside quotes and parentheses only these change
        // anything: the rest of the word is passed over at once.
        if (begin >= 0 && !quoted && parens == 0) {
            while (i + 1 < size) {
                const char16_t next = chars[i + 1];
                if (next == u' ' || next == u'\t' || next == u'"' || next == u'(')
                    break;
                ++i;
            }
        }
    }
    if (begin >= 0)
        endWord(s.size());
    *balanced = !quoted && parens == 0 && !unsafeEnd;
    return count;
}

// What a line says about braces and names: the depth after it, and whether
// it tests a condition other than a platform scope (which may depend on
// CONFIG). onWord(word, reference) sees every name: a reference is a name in
// a condition, or in a value after "$$" or inside parentheses. onAssign sees
// the variable of each assignment. Inside quotes, parentheses and "$${...}"
// braces are text; after an assignment operator an opening brace is text and
// a closing one ends the block.
struct LineScan
{
    qsizetype depth = 0;
    bool depthChanged = false;
    bool configCondition = false;
    // It includes another file, which may set any variable.
    bool includes = false;
};

// The characters that mean something in a value outside quotes and
// parentheses.
bool changesValueState(char16_t c)
{
    // One lookup per character: the rest of a value is passed over at once.
    static constexpr auto special = [] {
        std::array<bool, 128> table{};
        table['"'] = table['$'] = table['('] = table['}'] = true;
        return table;
    }();
    return c < special.size() && special[c];
}

template <class OnWord, class OnAssign>
LineScan scanLine(QStringView s, qsizetype depth, qsizetype valueFrom, OnWord onWord,
                  OnAssign onAssign)
{
    LineScan scan;
    bool value = false;
    bool quoted = false;
    int parens = 0;
    QStringView lastWord;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (i >= valueFrom && valueFrom >= 0 && !value && i == valueFrom)
            value = true;
        const bool dollars =
            i >= 2 && s.at(i - 1) == QLatin1Char('$') && s.at(i - 2) == QLatin1Char('$');
        // Outside quotes and parentheses a value's words are no references
        // unless "$$" precedes them, and only the characters below change
        // the state: the rest of a long list is passed over at once.
        if (value && !quoted && parens == 0 && !dollars) {
            const char16_t *const chars = s.utf16();
            const qsizetype size = s.size();
            while (i < size && !changesValueState(chars[i]))
                ++i;
            if (i == size)
                break;
        }
        const QChar c = s.at(i);
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (isNameChar(c)) {
            const QStringView word = nameAt(s, i);
            onWord(word, !value || dollars || parens > 0);
            if (!value && parens == 0) {
                lastWord = word;
                const qsizetype after = skipBlanks(s, i + word.size());
                const bool condition = after < s.size() && (s.at(after) == QLatin1Char(':') ||
                                                            s.at(after) == QLatin1Char('{') ||
                                                            s.at(after) == QLatin1Char('|'));
                const bool negated = i > 0 && s.at(i - 1) == QLatin1Char('!');
                if ((condition || negated) && !isPlatformScope(word) &&
                    word != QLatin1String("else"))
                    scan.configCondition = true;
                if (after < s.size() && s.at(after) == QLatin1Char('(') &&
                    (word == QLatin1String("include") || word == QLatin1String("load")))
                    scan.includes = true;
            }
            i += word.size() - 1;
            continue;
        }
        switch (c.unicode()) {
        case '"':
            quoted = true;
            break;
        case '$':
            if (i + 2 < s.size() && s.at(i + 1) == QLatin1Char('$') &&
                s.at(i + 2) == QLatin1Char('{')) {
                const qsizetype close = s.indexOf(QLatin1Char('}'), i + 3);
                if (close > 0) {
                    for (qsizetype w = i + 3; w < close; ++w)
                        if (isNameChar(s.at(w))) {
                            const QStringView word = nameAt(s, w);
                            onWord(word, true);
                            w += word.size() - 1;
                        }
                    i = close;
                }
            }
            break;
        case '(':
            ++parens;
            break;
        case ')':
            if (parens > 0)
                --parens;
            break;
        case '{':
            if (parens == 0 && !value) {
                ++depth;
                scan.depthChanged = true;
            }
            break;
        case '}':
            if (parens == 0) {
                --depth;
                scan.depthChanged = true;
                value = false;
                lastWord = QStringView();
            }
            break;
        case '=':
            if (parens == 0 && !value) {
                value = true;
                if (!lastWord.isEmpty())
                    onAssign(lastWord);
            }
            break;
        default:
            break;
        }
    }
    scan.depth = depth;
    return scan;
}

// The group a variable's ownership is decided in.
QString groupOf(const QString &variable)
{
    if (variable == QLatin1String("INTERFACES"))
        return QStringLiteral("FORMS");
    return variable;
}

int scopeRank(const QString &scope)
{
    if (scope.isEmpty())
        return 0;
    if (scope == QLatin1String("win32"))
        return 1;
    if (scope == QLatin1String("unix"))
        return 2;
    return 3;
}

// What one variable has owned so far.
struct Ownership
{
    int maxRank = -1;
    bool seen[4] = {false, false, false, false};
};

} // namespace

ProjectStatements::ProjectStatements(const QString &text, const QStringList &variables,
                                     const QStringList &singleValued,
                                     const QStringList &scopedAppendOnly, Contents contents)
    : text_(text)
{
    QHash<QString, Ownership> ownership; // by variable
    QSet<QString> stopped;               // groups that own nothing more
    QSet<QString> groups;
    // The variables of a group are all followed, whichever were asked for:
    // what one owns depends on the others.
    QStringList followed = variables;
    if (variables.contains(QStringLiteral("FORMS")) ||
        variables.contains(QStringLiteral("INTERFACES")))
        followed += {QStringLiteral("FORMS"), QStringLiteral("INTERFACES")};
    for (const QString &v : qAsConst(followed)) {
        if (v.isEmpty())
            continue;
        owned_.insert(v, {});
        ownership.insert(v, Ownership());
        groups.insert(groupOf(v));
    }
    const QSet<QString> single(singleValued.cbegin(), singleValued.cend());
    const QSet<QString> appendOnly(scopedAppendOnly.cbegin(), scopedAppendOnly.cend());
    const bool watchConfig = groups.contains(QStringLiteral("CONFIG"));
    QSet<QString> assigned; // every variable some line assigned so far

    qsizetype depth = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const LogicalLine line = readLogicalLine(text, pos);
        pos = line.end;
        const QStringView s = line.content;

        // A candidate statement: [scope ':'] variable operator values.
        ProjectStatement st;
        qsizetype valueFrom = -1;
        if (depth == 0) {
            const qsizetype i = skipBlanks(s, 0);
            QStringView first = nameAt(s, i);
            qsizetype k = skipBlanks(s, i + first.size());
            QStringView variable = first;
            QStringView scope;
            if (!first.isEmpty() && k < s.size() && s.at(k) == QLatin1Char(':') &&
                isPlatformScope(first)) {
                scope = first;
                const qsizetype v = skipBlanks(s, k + 1);
                variable = nameAt(s, v);
                k = skipBlanks(s, v + variable.size());
            }
            qsizetype opLength = 0;
            if (!variable.isEmpty() && operatorAt(s, k, &st.op, &opLength)) {
                st.scope = scope.toString();
                st.variable = variable.toString();
                st.keyword = line.begin + i;
                valueFrom = k + opLength;
            }
        }

        QSet<QString> touched;
        // Whether the values read a variable that an earlier line assigned:
        // moved to the top, they would read it before that line.
        bool readsAssigned = false;
        QStringList assignedHere;
        const LineScan scan = scanLine(
            s, depth, valueFrom,
            [&](QStringView word, bool reference) {
                if (!reference)
                    return;
                const QString name = word.toString();
                if (ownership.contains(name) || groups.contains(name))
                    touched.insert(groupOf(name));
                if (valueFrom >= 0 && word.data() >= s.data() + valueFrom &&
                    (assigned.contains(name) || groupOf(name) == groupOf(st.variable)))
                    readsAssigned = true;
            },
            [&](QStringView word) { assignedHere.append(word.toString()); });
        depth = scan.depth;
        for (const QString &name : qAsConst(assignedHere))
            assigned.insert(name);

        bool own = false;
        if (valueFrom >= 0 && !scan.depthChanged) {
            auto it = ownership.find(st.variable);
            const QString group = groupOf(st.variable);
            if (it != ownership.end() && !stopped.contains(group)) {
                Ownership &o = *it;
                const int rank = scopeRank(st.scope);
                const bool representable =
                    (st.op == ProjectStatement::Assign || st.op == ProjectStatement::Append) &&
                    // File lists are written unscoped after their scoped
                    // statements: only their order differs then.
                    (rank >= o.maxRank ||
                     (appendOnly.contains(st.variable) && st.op == ProjectStatement::Append)) &&
                    !(o.seen[rank] && st.op == ProjectStatement::Assign) &&
                    (!single.contains(st.variable) ||
                     (rank == 0 && st.op == ProjectStatement::Assign)) &&
                    !(rank > 0 && st.op == ProjectStatement::Assign &&
                      appendOnly.contains(st.variable));
                touched.remove(group);
                bool balanced = false;
                const qsizetype count = splitValues(s, valueFrom, &balanced,
                                                    contents == WithValues ? &st.values : nullptr);
                // An empty list is never written back, so owning one would
                // bring the next statement of its scope to the top on the
                // next save; single-valued keywords are always written.
                const bool writable = balanced && (count > 0 || single.contains(st.variable));
                if (representable && writable && !readsAssigned) {
                    own = true;
                    o.maxRank = std::max(o.maxRank, rank);
                    o.seen[rank] = true;
                    st.begin = line.begin;
                    st.end = line.end;
                    st.comments = line.comments;
                    st.lineEnd = line.lineEnd;
                    owned_[st.variable].append(st);
                } else {
                    touched.insert(group);
                }
            }
        }
        if (!own) {
            for (const QString &g : qAsConst(touched))
                stopped.insert(g);
            if (watchConfig && scan.configCondition)
                stopped.insert(QStringLiteral("CONFIG"));
            if (scan.includes)
                stopped = groups;
        }
    }
}

QList<ProjectStatement> ProjectStatements::owned(const QString &variable) const
{
    return owned_.value(variable);
}

bool ProjectStatements::values(const QString &variable, const QString &scope, QStringList *values,
                               bool *assigned) const
{
    bool found = false;
    values->clear();
    const auto it = owned_.constFind(variable);
    if (it == owned_.constEnd())
        return false;
    for (const ProjectStatement &st : *it) {
        if (st.scope != scope)
            continue;
        if (!found && assigned)
            *assigned = st.op == ProjectStatement::Assign;
        // The first list is shared, not copied name by name.
        if (!found)
            *values = st.values;
        else
            *values += st.values;
        found = true;
    }
    return found;
}

QString ProjectStatements::keptText(const QStringList &variables) const
{
    QList<const ProjectStatement *> cuts;
    for (const QString &v : variables) {
        const auto it = owned_.constFind(v);
        if (it == owned_.constEnd())
            continue;
        for (const ProjectStatement &st : *it)
            cuts.append(&st);
    }
    const auto byPosition = [](const ProjectStatement *a, const ProjectStatement *b) {
        return a->begin < b->begin;
    };
    if (!std::is_sorted(cuts.cbegin(), cuts.cend(), byPosition))
        std::sort(cuts.begin(), cuts.end(), byPosition);
    QString kept;
    kept.reserve(text_.size());
    qsizetype from = 0;
    for (const ProjectStatement *st : qAsConst(cuts)) {
        if (st->begin < from)
            continue; // the same statement asked for twice
        kept += QStringView(text_).mid(from, st->begin - from);
        const QString lineEnd =
            st->lineEnd.endsWith(QLatin1Char('\n')) ? st->lineEnd : st->lineEnd + QLatin1Char('\n');
        for (const QString &comment : st->comments)
            kept += comment + lineEnd;
        from = st->end;
    }
    kept += QStringView(text_).mid(from);
    return kept;
}

namespace {

void splitKey(const QString &key, QString *scope, QString *variable)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    *scope = colon < 0 ? QString() : key.left(colon);
    *variable = colon < 0 ? key : key.mid(colon + 1);
}

} // namespace

QStringList parse_multiline_part(const QString &contents, const QString &key, int *start)
{
    if (start)
        *start = -1;
    QString scope, variable;
    splitKey(key, &scope, &variable);
    if (variable.isEmpty())
        return QStringList();
    const ProjectStatements index(contents, {variable});
    QStringList values;
    for (const ProjectStatement &st : index.owned(variable)) {
        if (st.scope != scope)
            continue;
        if (start && *start < 0)
            *start = int(st.keyword);
        values += st.values;
    }
    return values;
}

QList<QStringList> parse_multiline_parts(const QString &contents, const QStringList &keys)
{
    QStringList variables;
    for (const QString &key : keys) {
        QString scope, variable;
        splitKey(key, &scope, &variable);
        variables.append(variable);
    }
    const ProjectStatements index(contents, variables);
    QList<QStringList> values;
    values.reserve(keys.size());
    for (qsizetype k = 0; k < keys.size(); ++k) {
        QString scope, variable;
        splitKey(keys.at(k), &scope, &variable);
        QStringList list;
        index.values(variable, scope, &list);
        values.append(list);
    }
    return values;
}
