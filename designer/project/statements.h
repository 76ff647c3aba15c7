// The statements of a project file held as one string, found as the build
// tool finds them, and the statements the project model owns among them.
// Positions count QChar units. A line ends with "\n" or "\r\n" (or a '\r'
// that ends the text); any other '\r' is an ordinary character.
#ifndef FORMPROJECT_STATEMENTS_H
#define FORMPROJECT_STATEMENTS_H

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
    // The words after the operator, split at blanks outside quotes and
    // parentheses; comments and line joiners are no part of them.
    QStringList values;
    qsizetype keyword = 0; // where the scope, or else the variable, begins
    qsizetype begin = 0;   // start of its first line
    qsizetype end = 0;     // past the line end of its last line
    // The comments in its lines, each from '#' up to its line end, and the
    // line end of its last line ("" at the end of the text).
    QStringList comments;
    QString lineEnd;
};

// The index of one text: made in one pass for a set of variables, it holds
// for each of them the statements the model owns. A variable owns its
// statements while moving them to the top of the file, regrouped by scope,
// keeps the build tool's reading: they use "=" or "+=", their scopes come in
// the order none, win32, unix, mac, a scope is assigned with "=" only in its
// first statement, and no line before them that the model keeps names the
// variable or includes another file (for CONFIG also: tests a condition
// other than a platform). From
// the first statement that breaks this on, the variable's statements are
// all kept as written. FORMS and INTERFACES count as one variable here.
class ProjectStatements
{
public:
    // Variables in singleValued own only unscoped "=" statements (the writer
    // writes them as one "="); those in scopedAppendOnly own no scoped "=" (their unscoped
    // statement may be written after the scoped ones).
    // With PositionsOnly the statements keep no values (values() finds
    // none), for a caller that only cuts them.
    enum Contents { WithValues, PositionsOnly };
    ProjectStatements(const QString &text, const QStringList &variables,
                      const QStringList &singleValued = QStringList(),
                      const QStringList &scopedAppendOnly = QStringList(),
                      Contents contents = WithValues);

    // The owned statements of variable, in the order of the text; empty for
    // a variable that was not asked for.
    QList<ProjectStatement> owned(const QString &variable) const;
    // The values of the owned statements of variable under scope ("" for
    // none), in order; *assigned (if given) tells whether the first of them
    // used "=". False when there is none.
    bool values(const QString &variable, const QString &scope, QStringList *values,
                bool *assigned = nullptr) const;
    // The text without the owned statements of variables, each replaced by
    // its comments, one per line, so that nothing hand-written is lost.
    QString keptText(const QStringList &variables) const;

private:
    QString text_; // shared with the caller's string, not copied
    QHash<QString, QList<ProjectStatement>> owned_;
};

// The values of the owned statements of key ("LIBS", "win32:LIBS"), or an
// empty list. When start is not null it receives the index where the first
// of them begins, or -1.
QStringList parse_multiline_part(const QString &contents, const QString &key, int *start = nullptr);
// parse_multiline_part(contents, key) for each of keys, in their order, from
// one index of the text.
QList<QStringList> parse_multiline_parts(const QString &contents, const QStringList &keys);

#endif
