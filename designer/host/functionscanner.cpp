/*
 * Finds function definitions without parsing C++: one pass over the characters tracks brace depth
 * and cuts out the outermost blocks, and a second step judges the text before each block.
 * topLevelBlocks() supplies the Block that functionFromHead() takes, and both must be given the
 * same code, because a Block holds positions into it. Functions nested in a namespace or class
 * body are not found, since only outermost blocks are reported.
 */
#include "functionscanner.h"

namespace functionscanner {

namespace {

int lineOf(const QString &code, int pos)
{
    return int(QStringView(code).left(pos).count(QLatin1Char('\n')));
}

// With ':' and '~' included, Form::~Form is read as one name.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(':') ||
           c == QLatin1Char('~');
}

} // namespace

QList<Block> topLevelBlocks(const QString &code)
{
    QList<Block> blocks;
    // The text since the last statement end, with comments, strings and
    // preprocessor lines replaced by blanks so that they never look like code.
    QString head;
    int headStart = 0;
    int depth = 0;
    Block current;
    const int n = int(code.size());
    bool lineStart = true;
    for (int i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < n ? code.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && code.at(i) != QLatin1Char('\n'))
                ++i;
            if (depth == 0)
                head += QLatin1Char(' ');
            // The loop's ++i steps over the newline, so the flag has to be set by hand.
            lineStart = true;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = code.indexOf(QLatin1String("*/"), i + 2);
            // Leaves i on the closing '/', which the loop then steps over; an unclosed comment
            // ends the scan.
            i = end < 0 ? n : end + 1;
            if (depth == 0)
                head += QLatin1Char(' ');
            continue;
        }
        if (lineStart && c == QLatin1Char('#') && depth == 0) {
            while (i < n && code.at(i) != QLatin1Char('\n'))
                ++i;
            head += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal. An unclosed literal stops at the line end.
            while (j < n && code.at(j) != c && code.at(j) != QLatin1Char('\n'))
                j += code.at(j) == QLatin1Char('\\') ? 2 : 1;
            if (depth == 0)
                head += QLatin1Char(' ');
            i = j;
            continue;
        }
        // Stays true through leading blanks, so that an indented # still starts a directive.
        lineStart = c == QLatin1Char('\n') || (lineStart && c.isSpace());
        if (c == QLatin1Char('{')) {
            if (depth == 0) {
                current = Block();
                current.head = head;
                current.headStart = headStart;
                current.open = i;
                current.close = -1;
            }
            ++depth;
            continue;
        }
        if (c == QLatin1Char('}')) {
            // A stray '}' at depth 0 is skipped, so depth never becomes negative.
            if (depth > 0 && --depth == 0) {
                current.close = i;
                blocks.append(current);
                head.clear();
                headStart = i + 1;
            }
            continue;
        }
        if (depth == 0) {
            if (c == QLatin1Char(';')) {
                head.clear();
                headStart = i + 1;
            } else {
                head += c;
            }
        }
    }
    // The text ended inside a block, which is still reported, with close at -1.
    if (depth > 0)
        blocks.append(current);
    return blocks;
}

// Every check comes before the first write to *f, so a false result leaves it unchanged.
bool functionFromHead(const QString &code, const Block &block, LanguageInterface::Function *f)
{
    QString head = block.head.simplified();
    // Trailing qualifiers after the parameter list.
    for (const char *q : {" const", " override", " noexcept", " final"}) {
        while (head.endsWith(QLatin1String(q)))
            head.chop(int(qstrlen(q)));
    }
    // The '=' test rules out initializers such as auto f = [](int a) { }, whose head also ends in
    // ')'.
    if (!head.endsWith(QLatin1Char(')')) || head.contains(QLatin1Char('=')))
        return false;
    for (const char *kw : {"class ", "struct ", "namespace ", "enum ", "union "}) {
        if (head.startsWith(QLatin1String(kw)) ||
            head.contains(QLatin1Char(' ') + QLatin1String(kw)))
            return false;
    }
    // The parameter list is the parenthesis that closes at the end.
    int depth = 0;
    int open = -1;
    // Counting from the right copes with nested parentheses: in void f(int (*cb)(int)) the scan
    // stops at the one after f.
    for (int i = int(head.size()) - 1; i >= 0; --i) {
        if (head.at(i) == QLatin1Char(')'))
            ++depth;
        else if (head.at(i) == QLatin1Char('(') && --depth == 0) {
            open = i;
            break;
        }
    }
    // -1 means the parentheses do not balance, 0 that there is no room for a name.
    if (open <= 0)
        return false;
    int nameEnd = open;
    while (nameEnd > 0 && head.at(nameEnd - 1) == QLatin1Char(' '))
        --nameEnd;
    int nameStart = nameEnd;
    while (nameStart > 0 && isNameChar(head.at(nameStart - 1)))
        --nameStart;
    if (nameStart == nameEnd)
        return false;
    const QString name = head.mid(nameStart, nameEnd - nameStart);
    for (const char *kw : {"if", "while", "for", "switch", "catch"}) {
        if (name == QLatin1String(kw))
            return false;
    }
    // The head "void Form::init (int a)" gives the declaration "Form::init(int a)" and the return
    // type "void"; a constructor's return type is empty.
    f->declaration = name + head.mid(open);
    f->returnType = head.left(nameStart).trimmed();
    const int bodyEnd = block.close < 0 ? int(code.size()) : block.close;
    f->body = code.mid(block.open + 1, bodyEnd - block.open - 1);
    // head has lost its comments, so the start is looked up in code; a comment directly above the
    // function therefore counts as its first line.
    int first = block.headStart;
    while (first < block.open && code.at(first).isSpace())
        ++first;
    f->start = lineOf(code, first);
    f->end = lineOf(code, bodyEnd);
    return true;
}

} // namespace functionscanner
