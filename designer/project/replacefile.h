// Replacing a file whole, so that a failure at any step leaves the old file
// as it was: the new bytes go into a temporary file beside the file the name
// resolves to, are flushed and synced, take the old file's owner, group and
// mode, and only then are renamed into place.
//
//   FileReplacement r(name);
//   if (!r.open() || !r.write(bytes) || !r.finish() || !r.commit())
//       report(name, r.errorString());   // the old file is untouched
//
// Two files that must change together are each written and finished first
// and committed last, so that a failed write of either changes neither.
#ifndef FORMPROJECT_REPLACEFILE_H
#define FORMPROJECT_REPLACEFILE_H

#include "uniquefd.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class FileReplacement
{
public:
    enum class Mode {
        Replace,    // replace the file, or create it where nothing is
        CreateOnly, // create a name that is free; anything there fails (O_EXCL)
    };

    explicit FileReplacement(const QString &fileName, Mode mode = Mode::Replace);
    // Removes the temporary file unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Resolves the name and creates the temporary file beside what it names.
    // False, with errorString(), when the file there is write-protected or no
    // regular file, when the name is a symbolic link to nothing, when the
    // directory cannot be written, or (CreateOnly) when the name is taken.
    bool open();
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs the temporary to disk (a file system that allocates late reports
    // a full disk only here) and gives it the old file's owner, group and
    // mode. After it only commit() or cancel() remain.
    bool finish();
    // Renames the finished temporary into place. False, with errorString(),
    // when the rename fails; the old file is then as it was.
    bool commit();
    // Drops the temporary; the old file stays as it was.
    void cancel();

    // The file that is replaced: the name with its symbolic links resolved.
    QString target() const { return target_; }
    // The system's reason for the last failure, e.g. "Permission denied".
    QString errorString() const { return error_; }

    // Called with the target after every successful finish(), before the
    // caller decides to commit: lets a host's tests act at the moment the
    // temporary is complete. Null (the default) for none.
    using FinishedHook = void (*)(const QString &target);
    static void setFinishedHook(FinishedHook hook);

private:
    bool fail(const QString &why);
    bool failErrno();
    bool keepOwnerAndMode();

    QString fileName_;
    Mode mode_;
    QString target_;
    QString temporary_;
    orv::UniqueFd fd_;
    bool targetExists_ = false;
    uid_t oldOwner_ = 0;
    gid_t oldGroup_ = 0;
    unsigned oldMode_ = 0;
    QString error_;
};

// Replaces fileName with bytes in one call. False, with *error (when not
// null) the system's reason, when any step fails; the old file is then as
// it was.
bool replaceFile(const QString &fileName, const QByteArray &bytes, QString *error,
                 FileReplacement::Mode mode = FileReplacement::Mode::Replace);

#endif
