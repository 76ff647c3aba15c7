// A parsed command line as the commands see it, and the small text rules
// that both the parser and the commands apply to it.
#ifndef FORMPROJECT_TOOL_INVOCATION_H
#define FORMPROJECT_TOOL_INVOCATION_H

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// Exit statuses of the tool.
enum ExitStatus { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2 };

struct Invocation
{
    QString command;
    // The project file as given.
    QString file;
    // The command's arguments after the project file.
    QStringList arguments;
    // Options that take a value ("--driver" -> "QSQLITE"), as given.
    QMap<QString, QString> values;
    // Options without a value ("--json").
    QSet<QString> flags;
    // The language handed to the project's constructor.
    QString language = QStringLiteral("C++");
    // The custom setting keys that the language's settings plug-in declares.
    QStringList customKeys;

    QString value(const QString &option) const { return values.value(option); }
    bool has(const QString &option) const { return values.contains(option); }
    bool flag(const QString &option) const { return flags.contains(option); }
};

// The items as a sentence lists them: spokenList({"a", "b", "c"}, "or") is
// "a, b or c".
QString spokenList(const QStringList &items, const QString &lastJoin);

// Values that end up in the project file must stay on one line: a line end
// would start a statement of its own there. Returns a usage message naming
// what, or a null string when value is fine.
QString checkSingleLine(const QString &what, const QString &value);

// The candidate closest to word, for a "did you mean" hint: one that differs
// from it only in letter case, or by at most two edits (and fewer than half
// its letters). A null string when none is that close.
QString nearestName(const QString &word, const QStringList &candidates);

#endif
