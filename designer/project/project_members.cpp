// Form files, source files and application objects of a project, and the
// fake form files and windows through which application objects are edited.
#include "project.h"

#include "project_host.h"
#include "project_p.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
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
        if (file != ignore && sameString(projectHost().fileName(file), filename))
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
    if (!projectHost().close(ff))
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
    if (!projectHost().close(sf))
        return false;
    sourceFiles_.removeOne(sf);
    sourceFileKeys_.remove(sf);
    modified_ = true;
    // Receivers may still look at the file; it goes only after they ran.
    emit sourceFileRemoved(sf);
    projectHost().destroy(sf);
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
    ProjectHost &host = projectHost();
    for (File *file : files) {
        const QString name = host.fileName(file);
        if (file != ignore && !name.isEmpty() && self->makeAbsolute(name) == wanted)
            return file;
    }
    return nullptr;
}

// Reads the code that belongs to an application object when its fake form
// file exists on disk. A failed read is not reported: the object is added all
// the same.
static void loadFakeFormExtraSource(FormFile *ff, LanguageInterface *language)
{
    ProjectHost &host = projectHost();
    const QString absName = host.absFileName(ff);
    if (!QFile::exists(absName))
        return;
    host.loadExtraSource(ff, absName, language, false);
}

void Project::addObject(QObject *o)
{
    // Registering the fake form file marks the project modified; an
    // application object is not a change of its own.
    const bool wasModified = modified_;
    ProjectHost &host = projectHost();

    objects_.append(o);

    // The fake form file registers itself with this project.
    FormFile *ff = host.newFormFile(QString(), false, this, fakeWindowName);
    host.setFileName(ff, QLatin1String("__APPOBJ") + o->objectName() + QLatin1String(".ui"));
    // A second entry for the same object hides the first in lookups.
    fakeFormFiles_.insert(o, ff);
    host.addEntry(o);

    if (hasGUI()) {
        MainWindow *mw = host.mainWindow();
        QMdiArea *workspace = mw ? host.qWorkspace(mw) : nullptr;
        FormWindow *fw = host.newFormWindow(ff, mw, workspace, fakeWindowName);
        QWidget *window = host.widget(fw);
        host.setProject(fw, this);
        loadFakeFormExtraSource(ff, languagePlugin());
        if (mw) {
            host.attachMainWindow(fw, mw);
            // Let the workspace frame the new window before it is sized.
            QApplication::sendPostedEvents(workspace, workspaceChildInsertedEvent);
            connect(window, "2undoRedoChanged( bool, bool, const QString &, const QString & )",
                    host.widget(mw),
                    "1updateUndoRedo( bool, bool, const QString &, const QString & )");
        }
        // Without a main window the window has no frame and stays hidden
        // until designerCreated() attaches it.
        if (QWidget *frame = window->parentWidget()) {
            frame->setFixedSize(1, 1);
            window->show();
        }
    } else {
        loadFakeFormExtraSource(ff, languagePlugin());
    }

    emit objectAdded(o);
    modified_ = wasModified;
}

void Project::removeObject(QObject *o)
{
    const bool wasModified = modified_;

    objects_.removeOne(o);
    projectHost().removeEntry(o);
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
    ProjectHost &host = projectHost();
    for (auto it = fakeFormFiles_.cbegin(); it != fakeFormFiles_.cend(); ++it) {
        if (host.formWindow(it.value()) == fw || host.formFile(fw) == it.value())
            return it.key();
    }
    return nullptr;
}

QObjectList *Project::formList(bool resolveFakeObjects) const
{
    ProjectHost &host = projectHost();
    auto *list = new QObjectList;
    for (FormFile *ff : formFiles_) {
        QObject *entry = nullptr;
        FormWindow *fw = host.formWindow(ff);
        if (!fw) {
            if (host.isFakeForm(ff))
                entry = objectForFakeFormFile(ff);
        } else if (resolveFakeObjects && host.isFakeForm(fw)) {
            entry = objectForFakeForm(fw);
        } else {
            entry = firstWidgetDescendant(host.widget(fw));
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
    if (!projectHost().isFakeForm(fw))
        emit newFormOpened(fw);
}
