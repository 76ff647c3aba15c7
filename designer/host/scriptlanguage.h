// A simple script language plug-in of the designer host. It edits a single
// script file as a project of its own: loadSingleProject() copies the file
// into a temporary project, saveSingleProject() copies it back.
#ifndef DESIGNERHOST_SCRIPTLANGUAGE_H
#define DESIGNERHOST_SCRIPTLANGUAGE_H

#include "languageinterface.h"

class ScriptLanguage : public LanguageInterface
{
public:
    // "Script".
    QString language() const override;
    // Supports the single-project feature.
    bool supportsFeature(int feature) const override;
    // Creates tempDir (and its parents), copies userFile into it and writes
    // tempDir/BASE.pro listing the copy under "SOURCES". Returns the path of
    // that project file, or a null string when the project cannot be written.
    QString loadSingleProject(const QString &userFile, const QString &tempDir) override;
    // When modified, copies the script of the project in projectFile's
    // directory back over userFile.
    void saveSingleProject(const QString &projectFile, const QString &userFile,
                           bool modified) override;
    // "SOURCES".
    void sourceKeys(QStringList &keys) const override;
    QString sourceKeyOf(const QString &extension) const override;
    // `function name(params) {` definitions at brace depth 0.
    void listFunctions(const QString &code, QList<Function> *functions) const override;
    // "function " + name.
    QString functionHeader(const QString &className, const QString &name, const QString &returnType,
                           const QString &access) const override;

    // Calls of the two single-project operations, for tests.
    int loadCount() const { return loads; }
    int saveCount() const { return saves; }

private:
    int loads = 0;
    int saves = 0;
};

#endif
