#include "sakwait.h"

#include "directorywatch.h"
#include "uniquefd.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>

namespace orv_sak {

bool fifo_is_trusted(const struct stat &st, uid_t owner)
{
    return S_ISFIFO(st.st_mode) && st.st_uid == owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool directory_is_trusted(const struct stat &st, uid_t owner)
{
    return S_ISDIR(st.st_mode) && st.st_uid == owner &&
           ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0);
}

namespace {

// Opens name in the directory at, without following a symbolic link, and
// keeps the descriptor only when the directory opened is trusted.
orv::UniqueFd openTrustedDirectory(int at, const std::string &name, uid_t owner)
{
    orv::UniqueFd fd(openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !directory_is_trusted(st, owner))
        return orv::UniqueFd();
    return fd;
}

// The three last parts of path: the parent directory, the FIFO's directory
// and the FIFO's name. False when path is not absolute or not deep enough.
bool splitFifoPath(const std::string &path, std::string *parent, std::string *directory,
                   std::string *name)
{
    const std::size_t nameAt = path.rfind('/');
    if (path.empty() || path[0] != '/' || nameAt == std::string::npos || nameAt == 0)
        return false;
    const std::size_t directoryAt = path.rfind('/', nameAt - 1);
    *name = path.substr(nameAt + 1);
    *directory = path.substr(directoryAt + 1, nameAt - directoryAt - 1);
    *parent = directoryAt == 0 ? "/" : path.substr(0, directoryAt);
    return !name->empty() && !directory->empty();
}

} // namespace

int open_trusted_fifo(const char *path, int flags, uid_t owner)
{
    std::string parent, directory, name;
    if (!splitFifoPath(path, &parent, &directory, &name))
        return -1;
    // Each step opens relative to the directory checked before it, and the
    // checks are made on what was opened, so that nothing on the way can
    // be swapped between a check and the next open.
    const orv::UniqueFd parentFd = openTrustedDirectory(AT_FDCWD, parent, owner);
    if (!parentFd)
        return -1;
    const orv::UniqueFd directoryFd = openTrustedDirectory(parentFd.get(), directory, owner);
    if (!directoryFd)
        return -1;
    orv::UniqueFd fd(openat(directoryFd.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !fifo_is_trusted(st, owner))
        return -1;
    return fd.release();
}

void drain_fifo(const char *path, uid_t owner)
{
    const orv::UniqueFd fd(open_trusted_fifo(path, O_RDONLY | O_NONBLOCK, owner));
    if (!fd)
        return;
    char chunk[kChunkBufferSize];
    while (read(fd.get(), chunk, kReadSize) > 0) {
    }
}

bool chunk_matches(const char *chunk)
{
    return std::strcmp(chunk, kSakMessage) == 0;
}

std::size_t read_chunk(int fd, char *chunk)
{
    ssize_t n = read(fd, chunk, kReadSize);
    if (n < 0)
        n = 0;
    chunk[n] = '\0';
    return std::size_t(n);
}

bool read_chunk_matches(int fd, char *chunk)
{
    read_chunk(fd, chunk);
    return chunk_matches(chunk);
}

namespace {

bool sameFile(int a, int b)
{
    struct stat sa;
    struct stat sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Replaces fd with fresh, when both are the same FIFO. Returns whether
// they were; otherwise fresh is closed and fd kept.
bool takeIfSameFifo(orv::UniqueFd &fd, orv::UniqueFd fresh)
{
    if (!fresh || !sameFile(fd.get(), fresh.get()))
        return false;
    fd = std::move(fresh);
    return true;
}

void setBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    // Should this fail, a read that finds nothing comes back here, and the
    // next wait is as quiet.
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

enum class WriterWait { Wrote, Left, PathChanged, CannotWatch };

// Sleeps until a writer has written into fd (opened without blocking, after
// the last writer left), until a writer came and left without writing, or
// until the watched entry may have changed.
WriterWait sleepUntilWritten(int fd, DirectoryWatch &watch)
{
    for (;;) {
        pollfd waits[2] = {{fd, POLLIN, 0}, {watch.fd(), POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return WriterWait::CannotWatch;
        }
        // What came on the FIFO is read before the path is looked at again,
        // as a read would have taken it.
        if (waits[0].revents & POLLIN)
            return WriterWait::Wrote;
        if (waits[1].revents != 0 && watch.entryChanged())
            return WriterWait::PathChanged;
        if (waits[0].revents != 0)
            return WriterWait::Left;
    }
}

// Called when a read on fd finds no writer. Waits without a timer until a
// writer writes again, and returns true with fd ready to read, blocking.
// Returns false when the path no longer names the FIFO on fd, or names
// nothing trusted.
bool awaitWriter(const char *path, uid_t owner, orv::UniqueFd &fd, DirectoryWatch &watch)
{
    const std::string full(path);
    const std::size_t nameAt = full.rfind('/');
    bool watching = watch.watch(full.substr(0, nameAt), full.substr(nameAt + 1));
    while (watching) {
        // A descriptor opened now reports no hang-up until a writer has come
        // and gone, which the old one, having seen a writer leave, always
        // would. The path is watched first, so that a change after this
        // open is seen.
        if (!takeIfSameFifo(fd,
                            orv::UniqueFd(open_trusted_fifo(path, O_RDONLY | O_NONBLOCK, owner)))) {
            watch.unwatch();
            return false;
        }
        const WriterWait wait = sleepUntilWritten(fd.get(), watch);
        if (wait == WriterWait::Left)
            continue;
        // Before the message is read, so that the watch is retired while
        // the guard goes on, not when it exits.
        watch.unwatch();
        if (wait == WriterWait::Wrote) {
            setBlocking(fd.get());
            return true;
        }
        if (wait == WriterWait::PathChanged)
            return false;
        watching = false;
    }
    // Without a watch, wait for a writer in a blocking open of the path: a
    // FIFO replaced while no writer is attached is then not noticed.
    return takeIfSameFifo(fd, orv::UniqueFd(open_trusted_fifo(path, O_RDONLY, owner)));
}

// Reads chunks from fd until the SAK message. Returns true then, or false
// when the path has stopped naming the FIFO while no writer was attached.
bool readUntilMessage(const char *path, uid_t owner, orv::UniqueFd &fd, DirectoryWatch &watch)
{
    char chunk[kChunkBufferSize];
    for (;;) {
        const std::size_t n = read_chunk(fd.get(), chunk);
        if (chunk_matches(chunk))
            return true;
        if (n == 0 && !awaitWriter(path, owner, fd, watch))
            return false;
    }
}

} // namespace

int wait_for_sak(const char *path, uid_t owner, const std::function<bool()> &isActive)
{
    DirectoryWatch watch;
    for (;;) {
        bool matched;
        {
            orv::UniqueFd fd(open_trusted_fifo(path, O_RDONLY, owner));
            if (!fd)
                return kExitNoLocalConsole;
            matched = readUntilMessage(path, owner, fd, watch);
        }

        if (matched && isActive())
            return kExitSakAccepted;
        usleep(kPauseMicroseconds);
        drain_fifo(path, owner);
    }
}

} // namespace orv_sak
