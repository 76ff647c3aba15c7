// The bytes of a project file: read and written in the locale's 8-bit
// encoding, with a write that never leaves a damaged file behind.
#ifndef FORMPROJECT_PROJECTFILETEXT_H
#define FORMPROJECT_PROJECTFILETEXT_H

#include <QString>

// Reads the whole file into *text, decoded from the locale's encoding, with
// '\r' kept as it stands; a file that is not valid in that encoding is read
// as Latin-1, so that no byte is lost. False, with *text untouched, when the
// file is missing, or is there but is no regular file or cannot be read;
// in that case *error (when not null) says why, and stays empty for a
// missing file.
bool readProjectFileText(const QString &fileName, QString *text, QString *error = nullptr);

// Replaces the file with text, encoded in the locale's encoding, by writing
// a copy beside it and renaming the copy into place. False when anything
// fails, the file is write-protected, or text has a character the encoding
// cannot hold; the old file is then left as it was.
bool writeProjectFileText(const QString &fileName, const QString &text);

#endif
