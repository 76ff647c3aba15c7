// What the guard meets when things go wrong around it: its FIFO removed or
// replaced while it waits, helper tools that print a megabyte, nothing, or
// hang until they are killed, and a parent whose /proc entries vanish
// because it exits early. Each case must end in the result sakguard(8)
// gives, an exit status or a default, and never in a crash or an endless wait.
#include "callerverification.h"
#include "consolesession.h"
#include "helpercommand.h"
#include "sakwait.h"

#include "procwatch.h"
#include "rowprint.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A scratch directory of the test's own.
class ScratchDir : public ScratchDirTest
{
protected:
    ScratchDir() : ScratchDirTest("sakguard-failures") {}
};

// A scratch directory with the FIFO's directory in it, as /tmp holds
// /tmp/orvsocket-global, and nothing at the FIFO's path yet.
class FifoScratch : public ScratchDir
{
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        if (HasFatalFailure())
            return;
        const fs::path socketDir = dir_ / "orvsocket";
        ASSERT_EQ(mkdir(socketDir.c_str(), 0755), 0);
        fifo_ = (socketDir / "orvsak").string();
        // A write that finds no reader must fail, not kill the test.
        previousSigpipe_ = signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override
    {
        signal(SIGPIPE, previousSigpipe_);
        ScratchDir::TearDown();
    }

    // Puts a new FIFO at the path in one step, as rename(2) does, so that the
    // path never names nothing in between.
    void replaceFifo()
    {
        const std::string fresh = fifo_ + ".new";
        ASSERT_EQ(mkfifo(fresh.c_str(), 0600), 0);
        ASSERT_EQ(rename(fresh.c_str(), fifo_.c_str()), 0);
    }

    std::string fifo_;

private:
    void (*previousSigpipe_)(int) = SIG_DFL;
};

