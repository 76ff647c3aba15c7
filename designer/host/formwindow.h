// Stand-in for the designer's form window: a widget that holds the form's
// top-level widget.
#ifndef DESIGNERHOST_FORMWINDOW_H
#define DESIGNERHOST_FORMWINDOW_H

#include <QPointer>
#include <QString>
#include <QWidget>

class FormFile;
class MainWindow;
class Project;

class FormWindow : public QWidget
{
    Q_OBJECT
public:
    // Becomes formFile's form window. The object name "qt_fakewindow" makes
    // it the fake form window of an application object. The form's top-level
    // widget is created as its first child.
    FormWindow(FormFile *formFile, MainWindow *mainWindow, QWidget *parent,
               const char *name = nullptr);
    ~FormWindow() override;

    void setProject(Project *project) { pro = project; }
    Project *project() const { return pro; }
    FormFile *formFile() const;
    bool isFakeForm() const;

    // The form's top-level widget.
    QWidget *mainContainer() const { return container; }

    // Binds the window to the main window; isAttached() is then true.
    void attachMainWindow(MainWindow *mainWindow);
    bool isAttached() const;
    MainWindow *mainWindow() const;

    // Emits undoRedoChanged as an edit of the form would.
    void reportUndoRedo(bool undoAvailable, bool redoAvailable, const QString &undoText,
                        const QString &redoText);

signals:
    void undoRedoChanged(bool undoAvailable, bool redoAvailable, const QString &undoText,
                         const QString &redoText);

private:
    QPointer<FormFile> ff;
    QPointer<MainWindow> mw;
    Project *pro = nullptr;
    QWidget *container;
};

#endif
