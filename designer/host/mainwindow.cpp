/*
 * Opens source editors inside the main window's workspace and records the latest undo state.
 * MainWindow::self points at the window constructed last, until that one is destroyed. A source
 * file that already has an editor gets it shown again; otherwise editSource() builds an editor and
 * a frame around it whose lifetimes are tied together.
 */
#include "mainwindow.h"

#include "sourceeditor.h"
#include "sourcefile.h"
#include "workspace.h"

#include <QMdiSubWindow>

MainWindow *MainWindow::self = nullptr;

MainWindow::MainWindow(bool singleProject, QWidget *parent)
    : QMainWindow(parent), singleProject(singleProject), area(new Workspace(this))
{
    setCentralWidget(area);
    self = this;
}

MainWindow::~MainWindow()
{
    // A window built later may have taken over self, which must then stay set.
    if (self == this)
        self = nullptr;
}

QMdiArea *MainWindow::qWorkspace() const
{
    return area;
}

SourceEditor *MainWindow::editSource(SourceFile *sf)
{
    if (!sf)
        return nullptr;
    if (SourceEditor *editor = sf->sourceEditor()) {
        editor->show();
        return editor;
    }
    auto *editor = new SourceEditor;
    editor->setSourceFile(sf);
    QMdiSubWindow *frame = area->addSubWindow(editor);
    // Closing the frame deletes it together with the editor inside. The connection below covers
    // the other way: an editor deleted on its own leaves no empty frame behind. It uses
    // deleteLater() because destroyed() is emitted while the editor's destructor is still running.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QObject::destroyed, frame, &QObject::deleteLater);
    frame->show();
    return editor;
}

void MainWindow::updateUndoRedo(bool undoAvailable, bool redoAvailable, const QString &undoText,
                                const QString &redoText)
{
    undoRedo.undoAvailable = undoAvailable;
    undoRedo.redoAvailable = redoAvailable;
    undoRedo.undoText = undoText;
    undoRedo.redoText = redoText;
    // Counts calls, including those that change nothing.
    ++undoRedo.updates;
}
