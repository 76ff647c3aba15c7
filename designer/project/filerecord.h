// What the last load or the last save of a project did: the step that
// failed, on which file, and the system's reason, so that a host reports a
// failure as the model met it instead of working it out from the disk.
//
//   project->save(false);
//   if (project->lastSave().failed())
//       print(project->lastSave().message()); // "q.pro: cannot save: Permission denied"
#ifndef FORMPROJECT_FILERECORD_H
#define FORMPROJECT_FILERECORD_H

#include <QString>

struct FileRecord
{
    enum class Step {
        None,                  // nothing failed
        ReadProjectFile,       // the project file is there but could not be read
        ReadConnectionsFile,   // the connections file is there but could not be read
        WriteConnectionsFile,  // the connections file could not be replaced
        RemoveConnectionsFile, // the connections file could not be removed
        SaveMemberFile,        // a source file or form could not be saved
        WriteProjectFile,      // the project file could not be replaced
        RefuseEdit,            // the edit cannot be made soundly; file and line say where
    };

    Step failedStep = Step::None;
    QString file; // as the project names it
    int line = 0; // for RefuseEdit, the line of the file; else 0
    QString reason;

    bool failed() const { return failedStep != Step::None; }

    // One line for the user: "FILE: cannot save: REASON", "FILE: cannot
    // read: REASON", or for a refused edit "FILE:LINE: REASON". Empty when
    // nothing failed.
    QString message() const
    {
        switch (failedStep) {
        case Step::None:
            return QString();
        case Step::ReadProjectFile:
        case Step::ReadConnectionsFile:
            return file + QStringLiteral(": cannot read: ") + reason;
        case Step::RemoveConnectionsFile:
            return file + QStringLiteral(": cannot remove: ") + reason;
        case Step::WriteConnectionsFile:
        case Step::SaveMemberFile:
        case Step::WriteProjectFile:
            return file + QStringLiteral(": cannot save: ") + reason;
        case Step::RefuseEdit:
            return line > 0 ? file + QLatin1Char(':') + QString::number(line) +
                                  QStringLiteral(": ") + reason
                            : file + QStringLiteral(": ") + reason;
        }
        return QString();
    }
};

#endif
