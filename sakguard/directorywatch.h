// Tells, without a timer, when the entry of one name in a directory may
// have changed: created, removed, renamed to or from, or the directory
// itself moved or removed. The guard uses it while no writer is attached,
// to go back to the FIFO's path when the daemon replaces its FIFO.
//
// One instance serves one watch at a time. Removing a watch is cheap, but
// closing an instance that still holds one waits for the kernel to retire
// it, some milliseconds: the guard ends a watch as soon as a writer is back
// and keeps the instance until it exits.
#ifndef ORV_SAKGUARD_DIRECTORYWATCH_H
#define ORV_SAKGUARD_DIRECTORYWATCH_H

#include "uniquefd.h"

#include <string>

namespace orv_sak {

class DirectoryWatch
{
public:
    // valid() is false when no watch can be made, for example when the
    // user has used up the kernel's watch instances.
    DirectoryWatch();
    DirectoryWatch(const DirectoryWatch &) = delete;
    DirectoryWatch &operator=(const DirectoryWatch &) = delete;

    bool valid() const { return bool(fd_); }
    // A descriptor that poll(2) reports readable when events are queued.
    int fd() const { return fd_.get(); }

    // Starts watching the entry name in directory (not followed when it is
    // a symbolic link), in place of any earlier watch, whose events are
    // dropped. Returns false when it cannot.
    bool watch(const std::string &directory, const std::string &name);
    // Ends the watch, if any.
    void unwatch();

    // Takes the queued events without waiting. Returns true when one of
    // them may concern the entry: its name, the directory itself, or a lost
    // event queue. Events about other entries are dropped.
    bool entryChanged();

private:
    orv::UniqueFd fd_;
    int watch_ = -1;
    std::string name_;
};

} // namespace orv_sak

#endif // ORV_SAKGUARD_DIRECTORYWATCH_H
