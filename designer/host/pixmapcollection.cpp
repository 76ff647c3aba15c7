#include "pixmapcollection.h"

#include "project.h"

#include <QFileInfo>

PixmapCollection::PixmapCollection(Project *project) : project(project) {}

bool PixmapCollection::load(const QString &fileName)
{
    Pixmap record;
    record.absname =
        project ? project->makeAbsolute(fileName) : QFileInfo(fileName).absoluteFilePath();
    record.name = QFileInfo(fileName).fileName();
    // A missing file would have the image reader load its format plug-ins
    // and try the name with each format's suffix, for nothing.
    const bool read = QFileInfo(record.absname).isFile() && record.image.load(record.absname);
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
