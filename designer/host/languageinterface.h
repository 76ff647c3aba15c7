// Stand-in for the designer's language plug-in interface: what the project
// model asks of the plug-in of its programming language.
#ifndef DESIGNERHOST_LANGUAGEINTERFACE_H
#define DESIGNERHOST_LANGUAGEINTERFACE_H

#include <QList>
#include <QString>
#include <QStringList>

class LanguageInterface
{
public:
    // One function definition found in a source text.
    struct Function
    {
        // The function's name, optionally followed by '(' and its parameters.
        QString declaration;
        QString returnType;
        QString body;
        // Line numbers (0-based) of the definition's first and last line.
        int start = 0;
        int end = 0;
    };

    // Feature numbers for supportsFeature().
    enum Feature {
        FunctionsFeature = 0,
        ExtraSourceFeature = 1,
        // loadSingleProject() and saveSingleProject() may be called.
        SingleProjectFeature = 2
    };

    virtual ~LanguageInterface() = default;

    // The language name the plug-in serves (the registry key).
    virtual QString language() const = 0;
    virtual bool supportsFeature(int feature) const = 0;

    // Sets up a temporary project in tempDir for the user's file and returns
    // the path of its project file.
    virtual QString loadSingleProject(const QString &userFile, const QString &tempDir) = 0;
    // Hands a saved temporary project back to the user's file.
    virtual void saveSingleProject(const QString &projectFile, const QString &userFile,
                                   bool modified) = 0;

    // The project file keywords under which the language lists source files.
    virtual void sourceKeys(QStringList &keys) const = 0;
    // The keyword for a file name extension (everything after the first '.').
    virtual QString sourceKeyOf(const QString &extension) const = 0;

    // Appends the functions defined in code to *functions, in text order.
    virtual void listFunctions(const QString &code, QList<Function> *functions) const = 0;
    // The text that opens a new definition of function name.
    virtual QString functionHeader(const QString &className, const QString &name,
                                   const QString &returnType, const QString &access) const = 0;
};

#endif
