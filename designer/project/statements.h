// The statements of a project file held as one string, found as the build
// tool finds them, and the edits that change a statement where it stands.
// Positions count QChar units. A line ends with "\n" or "\r\n" (or a '\r'
// that ends the text); any other '\r' is an ordinary character.
#ifndef FORMPROJECT_STATEMENTS_H
#define FORMPROJECT_STATEMENTS_H

#include "editedtext.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One assignment that starts a line outside braces, with no scope or with
// one of the scopes "win32", "unix" and "mac".
struct ProjectStatement
{
    enum Operator { Assign, Append, Remove, Unique, Replace };

    QString scope; // empty without a scope
    QString variable;
    Operator op = Assign;
    // The words after the operator as the build tool reads them: split at
    // blanks outside quotes and "$$" calls, quotes removed, "\\", "\"", "\'"
    // and "\$" resolved. Comments and line joiners are no part of them.
    QStringList values;
    // The same words as the file spells them, and where each one stands:
    // words[i] is text.mid(wordBegin[i], words[i].size()).
    QStringList words;
    QList<qsizetype> wordBegin;
    // Every quote and "$$" call of the value closes on its line: a word
    // added after the last one stays a word of its own.
    bool balanced = true;
    // No word reads another variable.
    bool literal = true;
    int line = 0;            // the line it starts on, from 1
    qsizetype keyword = 0;   // where the scope, or else the variable, begins
    qsizetype valueFrom = 0; // just past the operator
    qsizetype begin = 0;     // start of its first line
    qsizetype end = 0;       // past the line end of its last line
    // The comments in its lines, each from '#' up to its line end, and the
    // line end of its last line ("" at the end of the text).
    QStringList comments;
    QString lineEnd;
};

// A line the model does not manage that may change one of the variables of
// an index: an assignment inside a block or under a condition, or a call of
// include(), load(), eval() or for(), which may change any variable.
struct OtherStatement
{
    int line = 0; // from 1
    qsizetype begin = 0;
    qsizetype end = 0;
    // The variables it assigns; empty for a call that may change any.
    QStringList variables;
    // It only appends to them ("+=" or "*="), so a value added before it stays.
    bool appendsOnly = false;
    // It only takes values away ("-="): these, as read. With removesLiteral
    // false one of them reads another variable, and may be anything.
    bool removesOnly = false;
    bool removesLiteral = true;
    QStringList removed;
    QString reason;
};

// The index of one text: made in one pass for a set of variables, it holds
// every top-level statement of each of them, in the order of the text, and
// the lines that may change them without being such a statement.
class ProjectStatements
{
public:
    // With PositionsOnly the statements keep no words (values() finds
    // none), for a caller that only cuts them.
    enum Contents { WithValues, PositionsOnly };
    ProjectStatements(const QString &text, const QStringList &variables,
                      Contents contents = WithValues);

    // The statements of variable, in the order of the text; empty for a
    // variable that was not asked for.
    QList<ProjectStatement> owned(const QString &variable) const;
    // The lines that may change one of the variables, in the order of the text.
    const QList<OtherStatement> &others() const { return others_; }
    // What the build tool reads for variable under scope ("" for none) from
    // its statements, in order: "=" starts again, "+=" and "*=" add, "-="
    // takes away; "~=" is passed over. With raw the words as spelled, else
    // as read. *assigned (if given) tells whether the first of them used
    // "=". False when there is none.
    bool values(const QString &variable, const QString &scope, QStringList *values,
                bool *assigned = nullptr, bool raw = false) const;
    // The same for names of one variable ("FORMS" and "INTERFACES"), their
    // statements taken together in the order of the text.
    bool values(const QStringList &variables, const QString &scope, QStringList *values,
                bool *assigned = nullptr, bool raw = false) const;
    // The text without the statements of variables, each replaced by its
    // comments, one per line, so that nothing hand-written is lost.
    QString keptText(const QStringList &variables) const;
    // The line end the text uses: "\r\n" when its first line ends so, else "\n".
    QString lineEnd() const;

    // The edit that leaves in st the words i with keep[i] and adds words
    // after the last one, each already spelled for the file; an edit to an
    // empty text (its comments kept) when no word is left. A statement laid
    // out as the writer lays lists out (the keyword, a tab, one word per
    // line) keeps that layout.
    TextEdit rewritten(const ProjectStatement &st, const QList<bool> &keep,
                       const QStringList &added) const;
    // The edit that makes value, spelled for the file, the one value of st;
    // with assign its operator becomes "=" too.
    TextEdit withValue(const ProjectStatement &st, const QString &value, bool assign = false) const;

private:
    QString text_; // shared with the caller's string, not copied
    QHash<QString, QList<ProjectStatement>> owned_;
    QList<OtherStatement> others_;
};

// How the build tool reads one word as spelled ("\"a b\"" as "a b").
QString unquotedWord(QStringView word);
// name spelled so that the build tool reads it back as exactly one word,
// quoted where it must be; false (and *spelled untouched) when no spelling
// does, as for a name holding '#', '$' or a line end, or an empty one.
bool spelledWord(const QString &name, QString *spelled);

// Whether value, as written after an operator, reads back as the words it
// spells: no comment, line end, unclosed quote or call, brace that would
// close a block, or backslash that would join the next line.
bool holdsAsWritten(const QString &value);

// The values of the statements of key ("LIBS", "win32:LIBS"), or an
// empty list. When start is not null it receives the index where the first
// of them begins, or -1.
QStringList parse_multiline_part(const QString &contents, const QString &key, int *start = nullptr);
// parse_multiline_part(contents, key) for each of keys, in their order, from
// one index of the text.
QList<QStringList> parse_multiline_parts(const QString &contents, const QStringList &keys);

#endif
