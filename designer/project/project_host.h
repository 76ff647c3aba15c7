//
//  W A R N I N G
//  -------------
//
// This file is not part of the project model's interface. It is shared by
// the model's own files and the hosts built with it in this tree, and may
// change from one build to the next.
//
// Everything the project model asks of the application that hosts it. The
// model is built without the host: it holds the host's objects as opaque
// pointers and reaches the host's code only through the ProjectHost that
// the host installs, so a reader finds the whole seam here, and the linker
// refuses a call that goes around it. Of the host's headers the model reads
// only the plug-in interfaces and the plain PixmapCollection.
#ifndef FORMPROJECT_PROJECT_HOST_H
#define FORMPROJECT_PROJECT_HOST_H

#include <QEvent>
#include <QList>
#include <QMap>
#include <QString>

class DatabaseConnection;
class DesignerDatabaseImpl;
class DesignerProjectImpl;
class FormFile;
class FormWindow;
class LanguageInterface;
class MainWindow;
class PixmapCollection;
class Project;
class QMdiArea;
class QObject;
class QWidget;
class SourceEditor;
class SourceFile;

// The posted event that asks the workspace to frame the windows put into it;
// delivering it at once frames them before they are sized.
inline constexpr QEvent::Type workspaceChildInsertedEvent = QEvent::Type(70);

class ProjectHost
{
public:
    // Makes host the one the model calls; the host installs itself once, and
    // it stays installed for the life of the process. Null uninstalls.
    static void install(ProjectHost *host);

    virtual ~ProjectHost() = default;

    // --- The main window, null while none exists ---
    virtual MainWindow *mainWindow() = 0;
    virtual QWidget *widget(MainWindow *mw) = 0;
    virtual bool singleProjectFlag(MainWindow *mw) = 0;
    virtual QMdiArea *qWorkspace(MainWindow *mw) = 0;
    // The widgets of the workspace's windows, in window order.
    virtual QList<QWidget *> workspaceWindows(MainWindow *mw) = 0;
    virtual void editSource(MainWindow *mw, SourceFile *sf) = 0;

    // --- The meta data base ---
    // The plug-in of a language, or null.
    virtual LanguageInterface *languageInterface(const QString &language) = 0;
    virtual void addEntry(QObject *o) = 0;
    virtual void removeEntry(QObject *o) = 0;
    // Open form widgets to form file paths; null while the host keeps none.
    virtual const QMap<QWidget *, QString> *openForms() = 0;

    // --- Objects the project creates; each is the caller's ---
    virtual PixmapCollection *newPixmapCollection(Project *project) = 0;
    virtual DesignerProjectImpl *newProjectInterface(Project *project) = 0;
    virtual DesignerDatabaseImpl *newDatabaseInterface(DatabaseConnection *conn) = 0;
    // A form file or source file registers itself with its project.
    virtual FormFile *newFormFile(const QString &fileName, bool temp, Project *project,
                                  const char *name) = 0;
    virtual SourceFile *newSourceFile(const QString &fileName, bool temp, Project *project) = 0;
    virtual FormWindow *newFormWindow(FormFile *ff, MainWindow *mw, QWidget *parent,
                                      const char *name) = 0;
    virtual void destroy(DesignerProjectImpl *iface) = 0;
    virtual void destroy(DesignerDatabaseImpl *iface) = 0;
    virtual void destroy(SourceFile *sf) = 0;
    // Runs the modal connection editor on conn; false when it was cancelled.
    virtual bool editConnection(DatabaseConnection *conn) = 0;

    // --- What the model asks of the host's objects ---
    // o as one of the host's window or file classes, or null.
    virtual FormWindow *asFormWindow(QObject *o) = 0;
    virtual SourceEditor *asSourceEditor(QObject *o) = 0;
    virtual SourceFile *asSourceFile(QObject *o) = 0;

    virtual QString fileName(FormFile *ff) = 0;
    virtual void setFileName(FormFile *ff, const QString &fileName) = 0;
    virtual QString absFileName(FormFile *ff) = 0;
    virtual FormWindow *formWindow(FormFile *ff) = 0;
    virtual bool isFakeForm(FormFile *ff) = 0;
    virtual bool isModified(FormFile *ff, int who) = 0;
    virtual bool save(FormFile *ff, bool withMsgBox, bool ignoreModified) = 0;
    virtual bool close(FormFile *ff) = 0;
    virtual bool loadExtraSource(FormFile *ff, const QString &fileName, LanguageInterface *language,
                                 bool hasFunctions) = 0;

    virtual QWidget *widget(FormWindow *fw) = 0;
    virtual void setProject(FormWindow *fw, Project *project) = 0;
    virtual FormFile *formFile(FormWindow *fw) = 0;
    virtual bool isFakeForm(FormWindow *fw) = 0;
    virtual bool isAttached(FormWindow *fw) = 0;
    virtual void attachMainWindow(FormWindow *fw, MainWindow *mw) = 0;

    virtual QString fileName(SourceFile *sf) = 0;
    virtual QString text(SourceFile *sf) = 0;
    virtual void setText(SourceFile *sf, const QString &text) = 0;
    virtual bool isModified(SourceFile *sf) = 0;
    virtual bool save(SourceFile *sf, bool ignoreModified) = 0;
    virtual bool close(SourceFile *sf) = 0;
    virtual SourceEditor *sourceEditor(SourceFile *sf) = 0;

    virtual FormWindow *formWindow(SourceEditor *editor) = 0;
    virtual SourceFile *sourceFile(SourceEditor *editor) = 0;
    virtual QObject *editedObject(SourceEditor *editor) = 0;
    virtual void setFunction(SourceEditor *editor, const QString &function,
                             const QString &className) = 0;
    virtual void refresh(SourceEditor *editor, bool allowSave) = 0;

    virtual bool load(PixmapCollection *images, const QString &fileName) = 0;
};

// The installed host. A model used before its host installed itself is a
// programming error, and ends the process.
ProjectHost &projectHost();

#endif
