#include "pixmapcollection.h"

#include "project.h"
#include "regularfile.h"

#include <QFileInfo>

PixmapCollection::PixmapCollection(Project *project) : project(project) {}

bool PixmapCollection::load(const QString &fileName)
{
    Pixmap record;
    record.absname =
        project ? project->makeAbsolute(fileName) : QFileInfo(fileName).absoluteFilePath();
    record.name = QFileInfo(fileName).fileName();
    // Only a regular file is read: a FIFO would block the load for good,
    // and a missing file costs no trial of every format plug-in.
    QByteArray bytes;
    QString why;
    const bool read = readRegularFile(record.absname, &bytes, &why) == RegularFileRead::Read &&
                      record.image.loadFromData(bytes);
    images.append(record);
    return read;
}

bool PixmapCollection::remove(const QString &absname)
{
    for (qsizetype i = 0; i < images.size(); ++i) {
        if (images.at(i).absname == absname) {
            images.removeAt(i);
            return true;
        }
    }
    return false;
}
