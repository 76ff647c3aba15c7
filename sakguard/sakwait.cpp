#include "sakwait.h"

#include <cstring>

#include <fcntl.h>

namespace orv_sak {

bool fifo_is_trusted(const struct stat &st, uid_t owner)
{
    return S_ISFIFO(st.st_mode) && st.st_uid == owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int open_trusted_fifo(const char *path, int flags, uid_t owner)
{
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The check is made on what was opened, not on the path, so that the
    // file cannot be swapped between the check and the open.
    struct stat st;
    if (fstat(fd, &st) != 0 || !fifo_is_trusted(st, owner)) {
        close(fd);
        return -1;
    }
    return fd;
}

void drain_fifo(const char *path, uid_t owner)
{
    const int fd = open_trusted_fifo(path, O_RDONLY | O_NONBLOCK, owner);
    if (fd < 0)
        return;
    char chunk[kChunkBufferSize];
    while (read(fd, chunk, kReadSize) > 0) {
    }
    close(fd);
}

bool chunk_matches(const char *chunk)
{
    return std::strcmp(chunk, kSakMessage) == 0;
}

bool read_chunk_matches(int fd, char *chunk)
{
    ssize_t n = read(fd, chunk, kReadSize);
    if (n < 0)
        n = 0;
    chunk[n] = '\0';
    return chunk_matches(chunk);
}

// Whether path still names the file open on fd.
static bool path_names(const char *path, int fd)
{
    struct stat byPath;
    struct stat byFd;
    return stat(path, &byPath) == 0 && fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

int wait_for_sak(const char *path, uid_t owner, const std::function<bool()> &isActive)
{
    for (;;) {
        const int fd = open_trusted_fifo(path, O_RDONLY, owner);
        if (fd < 0)
            return kExitNoLocalConsole;
        // While no writer is attached each read returns at once; the pause
        // keeps that from spinning. A FIFO that its path no longer names
        // can get no writer again, so then the path is opened anew, as at
        // the start: that ends the wait unless a trusted FIFO is there.
        char chunk[kChunkBufferSize];
        bool matched;
        while (!(matched = read_chunk_matches(fd, chunk))) {
            if (chunk[0] == '\0' && !path_names(path, fd))
                break;
            usleep(kPauseMicroseconds);
        }
        close(fd);

        if (matched && isActive())
            return kExitSakAccepted;
        usleep(kPauseMicroseconds);
        drain_fifo(path, owner);
    }
}

bool skips_local_check(int argc, char *const argv[])
{
    return argc == 2 && std::strcmp(argv[1], kModeArgument) == 0;
}

int run_guard(int argc, char *const argv[], const GuardSteps &steps)
{
    const int verification = steps.verifyCaller();
    // Not being on a local console outranks any refusal of the caller.
    if (!skips_local_check(argc, argv) && !steps.isLocalConsole())
        return kExitNoLocalConsole;
    if (verification != 0)
        return verification;
    return steps.drainAndWait();
}

} // namespace orv_sak
