//
//  W A R N I N G
//  -------------
//
// This file is not part of the project model's interface. It is shared by
// the model's own files and the hosts built with it in this tree, and may
// change from one build to the next.
//
// The rules that the reader, the writer and the hosts all follow: which
// settings hold a value per scope, which scopes there are and how a scoped
// keyword is written, and how names compare.
#ifndef FORMPROJECT_PROJECT_P_H
#define FORMPROJECT_PROJECT_P_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class Project;

// The scope of a value that holds on every platform.
inline const QString allScope = QStringLiteral("(all)");

// The scopes in the order the project file lists them: allScope, "win32",
// "unix", "mac".
const QStringList &platformScopes();

// The keyword prefixed by its scope, as it stands in the project file:
// "LIBS" for allScope, "win32:LIBS" for "win32".
QString statementKey(const QString &scope, const QString &setting);

// A setting that holds one value per scope.
struct ScopedSetting
{
    QString keyword; // "CONFIG"
    // The project's map of scope to value.
    QMap<QString, QString> Project::*values;
    // Changes one scope's value; null for SOURCES and HEADERS, whose
    // unscoped value the project's members make.
    void (Project::*set)(const QString &scope, const QString &value);
};

// CONFIG, LIBS, DEFINES, INCLUDEPATH, SOURCES and HEADERS, in the order the
// writer writes them.
const QList<ScopedSetting> &scopedSettings();
// The entry for keyword; null when it holds no value per scope.
const ScopedSetting *findScopedSetting(const QString &keyword);
// The keywords of scopedSettings(), in its order.
QStringList scopedKeywords();
// SOURCES and HEADERS: the scoped settings without a setter, whose unscoped
// value a language plug-in's source files replace.
QStringList memberListKeywords();

// Names compare exactly: unlike QString's operator==, a null name differs
// from an empty one.
inline bool sameString(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && a == b;
}

#endif
