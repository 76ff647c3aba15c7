#include "unownedmembers.h"

#include "databaseconnection.h"
#include "formfile.h"
#include "formwindow.h"

#include <QSet>

void deleteUnownedMembers(const QList<FormFile *> &forms,
                          const QList<DatabaseConnection *> &connections)
{
    // A project lists a member twice when it was added twice.
    QSet<FormFile *> deletedForms;
    for (FormFile *ff : forms) {
        if (!ff || deletedForms.contains(ff))
            continue;
        deletedForms.insert(ff);
        // A form file does not own its open window; the designer closes both.
        delete ff->formWindow();
        delete ff;
    }
    QSet<DatabaseConnection *> deletedConnections;
    for (DatabaseConnection *conn : connections) {
        if (!conn || deletedConnections.contains(conn))
            continue;
        deletedConnections.insert(conn);
        delete conn;
    }
}