// The wait loop in a child process, so that a wait that never ends can be
// told from one that ends, and killed. The child dies with the test, so
// that a test that crashes leaves no guard behind holding its output open.
class WaitingChild
{
public:
    explicit WaitingChild(const std::string &fifo)
    {
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(99);
            _exit(orv_sak::wait_for_sak(fifo.c_str(), getuid(), [] { return true; }));
        }
    }
    ~WaitingChild()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::string task() const { return "/proc/" + std::to_string(pid_); }

    // The child's exit status, or -1 when it is still waiting after limit.
    int exitStatus(std::chrono::milliseconds limit)
    {
        int status = 0;
        const bool ended = orv_sak_test::wait_until(
            [&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        if (!ended)
            return -1;
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// The bytes waiting in the FIFO that fd is open on; -1 when it cannot tell.
int pendingOn(int fd)
{
    int n = -1;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Opens fifo for writing once a reader has it open; -1 after limit.
int openWriterOnceRead(const std::string &fifo, std::chrono::milliseconds limit)
{
    int fd = -1;
    orv_sak_test::wait_until(
        [&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, limit);
    return fd;
}

// Writes the SAK message on writer until the guard has ended, at most 50
// times: a drain may swallow one sent while it runs, and one sent between
// the drain and the wait's open finds no reader. Returns the exit status,
// or -1 when the guard is still waiting.
int sendUntilEnded(WaitingChild &guard, int writer)
{
    int status = -1;
    for (int i = 0; i < 50 && status < 0; ++i) {
        const ssize_t n = write(writer, "SAK\n\r", 5);
        EXPECT_TRUE(n == 5 || (n < 0 && errno == EPIPE)) << std::strerror(errno);
        status = guard.exitStatus(200ms);
    }
    return status;
}

enum class Replacement {
    Nothing,
    Directory,
    SymlinkToFile,
    NewFifo,
    DirectoryMovedAway,
    DirectoryMovedAwayAndRemade,
};

struct VanishCase
{
    const char *name;
    Replacement replacement;
    int status; // what the wait returns
};

void PrintTo(const VanishCase &c, std::ostream *os)
{
    static const char *const replacements[] = {
        "nothing",
        "a directory",
        "a symbolic link to a file",
        "a new FIFO",
        "nothing, its directory moved away",
        "a new FIFO in a new directory, the old one moved away"};
    static_assert(std::size(replacements) == int(Replacement::DirectoryMovedAwayAndRemade) + 1,
                  "a name for each replacement");
    *os << c.name << ": replaced by " << replacements[int(c.replacement)] << ", wait gives "
        << c.status;
}

class FifoVanishes : public FifoScratch, public ::testing::WithParamInterface<VanishCase>
{
};

// The daemon attaches once and goes; then the FIFO is taken away while the
// guard waits for a writer. A FIFO that no path names can never bring the
// key again, so the guard must go back to the path: missing or untrusted,
// that ends the wait with 6; a new FIFO there is waited on as the old one
// was.
TEST_P(FifoVanishes, WhileTheGuardWaitsEndsAsAtTheStart)
{
    const VanishCase &c = GetParam();
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    WaitingChild guard(fifo_);
    ASSERT_TRUE(guard.started());

    const int writer = openWriterOnceRead(fifo_, 10s);
    ASSERT_GE(writer, 0) << "the guard never opened the FIFO";
    ASSERT_EQ(write(writer, "x", 1), 1);
    close(writer); // from now on its reads find no writer
    ASSERT_TRUE(orv_sak_test::wait_until(
        [&] { return orv_sak_test::polling_fifo(guard.task(), fifo_); }, 10s))
        << "the guard never went to sleep waiting for a writer";

    switch (c.replacement) {
    case Replacement::Nothing:
        ASSERT_EQ(unlink(fifo_.c_str()), 0);
        break;
    case Replacement::Directory:
        ASSERT_EQ(unlink(fifo_.c_str()), 0);
        ASSERT_EQ(mkdir(fifo_.c_str(), 0700), 0);
        break;
    case Replacement::SymlinkToFile: {
        const std::string plain = (dir_ / "plain").string();
        std::ofstream(plain) << "SAK\n\r";
        ASSERT_EQ(unlink(fifo_.c_str()), 0);
        fs::create_symlink(plain, fifo_);
        break;
    }
    case Replacement::NewFifo:
        replaceFifo();
        break;
    // The FIFO goes with its directory: only the directory's own events
    // tell that the path names something else now.
    case Replacement::DirectoryMovedAway: {
        const std::string directory = fs::path(fifo_).parent_path().string();
        ASSERT_EQ(rename(directory.c_str(), (directory + ".old").c_str()), 0);
        break;
    }
    case Replacement::DirectoryMovedAwayAndRemade: {
        // Exchanged in one step, so that the path never names nothing, which
        // would rightly end the wait.
        const std::string directory = fs::path(fifo_).parent_path().string();
        const std::string fresh = directory + ".new";
        ASSERT_EQ(mkdir(fresh.c_str(), 0755), 0);
        ASSERT_EQ(mkfifo((fresh + "/orvsak").c_str(), 0600), 0);
        ASSERT_EQ(renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, directory.c_str(), RENAME_EXCHANGE),
                  0)
            << std::strerror(errno);
        break;
    }
    }

    if (c.status == 0) {
        const int fresh = openWriterOnceRead(fifo_, 10s);
        ASSERT_GE(fresh, 0) << "the guard never went back to the path";
        const int status = sendUntilEnded(guard, fresh);
        close(fresh);
        EXPECT_EQ(status, c.status) << "the SAK on the new FIFO did not end the wait";
        return;
    }
    EXPECT_EQ(guard.exitStatus(10s), c.status)
        << "still waiting 10 s after its FIFO was taken away (-1: killed by the test)";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FifoVanishes,
    ::testing::Values(VanishCase{"removed", Replacement::Nothing, 6},
                      VanishCase{"replacedByADirectory", Replacement::Directory, 6},
                      VanishCase{"replacedByASymlinkToAFile", Replacement::SymlinkToFile, 6},
                      VanishCase{"replacedByANewFifo", Replacement::NewFifo, 0},
                      VanishCase{"directoryMovedAway", Replacement::DirectoryMovedAway, 6},
                      VanishCase{"directoryMovedAwayAndRemade",
                                 Replacement::DirectoryMovedAwayAndRemade, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// While the daemon keeps the FIFO open, its path may change under it: the
// guard reads what arrives on the FIFO it has.
TEST_F(FifoScratch, RemovedFifoStillCarriesTheAttachedWritersMessage)
{
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    WaitingChild guard(fifo_);
    ASSERT_TRUE(guard.started());
    const int writer = openWriterOnceRead(fifo_, 10s);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(unlink(fifo_.c_str()), 0);
    ASSERT_EQ(write(writer, "SAK\n\r", 5), 5);
    EXPECT_EQ(guard.exitStatus(10s), 0);
    close(writer);
}

// The daemon puts a new FIFO in place while still attached to the old one,
// and a SAK waits in the new one when the old writer goes. The guard must not
// take the new FIFO for the one it was reading: it starts over, as at the
// start, so what waited there is drained, and only a SAK sent after counts.
TEST_F(FifoScratch, MessageQueuedInAReplacementFifoIsDrainedNotTaken)
{
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    WaitingChild guard(fifo_);
    ASSERT_TRUE(guard.started());
    const int oldWriter = openWriterOnceRead(fifo_, 10s);
    ASSERT_GE(oldWriter, 0) << "the guard never opened the FIFO";
    ASSERT_TRUE(orv_sak_test::wait_until(
        [&] { return orv_sak_test::blocked_in_fifo_read(guard.task(), fifo_); }, 10s))
        << "the guard never blocked in its read";

    replaceFifo();
    // Read and write: it opens without a reader, and it can tell what waits.
    const int newFifo = open(fifo_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(newFifo, 0);
    ASSERT_EQ(write(newFifo, "SAK\n\r", 5), 5);
    close(oldWriter);

    // The old FIFO's descriptor reads as "... (deleted)": blocked in a read
    // of the path is blocked on the new FIFO.
    int status = -1;
    ASSERT_TRUE(orv_sak_test::wait_until(
        [&] {
            status = guard.exitStatus(0ms);
            return status >= 0 || (pendingOn(newFifo) == 0 &&
                                   orv_sak_test::blocked_in_fifo_read(guard.task(), fifo_));
        },
        10s))
        << "the guard neither ended nor went back to its wait on the new FIFO";
    ASSERT_EQ(status, -1) << "the SAK queued in the new FIFO before the guard got there counted";

    ASSERT_EQ(write(newFifo, "SAK\n\r", 5), 5);
    EXPECT_EQ(guard.exitStatus(10s), 0) << "a SAK on the new FIFO did not end the wait";
    close(newFifo);
}

// Whether the guard stays asleep, not woken once, over a tenth of a second.
::testing::AssertionResult sleepsQuietly(const WaitingChild &guard)
{
    const long long before = orv_sak_test::context_switches(guard.task());
    std::this_thread::sleep_for(100ms);
    const long long after = orv_sak_test::context_switches(guard.task());
    if (before < 0 || after < 0)
        return ::testing::AssertionFailure() << "cannot read the guard's context switches";
    if (after != before)
        return ::testing::AssertionFailure() << "woken " << after - before << " times";
    return ::testing::AssertionSuccess();
}

// The daemon goes away and comes back, to the same FIFO: while it is away
// the guard sleeps without a timer, and what the returning writer sends
// ends the wait. A writer that comes and goes without writing does not
// wake it for good.
TEST_F(FifoScratch, WithoutAWriterTheGuardSleepsUntilOneWrites)
{
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    WaitingChild guard(fifo_);
    ASSERT_TRUE(guard.started());
    int writer = openWriterOnceRead(fifo_, 10s);
    ASSERT_GE(writer, 0) << "the guard never opened the FIFO";
    ASSERT_TRUE(orv_sak_test::wait_until(
        [&] { return orv_sak_test::blocked_in_fifo_read(guard.task(), fifo_); }, 10s));
    EXPECT_TRUE(sleepsQuietly(guard)) << "with the writer attached and silent";

    for (const char *sent : {"x", ""}) {
        if (*sent != '\0') {
            ASSERT_EQ(write(writer, sent, 1), 1);
        }
        // The writer's leaving wakes the guard once; only the sleep after
        // that one is the wait for the next writer.
        const long long switches = orv_sak_test::context_switches(guard.task());
        close(writer);
        ASSERT_TRUE(orv_sak_test::wait_until(
            [&] {
                return orv_sak_test::context_switches(guard.task()) > switches &&
                       orv_sak_test::polling_fifo(guard.task(), fifo_);
            },
            10s))
            << "the guard never went to sleep waiting for a writer";
        EXPECT_TRUE(sleepsQuietly(guard))
            << "with no writer, after one that sent \"" << sent << "\"";
        writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0) << "the guard has no reader open while it waits";
    }
    ASSERT_EQ(write(writer, "SAK\n\r", 5), 5);
    EXPECT_EQ(guard.exitStatus(10s), 0) << "the returning writer's SAK did not end the wait";
    close(writer);
}

// ---------------------------------------------------------------------------
// Helper tools that misbehave, run through the shell as the guard runs them.

const char *const kHelperEnvironment[] = {"PATH=/usr/bin:/bin", nullptr};

QString runHelper(const std::string &script)
{
    return orv_sak::run_shell_command("/bin/sh", script.c_str(), kHelperEnvironment);
}

// Answers both tool commands with the scripts given.
orv_sak::CommandRunner helpers(const std::string &sessionList, const std::string &foreground)
{
    return [=](const char *cmd) {
        return runHelper(std::string(cmd) == orv_sak::kSessionListCommand ? sessionList
                                                                          : foreground);
    };
}

struct HelperCase
{
    const char *name;
    std::string sessionList; // script standing in for "halvoctl list"
    std::string foreground;  // script standing in for "fgconsole"
    bool local;              // the answers for DISPLAY=:0
    bool active;
};

void PrintTo(const HelperCase &c, std::ostream *os)
{
    *os << c.name << ": session list " << shown(c.sessionList) << ", foreground "
        << shown(c.foreground) << " -> local " << c.local << ", active " << c.active;
}

class MisbehavingHelpers : public ::testing::TestWithParam<HelperCase>
{
};

TEST_P(MisbehavingHelpers, LeadToTheDocumentedDefaults)
{
    const HelperCase &c = GetParam();
    const orv_sak::CommandRunner run = helpers(c.sessionList, c.foreground);
    EXPECT_EQ(orv_sak::is_vt_local_for(":0", run), c.local);
    EXPECT_EQ(orv_sak::is_vt_active_for(":0", run), c.active);
}

const std::string kMegabyte = "head -c 1048576 /dev/zero | tr '\\000' x";
const std::string kMegabyteOfDigits = "head -c 1048576 /dev/zero | tr '\\000' 7";

INSTANTIATE_TEST_SUITE_P(Table, MisbehavingHelpers,
                         ::testing::Values(
                             // A megabyte with no TAB is one record, and no display name.
                             HelperCase{"listOfAMegabyte", kMegabyte, "echo 7", false, true},
                             // Our display listed after a megabyte of junk is still found.
                             HelperCase{"listedAfterAMegabyte", kMegabyte + "; printf '\\t:0,vt7'",
                                        "echo 8", true, false},
                             // A number of a million digits is no number.
                             HelperCase{"terminalNumberOfAMegabyte", "printf ':0,vt7\\t:1,vt8'",
                                        kMegabyteOfDigits, true, true},
                             HelperCase{"bothPrintNothing", "true", "true", false, true},
                             HelperCase{"bothPrintNothingAndFail", "exit 1", "exit 1", false, true},
                             HelperCase{"terminalNumberPrintsNothing", "printf ':0,vt7\\t:1,vt8'",
                                        "true", true, true},
                             HelperCase{"binaryJunk", "head -c 4096 /dev/urandom | tr -d '\\t'",
                                        "head -c 64 /dev/urandom | tr -d '0-9 \\n'", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A helper that hangs: the guard has no time-out and waits for it, but once
// the helper is killed it goes on with what was printed before.
class HangingHelper : public ScratchDir
{
protected:
    // A script that prints output, records its process id, then hangs; the
    // sleep bounds the hang should the test fail to kill it.
    std::string hangingScript(const std::string &output) const
    {
        return "printf '" + output + "'; echo $$ > " + pidFile() + "; exec sleep 30";
    }
    std::string pidFile() const { return (dir_ / "helper.pid").string(); }

    // Kills the helper as soon as it has recorded itself. False when it
    // never did.
    bool killHelperOnceStarted()
    {
        pid_t pid = 0;
        const bool started = orv_sak_test::wait_until(
            [&] {
                pid = std::atoi(orv_sak_test::read_file(pidFile()).c_str());
                return pid > 0;
            },
            10s);
        if (!started)
            return false;
        // Still hanging: the answer has not come early.
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(finished_) << "the check returned before the helper was killed";
        return kill(pid, SIGKILL) == 0;
    }

    std::atomic<bool> finished_{false};
};

TEST_F(HangingHelper, SessionListToolKilledLeavesWhatItPrinted)
{
    bool local = false;
    std::thread check([&] {
        local = orv_sak::is_vt_local_for(":0", helpers(hangingScript(":0,vt7"), "echo 7"));
        finished_ = true;
    });
    const bool killed = killHelperOnceStarted();
    check.join();
    ASSERT_TRUE(killed) << "the helper never started";
    EXPECT_TRUE(local) << "the record printed before the hang counts";
}

TEST_F(HangingHelper, ForegroundToolKilledBeforeAnswering)
{
    bool active = false;
    std::thread check([&] {
        active =
            orv_sak::is_vt_active_for(":0", helpers("printf ':0,vt7\\t:1,vt8'", hangingScript("")));
        finished_ = true;
    });
    const bool killed = killHelperOnceStarted();
    check.join();
    ASSERT_TRUE(killed) << "the helper never started";
    EXPECT_TRUE(active) << "no terminal number: the session is not held back";
}

// ---------------------------------------------------------------------------
// A parent that exits early: its /proc entries vanish under the check.

// A child process that lives until it is killed.
class ShortLivedParent
{
public:
    ShortLivedParent()
    {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sleep", "sleep", "30", static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    ~ShortLivedParent() { exitNow(); }
    pid_t pid() const { return pid_; }
    // Kills and reaps it, so that its /proc directory is gone.
    void exitNow()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -pid_;
        }
    }

private:
    pid_t pid_;
};

std::string verifyMessages(const std::string &procRoot, pid_t pid, int *status)
{
    std::string messages;
    *status =
        orv_sak::verify_calling_process(procRoot, 1000, pid, [&](const char *m) { messages += m; });
    return messages;
}

TEST(VanishingParent, GoneBeforeTheCheckIsAStranger)
{
    ShortLivedParent parent;
    ASSERT_GT(parent.pid(), 0);
    const pid_t pid = parent.pid();
    ASSERT_TRUE(orv_sak_test::wait_until(
        [&] { return fs::exists("/proc/" + std::to_string(pid) + "/exe"); }, 10s));
    parent.exitNow();
    int status = -1;
    EXPECT_EQ(verifyMessages("/proc", pid, &status),
              "Unauthorized path detected in calling process\n\r");
    EXPECT_EQ(status, 2);
}

// The launcher is recognised by its executable, then exits before its
// command line and environment are read: those read as nothing, and it is
// refused. The made-up /proc links them to the real, vanishing entries.
TEST_F(ScratchDir, LauncherGoneBeforeItsFilesAreReadIsRefused)
{
    ShortLivedParent parent;
    ASSERT_GT(parent.pid(), 0);
    const pid_t pid = parent.pid();
    const std::string real = "/proc/" + std::to_string(pid);
    ASSERT_TRUE(orv_sak_test::wait_until(
        [&] { return orv_sak_test::read_file(real + "/cmdline").rfind("sleep", 0) == 0; }, 10s))
        << "the parent never ran";
    const fs::path fake = dir_ / std::to_string(pid);
    fs::create_directory(fake);
    fs::create_symlink("/opt/orvale/bin/ferrin", fake / "exe");
    fs::create_symlink(real + "/cmdline", fake / "cmdline");
    fs::create_symlink(real + "/environ", fake / "environ");

    parent.exitNow();
    int status = -1;
    EXPECT_EQ(verifyMessages(dir_.string(), pid, &status), "ferrin detected\n\r");
    EXPECT_EQ(status, 4);
}

} // namespace
