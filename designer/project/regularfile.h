// Reading the files a project names (its project file, its connections
// file, its members) only when they are regular files: a FIFO would block
// the read for good and a device such as /dev/zero would never end it.
#ifndef FORMPROJECT_REGULARFILE_H
#define FORMPROJECT_REGULARFILE_H

#include "uniquefd.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Which file a name stood for when it was read: a later look at the name
// tells whether it still is that file.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &o) const { return device == o.device && inode == o.inode; }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
};

enum class RegularFileRead {
    Read,    // *bytes holds the whole file
    Missing, // nothing of that name (or a dangling symbolic link)
    Refused, // there, but not a regular file, too large or unreadable
};

// The size above which a member or project file is refused: far above any
// real one, small enough that a runaway file cannot exhaust memory.
constexpr qint64 defaultMaxBytes()
{
    return qint64(256) << 20;
}

// Reads the whole of fileName into *bytes, following a symbolic link, when
// it is a regular file of at most maxBytes. Otherwise *bytes is left as it
// was and, for Refused, *error says why, naming what kind of file it is
// ("a FIFO, not a regular file"). The check is made on the opened file, so
// a file swapped in between cannot get past it.
// *identity (when not null) is the file that was read.
RegularFileRead readRegularFile(const QString &fileName, QByteArray *bytes, QString *error,
                                qint64 maxBytes = defaultMaxBytes(),
                                FileIdentity *identity = nullptr);

// Opens fileName to read as readRegularFile() does, with the same checks
// made on the opened file, for a caller that reads it a piece at a time.
// An invalid descriptor, with *result Missing or Refused and *error as
// readRegularFile() gives them, when it does not open such a file; the
// file may still grow past maxBytes while it is read. *size (when not
// null) is its size when opened.
orv::UniqueFd openRegularFile(const QString &fileName, RegularFileRead *result, QString *error,
                              qint64 maxBytes = defaultMaxBytes(), FileIdentity *identity = nullptr,
                              qint64 *size = nullptr);

// The file fileName itself names, a symbolic link not followed. False when
// there is nothing of that name.
bool identityOf(const QString &fileName, FileIdentity *identity);

#endif
