/*
 * Builds the login form for one database connection and copies values in two directions: from the
 * connection into the fields on construction, and back only when the user accepts. In between, the
 * edits live in the widgets alone, so cancelling has nothing to undo. The connection is held by
 * plain pointer and must outlive the dialog; with a null one, accepting stores nothing.
 */
#include "databaseconnectioneditor.h"

#include "databaseconnection.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

namespace {
int constructed = 0;
}

DatabaseConnectionEditor::DatabaseConnectionEditor(DatabaseConnection *connection, QWidget *parent,
                                                   const char *name, bool modal,
                                                   Qt::WindowFlags flags)
    : QDialog(parent, flags), conn(connection), user(new QLineEdit(this)),
      pass(new QLineEdit(this)), host(new QLineEdit(this)), port(new QSpinBox(this))
{
    // Counts constructions only; destroying an editor does not lower it.
    ++constructed;
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setWindowTitle(tr("Edit Database Connection"));
    pass->setEchoMode(QLineEdit::Password);
    // Must precede setValue(): a spin box starts with the range 0 to 99 and would clamp a port
    // such as 5432 to 99.
    port->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (conn) {
        user->setText(conn->userName);
        pass->setText(conn->password);
        host->setText(conn->hostName);
        port->setValue(conn->port);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &DatabaseConnectionEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("&Username:"), user);
    layout->addRow(tr("&Password:"), pass);
    layout->addRow(tr("&Hostname:"), host);
    layout->addRow(tr("P&ort:"), port);
    layout->addRow(buttons);
}

int DatabaseConnectionEditor::instances()
{
    return constructed;
}

void DatabaseConnectionEditor::accept()
{
    if (conn) {
        conn->userName = user->text();
        conn->password = pass->text();
        conn->hostName = host->text();
        conn->port = port->value();
    }
    // Runs last, so that exec() returns only after the connection holds the new values.
    QDialog::accept();
}
