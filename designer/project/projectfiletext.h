// The bytes of a project file: read and written as UTF-8, every other byte
// kept as it stands, with a write that never leaves a damaged file behind.
#ifndef FORMPROJECT_PROJECTFILETEXT_H
#define FORMPROJECT_PROJECTFILETEXT_H

#include "editedtext.h"

#include <QString>

class FileReplacement;

// Reads the whole file into *text, decoded from UTF-8, with '\r' kept as it
// stands. A byte that is no part of valid UTF-8 is read as the lone low
// surrogate U+DC80 + (byte - 0x80), which writeProjectFileText turns back
// into that byte, so that no byte is lost or re-encoded. False, with *text
// untouched, when the file is missing, or is there but is no regular file or
// cannot be read; in that case *error (when not null) says why, and stays
// empty for a missing file.
bool readProjectFileText(const QString &fileName, QString *text, QString *error = nullptr);

// Whether the file is a regular file that holds exactly the bytes of text,
// a text that readProjectFileText gave: read and compared without a decoded
// copy of the file. False when it differs or cannot be read.
bool projectFileHolds(const QString &fileName, const QString &text);

// Replaces the file with text, encoded as UTF-8 (byte escapes as their
// bytes), through FileReplacement (see replacefile.h). False, with *error
// (when not null) the reason, when anything fails, the file is
// write-protected, or text has a lone surrogate that is no byte escape; the
// old file is then left as it was.
bool writeProjectFileText(const QString &fileName, const QString &text, QString *error = nullptr);
// The same for an edited text, written a stretch at a time as its pieces
// come: the edited text is never built whole.
bool writeProjectFileText(const QString &fileName, const EditedText &text,
                          QString *error = nullptr);

// Writes text into file, opened here and finished but not committed, so
// that the caller renames it into place together with other files. False,
// with *error the reason, as above.
bool writeProjectFileText(FileReplacement &file, const QString &text, QString *error);
bool writeProjectFileText(FileReplacement &file, const EditedText &text, QString *error);

#endif
