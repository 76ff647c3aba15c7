// Stand-in for the designer's form resource reader.
#ifndef DESIGNERHOST_RESOURCE_H
#define DESIGNERHOST_RESOURCE_H

#include <QString>

class FormFile;
class LanguageInterface;

class Resource
{
public:
    // Reads the extra source of a form (the code that goes with it) from
    // fileName into formFile->code(). False when the file cannot be read.
    static bool loadExtraSource(FormFile *formFile, const QString &fileName,
                                LanguageInterface *language, bool hasFunctions);
    // Calls of loadExtraSource, for tests.
    static int loadCount();
};

#endif
