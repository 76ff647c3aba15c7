// Stand-in for the designer's image collection of a project.
#ifndef DESIGNERHOST_PIXMAPCOLLECTION_H
#define DESIGNERHOST_PIXMAPCOLLECTION_H

#include <QImage>
#include <QList>
#include <QString>

class Project;

class PixmapCollection
{
public:
    // One image of the collection.
    struct Pixmap
    {
        // The file's name without its directory.
        QString name;
        // The file's absolute path.
        QString absname;
        QImage image;
    };

    explicit PixmapCollection(Project *project);

    // Adds the image file fileName, resolved against the project's directory.
    // The record is kept even when the file cannot be read as an image, so
    // that the project does not lose the name; the result says whether it
    // could be read.
    bool load(const QString &fileName);

    // Removes the image whose file is absname; false when there is none.
    bool remove(const QString &absname);

    bool isEmpty() const { return images.isEmpty(); }
    QList<Pixmap> pixmaps() const { return images; }

    void setActive(bool active) { act = active; }
    bool isActive() const { return act; }

private:
    Project *project;
    QList<Pixmap> images;
    bool act = false;
};

#endif
