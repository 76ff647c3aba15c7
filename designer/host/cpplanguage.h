// The C++ language plug-in of the designer host.
#ifndef DESIGNERHOST_CPPLANGUAGE_H
#define DESIGNERHOST_CPPLANGUAGE_H

#include "languageinterface.h"

class CppLanguage : public LanguageInterface
{
public:
    QString language() const override;
    // C++ projects are never single-file projects.
    bool supportsFeature(int feature) const override;
    QString loadSingleProject(const QString &userFile, const QString &tempDir) override;
    void saveSingleProject(const QString &projectFile, const QString &userFile,
                           bool modified) override;
    // "HEADERS" and "SOURCES".
    void sourceKeys(QStringList &keys) const override;
    // "HEADERS" for header extensions (h, hh, hpp, hxx, h++, ...), else "SOURCES".
    QString sourceKeyOf(const QString &extension) const override;
    // Plain function definitions at brace depth 0: `type name(params) {`.
    void listFunctions(const QString &code, QList<Function> *functions) const override;
    // "void " + name, or "void Class::" + name; the return type when given.
    QString functionHeader(const QString &className, const QString &name, const QString &returnType,
                           const QString &access) const override;
};

#endif
