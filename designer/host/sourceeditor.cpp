/*
 * Shows the text of either a source file or a form in a plain text view. Binding one clears the
 * other, which is how refresh() knows where to fetch the text. The bound objects are held through
 * QPointer, so they read as null once deleted. Text flows from the object to the view; nothing
 * here writes it back.
 */
#include "sourceeditor.h"

#include "formfile.h"
#include "formwindow.h"
#include "sourcefile.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

SourceEditor::SourceEditor(QWidget *parent) : QWidget(parent), view(new QPlainTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

SourceEditor::~SourceEditor()
{
    // The file may have been given another editor since; that link must survive this one's end.
    if (sf && sf->sourceEditor() == this)
        sf->setEditor(nullptr);
}

void SourceEditor::setSourceFile(SourceFile *file)
{
    fw = nullptr;
    sf = file;
    edited = file;
    if (file)
        file->setEditor(this);
    view->setPlainText(file ? file->text() : QString());
}

void SourceEditor::setFormWindow(FormWindow *window, QObject *object)
{
    sf = nullptr;
    fw = window;
    edited = object ? object : (window ? window->mainContainer() : nullptr);
    view->setPlainText(window && window->formFile() ? window->formFile()->code() : QString());
}

void SourceEditor::unbind()
{
    edited = nullptr;
}

void SourceEditor::setFunction(const QString &func, const QString &)
{
    function = func;
    // Put the cursor on the function's name, where there is one.
    const int at = view->toPlainText().indexOf(func);
    // indexOf() gives -1 for no match, which leaves the cursor alone; an empty name matches at 0.
    if (at >= 0) {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(at);
        view->setTextCursor(cursor);
    }
}

void SourceEditor::refresh(bool)
{
    ++refreshes;
    if (sf)
        view->setPlainText(sf->text());
    else if (fw && fw->formFile())
        view->setPlainText(fw->formFile()->code());
}

QString SourceEditor::shownText() const
{
    return view->toPlainText();
}

FormWindow *SourceEditor::formWindow() const
{
    return fw;
}

SourceFile *SourceEditor::sourceFile() const
{
    return sf;
}

QObject *SourceEditor::editedObject() const
{
    return edited;
}
