// The lock that keeps two runs of the tool from changing one project at
// once: a kernel lock (flock) on a file beside the project file, held from
// before the read until the run ends, and gone with the process however it
// ends, so that no lock is ever stale.
#ifndef FORMPROJECT_TOOL_PROJECTLOCK_H
#define FORMPROJECT_TOOL_PROJECTLOCK_H

#include <QString>

class ProjectLock
{
public:
    enum class Result {
        Locked,   // held until the object goes
        Held,     // another run kept it for the whole wait; see owner()
        Foreign,  // something other than a lock file is there; see why()
        Unusable, // no lock file can be made there; see why()
    };

    explicit ProjectLock(const QString &lockFile);
    // Removes the lock file and releases the lock.
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    // Takes the lock, waiting at most waitMs for another run to finish.
    // Opening never blocks: a FIFO or a device at that name is no lock
    // file, and is waited out the same bounded time.
    Result lock(int waitMs);
    // Who holds the lock, as its holder wrote it: "process PID (APP) on HOST".
    QString owner() const { return owner_; }
    QString fileName() const { return name_; }
    QString why() const { return why_; }

private:
    bool openLockFile();
    bool stillNamed() const;

    QString name_;
    int fd_ = -1;
    bool locked_ = false;
    QString owner_;
    QString why_;
};

#endif
