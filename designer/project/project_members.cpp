// Form files, source files and application objects of a project, and the
// fake form files and windows through which application objects are edited.
#include "project.h"

#include "formfile.h"
#include "formwindow.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "project_p.h"
#include "resource.h"
#include "sourcefile.h"
#include "workspace.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

namespace {

// The object name that marks a form file or form window as the fake form of
// an application object.
const char fakeWindowName[] = "qt_fakewindow";

// The first of files named filename, other than ignore.
template <class File>
File *findByFileName(const QList<File *> &files, const QString &filename, File *ignore)
{
    for (File *file : files) {
        if (file != ignore && sameString(file->fileName(), filename))
            return file;
    }
    return nullptr;
}

// The first widget below parent in depth-first order (a child, then that
// child's own descendants, before the next child): for a form window, the
// form's top-level widget.
QObject *firstWidgetDescendant(const QObject *parent)
{
    for (QObject *child : parent->children()) {
        if (child->isWidgetType())
            return child;
        if (QObject *found = firstWidgetDescendant(child))
            return found;
    }
    return nullptr;
}

} // namespace

void Project::addFormFile(FormFile *ff)
{
    formFiles_.append(ff);
    modified_ = true;
    emit formFileAdded(ff);
}

bool Project::removeFormFile(FormFile *ff)
{
    if (!formFiles_.contains(ff))
        return false;
    if (!ff->close())
        return false;
    formFiles_.removeOne(ff);
    modified_ = true;
    emit formFileRemoved(ff);
    return true;
}

FormFile *Project::findFormFile(const QString &filename, FormFile *ignore) const
{
    if (FormFile *ff = findByFileName(formFiles_, filename, ignore))
        return ff;
    return findBySamePath(formFiles_, filename, ignore);
}

void Project::addSourceFile(SourceFile *sf)
{
    sourceFiles_.append(sf);
    modified_ = true;
    emit sourceFileAdded(sf);
}

bool Project::removeSourceFile(SourceFile *sf)
{
    if (!sourceFiles_.contains(sf))
        return false;
    if (!sf->close())
        return false;
    sourceFiles_.removeOne(sf);
    sourceFileKeys_.remove(sf);
    modified_ = true;
    // Receivers may still look at the file; it goes only after they ran.
    emit sourceFileRemoved(sf);
    delete sf;
    return true;
}

SourceFile *Project::findSourceFile(const QString &filename, SourceFile *ignore) const
{
    if (SourceFile *sf = findByFileName(sourceFiles_, filename, ignore))
        return sf;
    return findBySamePath(sourceFiles_, filename, ignore);
}

template <class File>
File *Project::findBySamePath(const QList<File *> &files, const QString &filename,
                              File *ignore) const
{
    // Two spellings of one path ("./ui/a.ui", "ui/a.ui") name one file;
    // an empty name names none.
    if (filename.isEmpty())
        return nullptr;
    Project *self = const_cast<Project *>(this); // makeAbsolute changes nothing
    const QString wanted = self->makeAbsolute(filename);
    for (File *file : files)
        if (file != ignore && !file->fileName().isEmpty() &&
            self->makeAbsolute(file->fileName()) == wanted)
            return file;
    return nullptr;
}

// Reads the code that belongs to an application object when its fake form
// file exists on disk. A failed read is not reported: the object is added all
// the same.
static void loadFakeFormExtraSource(FormFile *ff, const QString &language)
{
    const QString absName = ff->absFileName();
    if (!QFile::exists(absName))
        return;
    Resource::loadExtraSource(ff, absName, MetaDataBase::languageInterface(language), false);
}

void Project::addObject(QObject *o)
{
    // Registering the fake form file marks the project modified; an
    // application object is not a change of its own.
    const bool wasModified = modified_;

    objects_.append(o);

    // The fake form file registers itself with this project.
    FormFile *ff = new FormFile(QString(), false, this, fakeWindowName);
    ff->setFileName(QLatin1String("__APPOBJ") + o->objectName() + QLatin1String(".ui"));
    // A second entry for the same object hides the first in lookups.
    fakeFormFiles_.insert(o, ff);
    MetaDataBase::addEntry(o);

    if (hasGUI()) {
        MainWindow *mw = MainWindow::self;
        QWidget *workspace = mw ? mw->qWorkspace() : nullptr;
        FormWindow *fw = new FormWindow(ff, mw, workspace, fakeWindowName);
        fw->setProject(this);
        loadFakeFormExtraSource(ff, language_);
        if (mw) {
            fw->attachMainWindow(mw);
            // Let the workspace frame the new window before it is sized.
            QApplication::sendPostedEvents(workspace, Workspace::ChildInsertedEvent);
            connect(fw, "2undoRedoChanged( bool, bool, const QString &, const QString & )", mw,
                    "1updateUndoRedo( bool, bool, const QString &, const QString & )");
        }
        // Without a main window the window has no frame and stays hidden
        // until designerCreated() attaches it.
        if (QWidget *frame = fw->parentWidget()) {
            frame->setFixedSize(1, 1);
            fw->show();
        }
    } else {
        loadFakeFormExtraSource(ff, language_);
    }

    emit objectAdded(o);
    modified_ = wasModified;
}

void Project::removeObject(QObject *o)
{
    const bool wasModified = modified_;

    objects_.removeOne(o);
    MetaDataBase::removeEntry(o);
    // Only the entry that lookups find goes; the fake form file and its
    // window stay with the host.
    const auto it = fakeFormFiles_.find(o);
    if (it != fakeFormFiles_.end())
        fakeFormFiles_.erase(it);

    emit objectRemoved(o);
    modified_ = wasModified;
}

void Project::setObjects(const QObjectList &ol)
{
    for (QObject *o : ol)
        addObject(o);
}

QObjectList Project::objects() const
{
    return objects_;
}

FormFile *Project::fakeFormFileFor(QObject *o) const
{
    // value() answers with the newest entry of the key.
    return fakeFormFiles_.value(o, nullptr);
}

QObject *Project::objectForFakeFormFile(FormFile *ff) const
{
    for (auto it = fakeFormFiles_.cbegin(); it != fakeFormFiles_.cend(); ++it) {
        if (it.value() == ff)
            return it.key();
    }
    return nullptr;
}

QObject *Project::objectForFakeForm(FormWindow *fw) const
{
    // A closed fake form file has a null form window; it must not match a
    // null argument.
    if (!fw)
        return nullptr;
    for (auto it = fakeFormFiles_.cbegin(); it != fakeFormFiles_.cend(); ++it) {
        if (it.value()->formWindow() == fw || fw->formFile() == it.value())
            return it.key();
    }
    return nullptr;
}

QObjectList *Project::formList(bool resolveFakeObjects) const
{
    auto *list = new QObjectList;
    for (FormFile *ff : formFiles_) {
        QObject *entry = nullptr;
        FormWindow *fw = ff->formWindow();
        if (!fw) {
            if (ff->isFakeForm())
                entry = objectForFakeFormFile(ff);
        } else if (resolveFakeObjects && fw->isFakeForm()) {
            entry = objectForFakeForm(fw);
        } else {
            entry = firstWidgetDescendant(fw);
        }
        // A fake form whose object was removed stands for nothing; a null
        // entry would only crash the caller.
        if (entry)
            list->append(entry);
    }
    return list;
}

void Project::formOpened(FormWindow *fw)
{
    if (!fw->isFakeForm())
        emit newFormOpened(fw);
}
