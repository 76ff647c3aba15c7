#include "directorywatch.h"

#include <climits>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace orv_sak {

DirectoryWatch::DirectoryWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

bool DirectoryWatch::watch(const std::string &directory, const std::string &name)
{
    unwatch();
    if (!fd_)
        return false;
    entryChanged(); // what an earlier watch left
    name_ = name;
    const uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                            IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
    watch_ = inotify_add_watch(fd_.get(), directory.c_str(), events);
    return watch_ >= 0;
}

void DirectoryWatch::unwatch()
{
    if (watch_ >= 0)
        inotify_rm_watch(fd_.get(), watch_);
    watch_ = -1;
}

bool DirectoryWatch::entryChanged()
{
    // Room for at least one event with the longest name, aligned as the
    // kernel writes them.
    alignas(struct inotify_event) char buffer[16 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
    bool changed = false;
    for (;;) {
        const ssize_t n = read(fd_.get(), buffer, sizeof buffer);
        if (n <= 0)
            return changed;
        std::size_t at = 0;
        while (std::size_t(n) - at >= sizeof(struct inotify_event)) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const std::size_t size = sizeof event + event.len;
            if (size > std::size_t(n) - at)
                return true; // a torn record: look at the path again
            const char *name = buffer + at + sizeof event;
            // Events with no name are about the directory itself.
            if (event.len == 0 || (event.mask & (IN_Q_OVERFLOW | IN_IGNORED)) ||
                (strnlen(name, event.len) == name_.size() &&
                 std::memcmp(name, name_.data(), name_.size()) == 0))
                changed = true;
            at += size;
        }
    }
}

} // namespace orv_sak
