// Stand-in for the designer's connection editor: a modal dialog in which
// the user changes the login data of a database connection.
#ifndef DESIGNERHOST_DATABASECONNECTIONEDITOR_H
#define DESIGNERHOST_DATABASECONNECTIONEDITOR_H

#include <QDialog>

class DatabaseConnection;
class QLineEdit;
class QSpinBox;

class DatabaseConnectionEditor : public QDialog
{
    Q_OBJECT
public:
    // The fields show the connection's user name, password, host name and
    // port. Accepting the dialog writes them back into the connection;
    // rejecting it (exec() returns 0) leaves the connection as it was.
    DatabaseConnectionEditor(DatabaseConnection *connection, QWidget *parent = nullptr,
                             const char *name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = Qt::WindowFlags());

    DatabaseConnection *connection() const { return conn; }

    // The editor's fields, for whoever fills in the dialog.
    QLineEdit *userNameEdit() const { return user; }
    QLineEdit *passwordEdit() const { return pass; }
    QLineEdit *hostNameEdit() const { return host; }
    QSpinBox *portEdit() const { return port; }

    // Times an editor was constructed in this process, for tests.
    static int instances();

public slots:
    void accept() override;

private:
    DatabaseConnection *conn;
    QLineEdit *user;
    QLineEdit *pass;
    QLineEdit *host;
    QSpinBox *port;
};

#endif
