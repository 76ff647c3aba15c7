#include "sourcefile.h"

#include "project.h"
#include "regularfile.h"
#include "sourceeditor.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

SourceFile::SourceFile(const QString &fileName, bool temp, Project *project)
    : QObject(nullptr), fn(fileName), temp(temp), pro(project)
{
    QByteArray bytes;
    if (!fn.isEmpty() && readRegularFile(absFileName(), &bytes, &readErr) == RegularFileRead::Read)
        txt = QString::fromUtf8(bytes);
    if (pro)
        pro->addSourceFile(this);
}

SourceFile::~SourceFile()
{
    delete editor.data();
}

QString SourceFile::absFileName() const
{
    return pro ? pro->makeAbsolute(fn) : QFileInfo(fn).absoluteFilePath();
}

void SourceFile::setText(const QString &text)
{
    txt = text;
    modified = true;
}

bool SourceFile::save(bool ignoreModified)
{
    if (!ignoreModified && !modified)
        return true;
    QSaveFile file(absFileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = txt.toUtf8();
    if (file.write(data) != data.size() || !file.commit())
        return false;
    ++writes;
    modified = false;
    return true;
}

bool SourceFile::close()
{
    if (!closeAllowed)
        return false;
    delete editor.data();
    return true;
}

SourceEditor *SourceFile::sourceEditor() const
{
    return editor;
}

void SourceFile::setEditor(SourceEditor *e)
{
    editor = e;
}
