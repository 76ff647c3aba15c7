//
//  W A R N I N G
//  -------------
//
// This file is not part of the project model's interface. It is shared by
// the model's own files and the hosts built with it in this tree, and may
// change from one build to the next.
//
// The rules that the reader, the writer, the statement scanner and the hosts
// all follow: which settings hold a value per scope and which one value,
// which scopes there are and how a scoped keyword is written, which
// keywords list the forms, what the C++ language is called, and how names
// compare.
#ifndef FORMPROJECT_PROJECT_P_H
#define FORMPROJECT_PROJECT_P_H

#include <QLatin1String>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>

class Project;

// The scope of a value that holds on every platform.
inline const QString allScope = QStringLiteral("(all)");

// The scopes a statement names by a prefix ("win32:LIBS"), in the order the
// project file lists them after allScope.
inline constexpr std::array<QLatin1String, 3> namedScopes{
    QLatin1String("win32"), QLatin1String("unix"), QLatin1String("mac")};

inline bool isNamedScope(QStringView word)
{
    return std::find(namedScopes.begin(), namedScopes.end(), word) != namedScopes.end();
}

// The scopes in the order the project file lists them: allScope, then
// namedScopes.
const QStringList &platformScopes();

// The keyword prefixed by its scope, as it stands in the project file:
// "LIBS" for allScope, "win32:LIBS" for "win32".
inline QString statementKey(const QString &scope, const QString &setting)
{
    if (scope == allScope)
        return setting;
    return scope + QLatin1Char(':') + setting;
}

// The two halves of a statement key: "win32:LIBS" is the scope "win32" and
// the variable "LIBS"; a key without a prefix has a null scope.
inline void splitStatementKey(const QString &key, QString *scope, QString *variable)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    *scope = colon < 0 ? QString() : key.left(colon);
    *variable = colon < 0 ? key : key.mid(colon + 1);
}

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

// A setting that holds one value for the whole project.
struct SingleSetting
{
    QString keyword; // "TEMPLATE"
    void (Project::*set)(const QString &value);
};

// TEMPLATE, LANGUAGE and DBFILE. The custom settings of the language's
// settings plug-in hold one value each too, but their keys vary.
const QList<SingleSetting> &singleSettings();
// The entry for keyword; null when it is none of singleSettings().
const SingleSetting *findSingleSetting(const QString &keyword);
// The keywords of singleSettings(), in its order.
QStringList singleKeywords();

// The keywords a project file lists its forms under: FORMS, which the writer
// writes, and INTERFACES, which older project files use.
inline const QStringList formKeywords{QStringLiteral("FORMS"), QStringLiteral("INTERFACES")};

// The language whose projects the model treats as C++ ones; names compare
// exactly, so "c++" is not it.
inline bool isCppLanguage(const QString &language)
{
    return language == QLatin1String("C++");
}

// Names compare exactly: unlike QString's operator==, a null name differs
// from an empty one.
inline bool sameString(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && a == b;
}

#endif
