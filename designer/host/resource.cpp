/*
 * Reads a form's extra source as UTF-8 into its form file and counts the calls.
 */
#include "resource.h"

#include "formfile.h"

#include <QFile>

namespace {
int loads = 0;
}

bool Resource::loadExtraSource(FormFile *formFile, const QString &fileName, LanguageInterface *,
                               bool)
{
    // Counted before the checks, so failed calls count too.
    ++loads;
    QFile file(fileName);
    if (!formFile || !file.open(QIODevice::ReadOnly))
        return false;
    formFile->setCode(QString::fromUtf8(file.readAll()));
    return true;
}

int Resource::loadCount()
{
    return loads;
}
