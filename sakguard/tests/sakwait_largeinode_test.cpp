// The wait on a FIFO whose inode number needs more than 32 bits, as on an
// overlay whose layers lie on two file systems. A 32-bit build without the
// 64-bit file interfaces (_FILE_OFFSET_BITS=64) fails fstat and stat there
// with EOVERFLOW, and the guard would refuse the daemon's FIFO.
#include "sakwait.h"

#include "scratchdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit statuses of the child that sets up the overlay and waits.
enum ChildStatus : int {
    kChildSakAccepted = 0,
    kChildWaitRefused = 1,
    kChildNoNamespace = 77,
    kChildNoOverlay = 78,
    kChildSmallInode = 79,
    kChildSetupFailed = 80,
};

// In a private mount namespace: a FIFO on a tmpfs lower layer, seen through
// an overlay with an ext4 (or other) upper layer, whose inode numbers then
// carry the layer in their high bits. Waits for one SAK message on it.
[[noreturn]] void runChild(const std::string &base)
{
    // A guard stuck by a fault ends here instead of hanging the test.
    alarm(30);
    // The writer may find the FIFO's reader gone when the guard refuses it.
    signal(SIGPIPE, SIG_IGN);

    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        _exit(kChildNoNamespace);
    const std::string lower = base + "/lower";
    const std::string upper = base + "/upper";
    const std::string work = base + "/work";
    const std::string merged = base + "/merged";
    for (const std::string &dir : {lower, upper, work, merged}) {
        if (mkdir(dir.c_str(), 0700) != 0)
            _exit(kChildSetupFailed);
    }
    if (mount("tmpfs", lower.c_str(), "tmpfs", 0, "mode=0700") != 0)
        _exit(kChildNoOverlay);
    const std::string lowerFifo = lower + "/orvsak";
    if (mkfifo(lowerFifo.c_str(), 0600) != 0 || chmod(lowerFifo.c_str(), 0600) != 0)
        _exit(kChildSetupFailed);
    const std::string options =
        "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work + ",xino=on";
    if (mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
        _exit(kChildNoOverlay);

    const std::string fifo = merged + "/orvsak";
    struct statx sx;
    if (statx(AT_FDCWD, fifo.c_str(), 0, STATX_INO, &sx) != 0)
        _exit(kChildSetupFailed);
    if (sx.stx_ino <= UINT32_MAX)
        _exit(kChildSmallInode);

    // The daemon's side: attach as writer once the guard opens the FIFO,
    // and send the message. Left running: _exit ends it.
    std::thread([fifo] {
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            const ssize_t written =
                write(fd, orv_sak::kSakMessage, sizeof orv_sak::kSakMessage - 1);
            (void)written;
            pause();
        }
    }).detach();

    const int status = orv_sak::wait_for_sak(fifo.c_str(), geteuid(), [] { return true; });
    _exit(status == orv_sak::kExitSakAccepted ? kChildSakAccepted : kChildWaitRefused);
}

class SakWaitLargeInode : public ScratchDirTest
{
protected:
    SakWaitLargeInode() : ScratchDirTest("orv-sak-inode") {}
};

TEST_F(SakWaitLargeInode, FifoWithAnInodeNumberPast32BitsCarriesTheSak)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a private mount namespace and its mounts";

    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0)
        runChild(dir_.string());

    int status = 0;
    pid_t waited;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    ASSERT_EQ(waited, pid);
    ASSERT_TRUE(WIFEXITED(status))
        << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
        << " (SIGALRM: the wait hung)";
    switch (WEXITSTATUS(status)) {
    case kChildNoNamespace:
        GTEST_SKIP() << "no private mount namespace here";
    case kChildNoOverlay:
        GTEST_SKIP() << "no tmpfs and overlay mounts here";
    case kChildSmallInode:
        GTEST_SKIP() << "the overlay gave the FIFO an inode number within 32 bits";
    case kChildSetupFailed:
        FAIL() << "could not make the FIFO and its layers";
    case kChildWaitRefused:
        FAIL() << "the wait refused a trusted FIFO with a 64-bit inode number: built without "
                  "the 64-bit file interfaces?";
    default:
        EXPECT_EQ(WEXITSTATUS(status), kChildSakAccepted);
    }
}

} // namespace
