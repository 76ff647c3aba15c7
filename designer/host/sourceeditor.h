// Stand-in for the designer's source editor: a window that shows the code of
// a form or of a source file.
#ifndef DESIGNERHOST_SOURCEEDITOR_H
#define DESIGNERHOST_SOURCEEDITOR_H

#include <QPointer>
#include <QString>
#include <QWidget>

class FormWindow;
class QPlainTextEdit;
class SourceFile;

class SourceEditor : public QWidget
{
    Q_OBJECT
public:
    explicit SourceEditor(QWidget *parent = nullptr);
    ~SourceEditor() override;

    // Shows a source file; the file becomes the edited object.
    void setSourceFile(SourceFile *sf);
    // Shows the code of a form; the form's top-level widget (or the given
    // object) becomes the edited object.
    void setFormWindow(FormWindow *fw, QObject *edited = nullptr);
    // Binds the editor to no object (the edited object becomes null).
    void unbind();

    // The form whose code the editor shows, or null.
    FormWindow *formWindow() const;
    // The source file it shows when it shows no form.
    SourceFile *sourceFile() const;
    // The object the editor is bound to, null when none.
    QObject *editedObject() const;

    // Moves the cursor to a function.
    void setFunction(const QString &function, const QString &className);
    QString currentFunction() const { return function; }

    // Shows the source file's text again.
    void refresh(bool allowSave);
    int refreshCount() const { return refreshes; }
    QString shownText() const;

private:
    QPointer<FormWindow> fw;
    QPointer<SourceFile> sf;
    QPointer<QObject> edited;
    QPlainTextEdit *view;
    QString function;
    int refreshes = 0;
};

#endif
