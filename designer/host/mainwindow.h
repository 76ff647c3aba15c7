// Stand-in for the designer's main window: the one instance (`self`), the
// single-project flag, the workspace of form and source windows, and the
// undo/redo state the form windows report.
#ifndef DESIGNERHOST_MAINWINDOW_H
#define DESIGNERHOST_MAINWINDOW_H

#include <QMainWindow>
#include <QString>

class QMdiArea;
class SourceEditor;
class SourceFile;
class Workspace;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Becomes `self` until it is destroyed.
    explicit MainWindow(bool singleProject = false, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The designer's main window, null while none exists.
    static MainWindow *self;

    bool singleProjectFlag() const { return singleProject; }
    void setSingleProjectFlag(bool on) { singleProject = on; }

    QMdiArea *qWorkspace() const;
    Workspace *workspace() const { return area; }

    // Opens (or raises) an editor for the source file in the workspace and
    // returns it; afterwards sf->sourceEditor() is that editor.
    SourceEditor *editSource(SourceFile *sf);

    // The last undo/redo state reported through updateUndoRedo.
    struct UndoRedoState
    {
        bool undoAvailable = false;
        bool redoAvailable = false;
        QString undoText;
        QString redoText;
        int updates = 0;
    };
    UndoRedoState undoRedoState() const { return undoRedo; }

public slots:
    void updateUndoRedo(bool undoAvailable, bool redoAvailable, const QString &undoText,
                        const QString &redoText);

private:
    bool singleProject;
    Workspace *area;
    UndoRedoState undoRedo;
};

#endif
