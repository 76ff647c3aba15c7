// Answering the modal dialogs and message boxes that the code under test
// runs, from the test, without a user.
//
//   ModalAnswerer answer([](QWidget *dialog) { clickButton(dialog, "&Cancel"); });
//   project.save();                 // runs a message box; answered at once
//   EXPECT_EQ(answer.seen().size(), 1);
//
// The answerer polls for the active modal widget while the dialog's event
// loop runs and hands each new one to the callback, which must close it
// (accept, reject or click a button). Dialogs are answered in the order they
// appear; the answerer stops after `limit` dialogs.
#ifndef FORMPROJECT_TESTS_SUPPORT_MODALANSWERER_H
#define FORMPROJECT_TESTS_SUPPORT_MODALANSWERER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// What a dialog showed when it was answered.
struct SeenDialog
{
    QString className;      // e.g. "QMessageBox", "DatabaseConnectionEditor"
    QString title;          // window title (a message box's caption)
    QString text;           // a message box's text, else empty
    QStringList buttons;    // button texts, in the order of their roles
    int defaultButton = -1; // index into buttons, -1 when none
    int escapeButton = -1;  // index into buttons, -1 when none
    QString icon;           // "warning", "information", "critical", "question" or ""
};

class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget *dialog)>;

    // Answers up to limit dialogs with answer.
    explicit ModalAnswerer(Answer answer, int limit = 1);
    // Answers dialogs in turn, one answer per dialog.
    explicit ModalAnswerer(QList<Answer> answers);
    ~ModalAnswerer() override;

    const QList<SeenDialog> &seen() const { return dialogs; }

private:
    void poll();

    QList<Answer> answers;
    int limit;
    QList<SeenDialog> dialogs;
    QPointer<QWidget> last;
    QTimer timer;
};

// Describes a dialog as SeenDialog.
SeenDialog describeDialog(QWidget *dialog);
// Clicks the button whose text is text (in a message box or a button box).
// False when there is no such button.
bool clickButton(QWidget *dialog, const QString &text);
// Accepts or rejects a QDialog.
void acceptDialog(QWidget *dialog);
void rejectDialog(QWidget *dialog);

// Installed by main(): rejects any modal dialog that stays open for more
// than a few seconds and fails the running test, so that a forgotten answer
// never hangs the suite.
class ModalGuard : public QObject
{
    Q_OBJECT
public:
    explicit ModalGuard(int graceMs = 5000);

private:
    void check();
    QTimer timer;
    QPointer<QWidget> watched;
    qint64 since = 0;
    int graceMs;
};

#endif
