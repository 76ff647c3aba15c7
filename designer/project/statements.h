// Reading and cutting statements of a project file held as one string.
// Positions count QChar units; only '\n' ends a line.
#ifndef FORMPROJECT_STATEMENTS_H
#define FORMPROJECT_STATEMENTS_H

#include <QString>
#include <QStringList>

// The values of the first statement of key outside braces and comments, or
// an empty list. When start is not null it receives the index where the
// keyword begins, or -1.
QStringList parse_multiline_part(const QString &contents, const QString &key, int *start = nullptr);
// parse_multiline_part(contents, key) for each of keys, in their order, in
// one pass over the text instead of one per key.
QList<QStringList> parse_multiline_parts(const QString &contents, const QStringList &keys);
// The rest of the line after leading blanks, tabs, line ends, '=', '+' and
// '\\'; nothing is trimmed.
QString parse_part(const QString &text);
// Cuts from the first occurrence of text through the end of its line.
void remove_contents(QString &contents, const QString &text);
// Cuts the statement of key, with its continuation lines, when its first
// occurrence starts a line outside braces.
void remove_statement(QString &contents, const QString &key);

#endif
