/*
 * Gives the tests a minimal language plug-in, whose main job is to sort files under two keywords,
 * and helpers that list or delete a project's members.
 */
#include "projectfiles.h"

#include "formfile.h"
#include "project.h"
#include "projectaccess.h"
#include "projectview.h"
#include "sourcefile.h"
#include "unownedmembers.h"

#include <utility>

QString MacroLanguage::language() const
{
    return QStringLiteral("Macro");
}

bool MacroLanguage::supportsFeature(int) const
{
    return false;
}

QString MacroLanguage::loadSingleProject(const QString &, const QString &)
{
    return QString();
}

void MacroLanguage::saveSingleProject(const QString &, const QString &, bool) {}

void MacroLanguage::sourceKeys(QStringList &keys) const
{
    // The order matters: expectedSourceNames() lists the files group by group in the order of
    // these keys.
    keys << QStringLiteral("SOURCES") << QStringLiteral("MACROS");
}

QString MacroLanguage::sourceKeyOf(const QString &extension) const
{
    // The whole extension must match. sourceNamesUnder() passes the complete suffix, so "a.mac"
    // belongs to MACROS but "a.test.mac", with the suffix "test.mac", to SOURCES.
    return extension == QLatin1String("mac") ? QStringLiteral("MACROS") : QStringLiteral("SOURCES");
}

void MacroLanguage::listFunctions(const QString &, QList<Function> *) const {}

QString MacroLanguage::functionHeader(const QString &, const QString &name, const QString &,
                                      const QString &) const
{
    return QStringLiteral("macro ") + name;
}

MemberReaper::~MemberReaper()
{
    // The exchange empties the project's lists before the members are deleted, so the project,
    // which is destroyed later, holds no dangling pointers.
    deleteUnownedMembers(std::exchange(ProjectTestAccess::formFiles(project), {}),
                         std::exchange(ProjectTestAccess::databaseConnections(project), {}));
}

QStringList formFileNames(Project &project)
{
    QStringList names;
    for (FormFile *ff : ProjectView(project).formFiles())
        names.append(ff->fileName());
    return names;
}

QStringList sourceFileNames(Project &project)
{
    QStringList names;
    for (SourceFile *sf : ProjectView(project).sourceFiles())
        names.append(sf->fileName());
    return names;
}
