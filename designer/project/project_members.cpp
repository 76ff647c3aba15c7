#include "project.h"

#include "formfile.h"
#include "sourcefile.h"

void Project::addFormFile(FormFile *)
{
    // stub: implemented by members
}

bool Project::removeFormFile(FormFile *)
{
    // stub: implemented by members
    return false;
}

FormFile *Project::findFormFile(const QString &, FormFile *) const
{
    // stub: implemented by members
    return nullptr;
}

void Project::addSourceFile(SourceFile *)
{
    // stub: implemented by members
}

bool Project::removeSourceFile(SourceFile *)
{
    // stub: implemented by members
    return false;
}

SourceFile *Project::findSourceFile(const QString &, SourceFile *) const
{
    // stub: implemented by members
    return nullptr;
}

void Project::addObject(QObject *)
{
    // stub: implemented by members
}

void Project::removeObject(QObject *)
{
    // stub: implemented by members
}

void Project::setObjects(const QObjectList &)
{
    // stub: implemented by members
}

QObjectList Project::objects() const
{
    // stub: implemented by members
    return QObjectList();
}

FormFile *Project::fakeFormFileFor(QObject *) const
{
    // stub: implemented by members
    return nullptr;
}

QObject *Project::objectForFakeFormFile(FormFile *) const
{
    // stub: implemented by members
    return nullptr;
}

QObject *Project::objectForFakeForm(FormWindow *) const
{
    // stub: implemented by members
    return nullptr;
}

QObjectList *Project::formList(bool) const
{
    // stub: implemented by members
    return new QObjectList;
}

void Project::formOpened(FormWindow *)
{
    // stub: implemented by members
}
