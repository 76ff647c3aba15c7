// Stand-in for the designer's source file: a non-form source file of a
// project, its text and its editor.
#ifndef DESIGNERHOST_SOURCEFILE_H
#define DESIGNERHOST_SOURCEFILE_H

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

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

    // A project makes one per member, by the hundred thousand: they come
    // from a pool (memberpool.h).
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size) noexcept;

    QString fileName() const { return fn; }
    void setFileName(const QString &fileName) { fn = fileName; }
    // The file name resolved against the project's directory.
    QString absFileName() const;
    Project *project() const { return pro; }
    bool isTemp() const;

    // The text of fileName, resolved against the project's directory, as
    // read on the first call (empty when that file cannot be read), or as
    // set since.
    QString text() const;
    // Why the file, though there, could not be read ("a FIFO, not a regular
    // file"); empty when it was read or is missing. Reads it if not yet read.
    QString readError() const;
    // Replaces the text and marks the file modified.
    void setText(const QString &text);

    bool isModified() const;
    void setModified(bool m);

    // Writes the text back when it is modified (or ignoreModified is set);
    // an unmodified file writes nothing and succeeds. False when the file
    // cannot be written; it then stays modified.
    bool save(bool ignoreModified = false);
    // Times save() wrote the file.
    int writeCount() const;

    // Closes the editor; false when the file refuses to close.
    bool close();
    void setCloseAllowed(bool allowed);

    // The editor now showing the file, or null.
    SourceEditor *sourceEditor() const;
    void setEditor(SourceEditor *e);

private:
    // Everything but the name and the project: a project holds many files
    // that are never opened, edited or saved, and those cost only their
    // name. Made on the first change from the defaults.
    struct State;
    State &state() const;
    // Reads the file into the state's text when it has not been read or set.
    void loadText() const;

    QString fn;
    Project *pro;
    mutable std::unique_ptr<State> st;
};

#endif
