// Helpers of the project file reader and writer tests: a language plug-in
// with a source keyword of its own, and clean-up of the members a project
// does not own.
#ifndef FORMPROJECT_TESTS_SUPPORT_PROJECTFILES_H
#define FORMPROJECT_TESTS_SUPPORT_PROJECTFILES_H

#include "languageinterface.h"

#include <QString>
#include <QStringList>

class Project;

// The language "Macro": files ending in ".mac" are listed under "MACROS",
// every other file under "SOURCES". It supports no optional feature.
class MacroLanguage : public LanguageInterface
{
public:
    QString language() const override;
    bool supportsFeature(int feature) const override;
    QString loadSingleProject(const QString &userFile, const QString &tempDir) override;
    void saveSingleProject(const QString &projectFile, const QString &userFile,
                           bool modified) override;
    // "SOURCES", then "MACROS".
    void sourceKeys(QStringList &keys) const override;
    QString sourceKeyOf(const QString &extension) const override;
    void listFunctions(const QString &code, QList<Function> *functions) const override;
    QString functionHeader(const QString &className, const QString &name, const QString &returnType,
                           const QString &access) const override;
};

// Deletes the form files and database connections of a project when it
// goes out of scope: the project owns neither, and in the designer the
// host would delete them. Declare it after the project, so that it runs
// first.
class MemberReaper
{
public:
    explicit MemberReaper(Project &project) : project(project) {}
    ~MemberReaper();
    MemberReaper(const MemberReaper &) = delete;
    MemberReaper &operator=(const MemberReaper &) = delete;

private:
    Project &project;
};

// The file names of the project's forms and source files, in list order.
QStringList formFileNames(Project &project);
QStringList sourceFileNames(Project &project);

#endif
