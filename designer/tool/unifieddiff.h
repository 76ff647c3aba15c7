// A unified diff of two texts, in the layout of `diff -u`: "---" and "+++"
// lines with the names given, then hunks of changed lines with three lines
// of context around them.
//
//   printOut(unifiedDiff(oldText, newText, "p.pro", "p.pro"));
#ifndef FORMPROJECT_TOOL_UNIFIEDDIFF_H
#define FORMPROJECT_TOOL_UNIFIEDDIFF_H

#include <QString>

// The diff that turns before into after; an empty string when they are the
// same. A side that has no file at all is named "/dev/null" by the caller.
// A last line without a line end is marked as diff marks it. The lines
// between the common start and end are matched exactly where that is cheap,
// and otherwise shown as removed and added whole: always a correct diff, if
// not always the shortest.
QString unifiedDiff(const QString &before, const QString &after, const QString &beforeName,
                    const QString &afterName);

#endif
