//
//  W A R N I N G
//  -------------
//
// This file is not part of the project model's interface. It is shared by
// the model's saving files and may change from one build to the next.
//
// A change to the connections file that a save has prepared but not yet
// made: a new file written beside the old one, or the old file to remove.
#ifndef FORMPROJECT_CONNECTIONSCHANGE_P_H
#define FORMPROJECT_CONNECTIONSCHANGE_P_H

#include "regularfile.h"
#include "replacefile.h"

#include <QString>

#include <memory>

struct ConnectionsChange
{
    // The file DBFILE names, resolved against the project's directory.
    QString path;
    // The new file, finished and waiting to be renamed into place.
    std::unique_ptr<FileReplacement> replacement;
    // The connections file to remove, a symbolic link resolved; empty for none.
    QString removal;
    // What the path stood for when it was checked; a file swapped in since
    // is neither replaced nor removed.
    bool existed = false;
    FileIdentity identity;

    // A removal clears DBFILE; a save that fails puts it back, so that the
    // project still names the file that is still there.
    QString *description = nullptr;
    QString oldDescription;
    bool done = false;

    ConnectionsChange() = default;
    ConnectionsChange(const ConnectionsChange &) = delete;
    ConnectionsChange &operator=(const ConnectionsChange &) = delete;
    ~ConnectionsChange()
    {
        if (description && !done)
            *description = oldDescription;
    }
};

#endif
