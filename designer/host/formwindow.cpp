/*
 * Ties a form's window to its form file and to the main window. Both links are QPointers, so they
 * turn null by themselves when the other side is deleted. The constructor registers the window
 * with its form file and the destructor undoes that, while the main window is linked only by
 * attachMainWindow().
 */
#include "formwindow.h"

#include "formfile.h"
#include "mainwindow.h"

#include <QFileInfo>

FormWindow::FormWindow(FormFile *formFile, MainWindow *mainWindow, QWidget *parent,
                       const char *name)
    : QWidget(parent), ff(formFile), container(new QWidget(this))
{
    Q_UNUSED(mainWindow); // attached later, through attachMainWindow
    if (name)
        setObjectName(QString::fromLatin1(name));
    const QString base = formFile ? QFileInfo(formFile->fileName()).baseName() : QString();
    // "forms/login.ui" names the container "login"; without a form file or with an empty file name
    // it is "Form".
    container->setObjectName(base.isEmpty() ? QStringLiteral("Form") : base);
    if (ff)
        ff->setFormWindow(this);
}

FormWindow::~FormWindow()
{
    // Another window may have taken over the form file since, and its registration must stay.
    if (ff && ff->formWindow() == this)
        ff->setFormWindow(nullptr);
}

bool FormWindow::isFakeForm() const
{
    return objectName() == QLatin1String("qt_fakewindow");
}

void FormWindow::attachMainWindow(MainWindow *mainWindow)
{
    mw = mainWindow;
}

void FormWindow::reportUndoRedo(bool undoAvailable, bool redoAvailable, const QString &undoText,
                                const QString &redoText)
{
    emit undoRedoChanged(undoAvailable, redoAvailable, undoText, redoText);
}

FormFile *FormWindow::formFile() const
{
    return ff;
}

bool FormWindow::isAttached() const
{
    return !mw.isNull();
}

MainWindow *FormWindow::mainWindow() const
{
    return mw;
}
