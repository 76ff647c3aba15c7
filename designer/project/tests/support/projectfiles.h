// Helpers of the project file reader and writer tests: a language plug-in
// with a source keyword of its own, and clean-up of the form files a
// project does not own.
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
    QString functionHeader(const QString &className, const QString &name,
                           const QString &returnType, const QString &access) const override;
};

// Deletes the form files of a project when it goes out of scope: the
// project does not own them, and in the designer the main window would.
// Declare it after the project, so that it runs first.
class FormFileReaper
{
public:
    explicit FormFileReaper(Project &project) : project(project) {}
    ~FormFileReaper();
    FormFileReaper(const FormFileReaper &) = delete;
    FormFileReaper &operator=(const FormFileReaper &) = delete;

private:
    Project &project;
};

// The file names of the project's forms and source files, in list order.
QStringList formFileNames(Project &project);
QStringList sourceFileNames(Project &project);

#endif
