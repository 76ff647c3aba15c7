// Stand-in for the designer's source file: a non-form source file of a
// project, its text and its editor.
#ifndef DESIGNERHOST_SOURCEFILE_H
#define DESIGNERHOST_SOURCEFILE_H

#include <QObject>
#include <QPointer>
#include <QString>

class Project;
class SourceEditor;

class SourceFile : public QObject
{
    Q_OBJECT
public:
    // Registers itself with project (addSourceFile) when project is not
    // null. The file is not touched here: its text is read when first asked
    // for, since a project loads every member and most are never opened.
    SourceFile(const QString &fileName, bool temp, Project *project);
    ~SourceFile() override;

    QString fileName() const { return fn; }
    void setFileName(const QString &fileName) { fn = fileName; }
    // The file name resolved against the project's directory.
    QString absFileName() const;
    Project *project() const { return pro; }
    bool isTemp() const { return temp; }

    // The text of fileName, resolved against the project's directory, as
    // read on the first call (empty when that file cannot be read), or as
    // set since.
    QString text() const;
    // Replaces the text and marks the file modified.
    void setText(const QString &text);

    bool isModified() const { return modified; }
    void setModified(bool m) { modified = m; }

    // Writes the text back when it is modified (or ignoreModified is set);
    // an unmodified file writes nothing and succeeds. False when the file
    // cannot be written; it then stays modified.
    bool save(bool ignoreModified = false);
    // Times save() wrote the file.
    int writeCount() const { return writes; }

    // Closes the editor; false when the file refuses to close.
    bool close();
    void setCloseAllowed(bool allowed) { closeAllowed = allowed; }

    // The editor now showing the file, or null.
    SourceEditor *sourceEditor() const;
    void setEditor(SourceEditor *e);

private:
    // Reads the file into txt when it has not been read or set yet.
    void loadText() const;

    QString fn;
    bool temp;
    Project *pro;
    mutable QString txt;
    mutable bool textLoaded = false;
    bool modified = false;
    bool closeAllowed = true;
    int writes = 0;
    QPointer<SourceEditor> editor;
};

#endif
