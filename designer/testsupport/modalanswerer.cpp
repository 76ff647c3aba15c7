/*
 * Finds modal dialogs by polling, since a dialog's exec() blocks the test while its nested event
 * loop still delivers timer events. ModalAnswerer records each new dialog through describeDialog()
 * and then runs a callback on it; ModalGuard watches the same active modal widget more slowly and
 * closes one that outstays its grace time. Both depend on an event loop running in their own
 * thread.
 */
#include "modalanswerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning:
        return QStringLiteral("warning");
    case QMessageBox::Information:
        return QStringLiteral("information");
    case QMessageBox::Critical:
        return QStringLiteral("critical");
    case QMessageBox::Question:
        return QStringLiteral("question");
    default:
        return QString();
    }
}

// A message box's buttons in the order of their roles (accepting before
// rejecting), as its button box lays them out; else the dialog's buttons.
QList<QAbstractButton *> buttonsOf(QWidget *dialog)
{
    if (auto *box = qobject_cast<QMessageBox *>(dialog))
        return box->buttons();
    if (auto *bb = dialog->findChild<QDialogButtonBox *>())
        return bb->buttons();
    return dialog->findChildren<QAbstractButton *>();
}

} // namespace

SeenDialog describeDialog(QWidget *dialog)
{
    SeenDialog seen;
    seen.className = QString::fromLatin1(dialog->metaObject()->className());
    seen.title = dialog->windowTitle();
    const QList<QAbstractButton *> buttons = buttonsOf(dialog);
    for (QAbstractButton *b : buttons)
        seen.buttons.append(b->text());
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        seen.text = box->text();
        seen.icon = iconName(box->icon());
        // indexOf() gives -1 for a null button, which is how a box without a default or escape
        // button is recorded.
        seen.defaultButton = int(buttons.indexOf(box->defaultButton()));
        seen.escapeButton = int(buttons.indexOf(box->escapeButton()));
    }
    return seen;
}

bool clickButton(QWidget *dialog, const QString &text)
{
    const QList<QAbstractButton *> buttons = buttonsOf(dialog);
    for (QAbstractButton *b : buttons) {
        // The match is exact, mnemonic included: "Cancel" does not find a button labelled
        // "&Cancel".
        if (b->text() == text) {
            b->click();
            return true;
        }
    }
    return false;
}

void acceptDialog(QWidget *dialog)
{
    if (auto *d = qobject_cast<QDialog *>(dialog))
        d->accept();
}

void rejectDialog(QWidget *dialog)
{
    if (auto *d = qobject_cast<QDialog *>(dialog))
        d->reject();
}

ModalAnswerer::ModalAnswerer(Answer answer, int limit) : answers({answer}), limit(limit)
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start();
}

// The limit equals the number of answers, which keeps the index in poll() within the list; an
// empty list gives limit 0, so no dialog is answered.
ModalAnswerer::ModalAnswerer(QList<Answer> list) : answers(list), limit(int(list.size()))
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // The same dialog stays active over several 10 ms polls until it closes; comparing with last
    // keeps it from being answered twice.
    if (!modal || !modal->isVisible() || modal == last || dialogs.size() >= limit)
        return;
    // The dialog is recorded before the callback runs, because the callback may open another
    // dialog, whose event loop re-enters poll(), or may destroy this one.
    last = modal;
    dialogs.append(describeDialog(modal));
    // With three answers, the second dialog brings dialogs.size() to 2 and gets answers.at(1); a
    // single answer serves every dialog up to the limit.
    const Answer &answer = answers.size() == 1 ? answers.first() : answers.at(dialogs.size() - 1);
    answer(modal);
}

ModalGuard::ModalGuard(int graceMs) : graceMs(graceMs)
{
    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, this, &ModalGuard::check);
    timer.start();
}

void ModalGuard::check()
{
    QWidget *modal = QApplication::activeModalWidget();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!modal) {
        watched = nullptr;
        return;
    }
    // A newly seen dialog starts the clock. With the default grace, it is closed at the first tick
    // 5000 ms or more after this one.
    if (modal != watched) {
        watched = modal;
        since = now;
        return;
    }
    if (now - since < graceMs)
        return;
    const SeenDialog seen = describeDialog(modal);
    ADD_FAILURE() << "modal " << seen.className.toStdString() << " \"" << seen.title.toStdString()
                  << "\" was left unanswered: " << seen.text.toStdString();
    // Forgetting the dialog gives one that refuses to close a new grace period, so it is reported
    // once per period, not at every tick.
    watched = nullptr;
    if (auto *d = qobject_cast<QDialog *>(modal))
        d->reject();
    else
        modal->close();
}
