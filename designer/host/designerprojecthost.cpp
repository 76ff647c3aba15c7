// The designer's side of the project model's host seam: each call goes to
// the class that does the work here. The one instance installs itself when
// the library is loaded, before any program code can make a project.
#include "project_host.h"

#include "databaseconnectioneditor.h"
#include "designerdatabaseimpl.h"
#include "designerprojectimpl.h"
#include "formfile.h"
#include "formwindow.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "pixmapcollection.h"
#include "qwfforms.h"
#include "resource.h"
#include "sourceeditor.h"
#include "sourcefile.h"
#include "workspace.h"

namespace {

// Turns the project model's calls into calls on the designer's own classes. It keeps no state, so
// what a call works on comes from its arguments or from the designer's globals, such as
// MainWindow::self and qwf_forms. Methods that call through a pointer do so without a null check,
// so the caller must pass a live object.
class DesignerProjectHost final : public ProjectHost
{
public:
    // Null before the first main window is built and after the current one is destroyed, so the
    // pointer is read anew on each call.
    MainWindow *mainWindow() override { return MainWindow::self; }
    // The upcast compiles only where MainWindow is a complete type, as it is here.
    QWidget *widget(MainWindow *mw) override { return mw; }
    bool singleProjectFlag(MainWindow *mw) override { return mw->singleProjectFlag(); }
    QMdiArea *qWorkspace(MainWindow *mw) override { return mw->qWorkspace(); }
    QList<QWidget *> workspaceWindows(MainWindow *mw) override
    {
        return mw->workspace()->windowList();
    }
    void editSource(MainWindow *mw, SourceFile *sf) override { mw->editSource(sf); }

    LanguageInterface *languageInterface(const QString &language) override
    {
        return MetaDataBase::languageInterface(language);
    }
    void addEntry(QObject *o) override { MetaDataBase::addEntry(o); }
    void removeEntry(QObject *o) override { MetaDataBase::removeEntry(o); }
    // The caller gets a read-only view of the live map, not a copy.
    const QMap<QWidget *, QString> *openForms() override { return qwf_forms; }

    PixmapCollection *newPixmapCollection(Project *project) override
    {
        return new PixmapCollection(project);
    }
    DesignerProjectImpl *newProjectInterface(Project *project) override
    {
        // Both interface objects are created without a QObject parent, so no parent deletes them;
        // destroy() below is the counterpart.
        return new DesignerProjectImpl(project);
    }
    DesignerDatabaseImpl *newDatabaseInterface(DatabaseConnection *conn) override
    {
        return new DesignerDatabaseImpl(conn);
    }
    FormFile *newFormFile(const QString &fileName, bool temp, Project *project,
                          const char *name) override
    {
        // The constructor adds the new form file to project when that is not null, so it is
        // registered before this returns.
        return new FormFile(fileName, temp, project, name);
    }
    SourceFile *newSourceFile(const QString &fileName, bool temp, Project *project) override
    {
        return new SourceFile(fileName, temp, project);
    }
    FormWindow *newFormWindow(FormFile *ff, MainWindow *mw, QWidget *parent,
                              const char *name) override
    {
        // The new window makes itself the window of ff at once, but does not keep mw: isAttached()
        // stays false until attachMainWindow() is called.
        return new FormWindow(ff, mw, parent, name);
    }
    // Deleting needs the complete type so that the destructor runs; a null pointer is harmless.
    void destroy(DesignerProjectImpl *iface) override { delete iface; }
    void destroy(DesignerDatabaseImpl *iface) override { delete iface; }
    void destroy(SourceFile *sf) override { delete sf; }
    bool editConnection(DatabaseConnection *conn) override
    {
        // The dialog lives only for this call, and exec() runs its own event loop, so other events
        // are handled while the caller waits. When the result is true, accept() has already copied
        // the fields into conn.
        DatabaseConnectionEditor editor(conn, nullptr, nullptr, true, Qt::WindowFlags());
        return editor.exec() != 0;
    }

    // qobject_cast gives null for an object of another class and for a null pointer, so these
    // three can be used to probe an object of unknown type.
    FormWindow *asFormWindow(QObject *o) override { return qobject_cast<FormWindow *>(o); }
    SourceEditor *asSourceEditor(QObject *o) override { return qobject_cast<SourceEditor *>(o); }
    SourceFile *asSourceFile(QObject *o) override { return qobject_cast<SourceFile *>(o); }

    QString fileName(FormFile *ff) override { return ff->fileName(); }
    // Changes only the stored name: no file on disk is renamed and the form is not marked as
    // modified.
    void setFileName(FormFile *ff, const QString &fileName) override { ff->setFileName(fileName); }
    // Resolved by the project when the form has one, otherwise against the current directory of
    // the process.
    QString absFileName(FormFile *ff) override { return ff->absFileName(); }
    FormWindow *formWindow(FormFile *ff) override { return ff->formWindow(); }
    bool isFakeForm(FormFile *ff) override { return ff->isFakeForm(); }
    bool isModified(FormFile *ff, int who) override { return ff->isModified(who); }
    bool save(FormFile *ff, bool withMsgBox, bool ignoreModified) override
    {
        return ff->save(withMsgBox, ignoreModified);
    }
    // After a true result the form window is deleted, so pointers obtained earlier from
    // formWindow(ff) must not be used any more.
    bool close(FormFile *ff) override { return ff->close(); }
    bool loadExtraSource(FormFile *ff, const QString &fileName, LanguageInterface *language,
                         bool hasFunctions) override
    {
        return Resource::loadExtraSource(ff, fileName, language, hasFunctions);
    }

    QWidget *widget(FormWindow *fw) override { return fw; }
    void setProject(FormWindow *fw, Project *project) override { fw->setProject(project); }
    FormFile *formFile(FormWindow *fw) override { return fw->formFile(); }
    bool isFakeForm(FormWindow *fw) override { return fw->isFakeForm(); }
    bool isAttached(FormWindow *fw) override { return fw->isAttached(); }
    // A null mw detaches the window again, since isAttached() only tests the stored pointer.
    void attachMainWindow(FormWindow *fw, MainWindow *mw) override { fw->attachMainWindow(mw); }

    QString fileName(SourceFile *sf) override { return sf->fileName(); }
    QString text(SourceFile *sf) override { return sf->text(); }
    void setText(SourceFile *sf, const QString &text) override { sf->setText(text); }
    bool isModified(SourceFile *sf) override { return sf->isModified(); }
    bool save(SourceFile *sf, bool ignoreModified) override { return sf->save(ignoreModified); }
    bool close(SourceFile *sf) override { return sf->close(); }
    SourceEditor *sourceEditor(SourceFile *sf) override { return sf->sourceEditor(); }

    FormWindow *formWindow(SourceEditor *editor) override { return editor->formWindow(); }
    SourceFile *sourceFile(SourceEditor *editor) override { return editor->sourceFile(); }
    QObject *editedObject(SourceEditor *editor) override { return editor->editedObject(); }
    void setFunction(SourceEditor *editor, const QString &function,
                     const QString &className) override
    {
        editor->setFunction(function, className);
    }
    void refresh(SourceEditor *editor, bool allowSave) override { editor->refresh(allowSave); }

    bool load(PixmapCollection *images, const QString &fileName) override
    {
        return images->load(fileName);
    }
};

// Must stay defined before installer: objects in one source file are constructed in order of
// definition, so the host exists before its address is handed out, and it is destroyed after
// installer.
DesignerProjectHost designerProjectHost;

struct Installer
{
    Installer() { ProjectHost::install(&designerProjectHost); }
} installer;

} // namespace
