// Stand-in for the designer's clean-up of what a project lists but does not
// own: its form files, with their form windows, and its database
// connections. The designer deletes them when it closes the project.
#ifndef DESIGNERHOST_UNOWNEDMEMBERS_H
#define DESIGNERHOST_UNOWNEDMEMBERS_H

#include <QList>

class DatabaseConnection;
class FormFile;

// Deletes each form file's form window, then the form file, then each
// connection, each once; null entries are skipped. The project never looks at these
// once it is destroyed, so call this after deleting it, or take the lists
// out of a project that lives on.
void deleteUnownedMembers(const QList<FormFile *> &forms,
                          const QList<DatabaseConnection *> &connections);

#endif
