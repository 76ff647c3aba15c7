/*
 * Watches the application's events for modal dialogs being shown, records and usually prints what
 * each says, then queues its rejection. The recorded list feeds the refused count, so callers can
 * detect a failure the model only displayed.
 */
#include "dialogrefuser.h"

#include "console.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

DialogRefuser::DialogRefuser()
{
    // The application object must already exist here.
    QCoreApplication::instance()->installEventFilter(this);
}

DialogRefuser::~DialogRefuser()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool DialogRefuser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && (dialog->isModal() || dialog->windowModality() != Qt::NonModal))
            refuse(dialog);
    }
    // The event passes on, so the dialog really is shown before it is rejected.
    return QObject::eventFilter(watched, event);
}

void DialogRefuser::refuse(QDialog *dialog)
{
    const QString message = dialogMessage(dialog);
    said.append(message);
    // Quiet silences message boxes only; they are still recorded and counted, and other dialogs
    // are still printed.
    if (quiet == 0 || !qobject_cast<QMessageBox *>(dialog))
        printError(message);
    // Rejecting while the dialog is being shown would come before exec()
    // starts its event loop, which would then wait for good; the queued call
    // runs inside that loop.
    QPointer<QDialog> guard(dialog);
    // The dialog may be deleted before the timer fires, hence the guard.
    QTimer::singleShot(0, dialog, [guard] {
        if (guard)
            guard->reject();
    });
}

QString dialogMessage(const QDialog *dialog)
{
    if (auto *box = qobject_cast<const QMessageBox *>(dialog)) {
        QString text = box->text();
        // "Failed\n\n" titled "Save" becomes "Save: Failed".
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return box->windowTitle().isEmpty() ? text
                                            : box->windowTitle() + QStringLiteral(": ") + text;
    }
    return QStringLiteral("refused the dialog \"") + dialog->windowTitle() +
           QStringLiteral("\": formproject asks no questions");
}
