// Stand-in for the plug-in-facing interface object of a project.
#ifndef DESIGNERHOST_DESIGNERPROJECTIMPL_H
#define DESIGNERHOST_DESIGNERPROJECTIMPL_H

#include <QObject>
#include <QString>

class Project;

// A QObject so that its owner's deleting it can be observed.
class DesignerProjectImpl : public QObject
{
    Q_OBJECT
public:
    explicit DesignerProjectImpl(Project *project);

    Project *project() const { return pro; }
    QString projectName() const;
    QString fileName() const;

private:
    Project *pro;
};

#endif
