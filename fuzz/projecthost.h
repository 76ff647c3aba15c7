// What the project model's fuzz targets share: the designer host stand-in
// on the offscreen platform, with its main window (so that projects work on
// their own files rather than in single-project mode) and a scratch
// directory for the files of each input.
#ifndef ORV_FUZZ_PROJECTHOST_H
#define ORV_FUZZ_PROJECTHOST_H

#include <QByteArray>
#include <QString>

class Project;

namespace fuzzhost {

// Starts the application once; HOME becomes a scratch directory.
void start(int *argc, char ***argv);

// The scratch directory, empty at the start of each input (see reset()).
QString directory();
// Removes everything from the scratch directory.
void reset();
// Writes data to directory()/relative. Returns false when it cannot.
bool writeFile(const QString &relative, const QByteArray &data);
// The file's contents, or a null array.
QByteArray readFile(const QString &relative);

// Deletes the form files and database connections of a project, which it
// does not own (the designer deletes them), then the project.
void dispose(Project *project);

} // namespace fuzzhost

#endif
