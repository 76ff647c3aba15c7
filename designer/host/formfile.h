// Stand-in for the designer's form file: one form (.ui) of a project, with
// its form window while the form is open.
#ifndef DESIGNERHOST_FORMFILE_H
#define DESIGNERHOST_FORMFILE_H

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

class FormWindow;
class Project;

class FormFile : public QObject
{
    Q_OBJECT
public:
    // Registers itself with project (addFormFile) when project is not null.
    // The object name "qt_fakewindow" makes it the fake form file of an
    // application object.
    FormFile(const QString &fileName, bool temp, Project *project, const char *name = nullptr);
    ~FormFile() override;

    // A project makes one per member, by the hundred thousand: they come
    // from a pool (memberpool.h).
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size) noexcept;

    void setFileName(const QString &fileName) { fn = fileName; }
    QString fileName() const { return fn; }
    // The file name resolved against the project's directory.
    QString absFileName() const;
    Project *project() const { return pro; }
    bool isTemp() const;

    // Null while the form is closed.
    FormWindow *formWindow() const;
    void setFormWindow(FormWindow *window);

    // Closes the form window; false when the form refuses to close.
    bool close();
    void setCloseAllowed(bool allowed);

    // who: 1 the form, 2 its source, 3 either.
    bool isModified(int who = 3) const;
    void setModified(bool modified, int who = 3);

    // Writes the form when it is modified (or ignoreModified is set). A form
    // whose file does not exist yet is written as a minimal form file. An
    // unmodified form writes nothing and succeeds. False when the file cannot
    // be written; withMsgBox is accepted for the caller's convenience only.
    bool save(bool withMsgBox = true, bool ignoreModified = false);
    // Times save() wrote the file.
    int writeCount() const;

    bool isFakeForm() const;

    // The extra source text that Resource::loadExtraSource read for it.
    QString code() const;
    void setCode(const QString &code);

private:
    // Everything but the name and the project: a project holds many forms
    // that are never opened, edited or saved, and those cost only their
    // name. Made on the first change from the defaults.
    struct State;
    State &state();

    QString fn;
    Project *pro;
    std::unique_ptr<State> st;
};

#endif
