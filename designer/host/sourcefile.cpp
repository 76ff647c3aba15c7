#include "sourcefile.h"

#include "project.h"
#include "sourceeditor.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

SourceFile::SourceFile(const QString &fileName, bool temp, Project *project)
    : QObject(nullptr), fn(fileName), temp(temp), pro(project)
{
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

void SourceFile::loadText() const
{
    if (textLoaded)
        return;
    textLoaded = true;
    if (fn.isEmpty())
        return;
    QFile file(absFileName());
    if (file.open(QIODevice::ReadOnly))
        txt = QString::fromUtf8(file.readAll());
}

QString SourceFile::text() const
{
    loadText();
    return txt;
}

void SourceFile::setText(const QString &text)
{
    txt = text;
    textLoaded = true;
    modified = true;
}

bool SourceFile::save(bool ignoreModified)
{
    if (!ignoreModified && !modified)
        return true;
    // A file saved unread keeps its text, not an empty one.
    loadText();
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
