// Keeps the tool from ever waiting on a dialog. The project model shows its
// warnings in message boxes and may run the connection editor; installed on
// the application, this writes what such a dialog says to standard error and
// rejects it as soon as its event loop runs.
//
//   DialogRefuser refuser;            // for the lifetime of the command
//   project->save(false);
//   if (refuser.refusedCount() > 0)  // the model met a failure it wanted to show
//       return 1;
#ifndef FORMPROJECT_TOOL_DIALOGREFUSER_H
#define FORMPROJECT_TOOL_DIALOGREFUSER_H

#include <QObject>
#include <QStringList>

class QDialog;

class DialogRefuser : public QObject
{
    Q_OBJECT
public:
    // Installs itself as an event filter of the application.
    DialogRefuser();
    ~DialogRefuser() override;

    // While one exists, message boxes are refused without a word: the
    // caller reports what they say in its own words.
    class Quiet
    {
    public:
        explicit Quiet(DialogRefuser &r) : refuser(r) { ++refuser.quiet; }
        ~Quiet() { --refuser.quiet; }
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;

    private:
        DialogRefuser &refuser;
    };

    // Modal dialogs refused so far, and what each said.
    int refusedCount() const { return int(said.size()); }
    QStringList messages() const { return said; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refuse(QDialog *dialog);
    QStringList said;
    int quiet = 0;
};

// "caption: text" of a message box, or the title of another dialog.
QString dialogMessage(const QDialog *dialog);

#endif
