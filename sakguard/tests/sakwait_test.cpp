/*
 * Tests the wait for the SAK message from its smallest parts up: the comparison of one read's
 * bytes, the verdict on the stat data of a FIFO and of a directory, then opening, draining and
 * waiting on real FIFOs in a scratch directory. The test's own uid is passed as the expected
 * owner, so most tests need no root. A refusal shows as -1 from open_trusted_fifo and as 6 from
 * wait_for_sak. The FIFOs keep a writer attached, so that a blocking open returns and unread bytes
 * stay countable. The last test runs the loop against a sender thread that watches it through
 * /proc.
 */
#include "sakwait.h"

#include "procwatch.h"
#include "rowprint.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

struct ChunkCase
{
    const char *name;
    std::string bytes; // what one read delivered
    bool matches;
};

void PrintTo(const ChunkCase &c, std::ostream *os)
{
    *os << c.name << ": read " << shown(c.bytes) << (c.matches ? " matches" : " does not match");
}

class ChunkMatching : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P(ChunkMatching, IsTheMessageUpToTheFirstNul)
{
    const ChunkCase &c = GetParam();
    char chunk[orv_sak::kChunkBufferSize];
    // The bytes must be shorter than the buffer, to leave room for the NUL added below.
    // chunk_matches gets no length, so that NUL is what ends a short chunk: "SAK\n" is refused
    // because index 4 holds NUL where the message has a carriage return.
    std::memcpy(chunk, c.bytes.data(), c.bytes.size());
    chunk[c.bytes.size()] = '\0';
    EXPECT_EQ(orv_sak::chunk_matches(chunk), c.matches);
}

// The rows with an embedded NUL need the s suffix; without it the string would end at that NUL.
// Then "messageAndNul" would merely repeat "message", and "leadingNul" would repeat "empty".
INSTANTIATE_TEST_SUITE_P(Table, ChunkMatching,
                         ::testing::Values(ChunkCase{"message", "SAK\n\r", true},
                                           ChunkCase{"messageAndNul", "SAK\n\r\0"s, true},
                                           ChunkCase{"messageAndOtherByte", "SAK\n\rX", false},
                                           ChunkCase{"messageAndNewline", "SAK\n\r\n", false},
                                           ChunkCase{"returnBeforeNewline", "SAK\r\n", false},
                                           ChunkCase{"withoutReturn", "SAK\n", false},
                                           ChunkCase{"firstPartOfSplit", "SA", false},
                                           ChunkCase{"lowerCase", "sak\n\r", false},
                                           ChunkCase{"leadingNul", "\0SAK\n\r"s, false},
                                           ChunkCase{"empty", "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct stat statOf(mode_t mode, uid_t uid)
{
    // Zeroed first, so that mode and owner are the only fields with a meaning in these tests.
    struct stat st = {};
    st.st_mode = mode;
    st.st_uid = uid;
    return st;
}

TEST(FifoTrust, OnlyAFifoOfTheOwnerThatOnlyTheOwnerMayWrite)
{
    // The write bits of group and others decide: 0644 & 0022 is 0, while 0664 leaves 0020 and 0646
    // leaves 0002. Read bits do not matter, and 0444 shows that the owner need not have write
    // permission either.
    EXPECT_TRUE(orv_sak::fifo_is_trusted(statOf(S_IFIFO | 0644, 0), 0));
    EXPECT_TRUE(orv_sak::fifo_is_trusted(statOf(S_IFIFO | 0600, 0), 0));
    EXPECT_TRUE(orv_sak::fifo_is_trusted(statOf(S_IFIFO | 0444, 0), 0));
    EXPECT_FALSE(orv_sak::fifo_is_trusted(statOf(S_IFIFO | 0664, 0), 0)) << "group may write";
    EXPECT_FALSE(orv_sak::fifo_is_trusted(statOf(S_IFIFO | 0646, 0), 0)) << "others may write";
    EXPECT_FALSE(orv_sak::fifo_is_trusted(statOf(S_IFIFO | 0644, 1000), 0)) << "other owner";
    EXPECT_FALSE(orv_sak::fifo_is_trusted(statOf(S_IFREG | 0644, 0), 0)) << "plain file";
    EXPECT_FALSE(orv_sak::fifo_is_trusted(statOf(S_IFDIR | 0755, 0), 0)) << "directory";
    EXPECT_FALSE(orv_sak::fifo_is_trusted(statOf(S_IFCHR | 0644, 0), 0)) << "device";
}

TEST(DirectoryTrust, OnlyARealDirectoryOfTheOwnerWhoseEntriesNobodyElseCanReplace)
{
    EXPECT_TRUE(orv_sak::directory_is_trusted(statOf(S_IFDIR | 0755, 0), 0));
    EXPECT_TRUE(orv_sak::directory_is_trusted(statOf(S_IFDIR | 0700, 0), 0));
    // In a sticky directory a user can remove or rename only entries of his own, unless he owns
    // the directory or is root. That is why 01777 passes where 0757 fails, and why the sticky bit
    // does not help when the owner is a different one.
    EXPECT_TRUE(orv_sak::directory_is_trusted(statOf(S_IFDIR | 01777, 0), 0)) << "sticky";
    EXPECT_TRUE(orv_sak::directory_is_trusted(statOf(S_IFDIR | 01775, 0), 0)) << "sticky";
    EXPECT_FALSE(orv_sak::directory_is_trusted(statOf(S_IFDIR | 0775, 0), 0)) << "group may write";
    EXPECT_FALSE(orv_sak::directory_is_trusted(statOf(S_IFDIR | 0757, 0), 0)) << "others may write";
    EXPECT_FALSE(orv_sak::directory_is_trusted(statOf(S_IFDIR | 0755, 1000), 0)) << "other owner";
    EXPECT_FALSE(orv_sak::directory_is_trusted(statOf(S_IFDIR | 01777, 1000), 0))
        << "sticky, but its owner can replace anything";
    EXPECT_FALSE(orv_sak::directory_is_trusted(statOf(S_IFLNK | 0777, 0), 0)) << "symlink";
    EXPECT_FALSE(orv_sak::directory_is_trusted(statOf(S_IFREG | 0755, 0), 0)) << "plain file";
}

// A FIFO two directories deep, as the daemon's is in /tmp/orvsocket-global,
// in a scratch directory that stands for /tmp; all owned by whoever runs
// the test.
class FifoDir : public ScratchDirTest
{
protected:
    FifoDir() : ScratchDirTest("sakguard-fifo") {}
    void SetUp() override
    {
        // A failed ASSERT in the base class returns only from its own SetUp, hence the check that
        // follows: without it this one would go on with a scratch directory that may not exist.
        ScratchDirTest::SetUp();
        if (HasFatalFailure())
            return;
        socketDir_ = (dir_ / "orvsocket").string();
        ASSERT_EQ(mkdir(socketDir_.c_str(), 0755), 0);
        fifo_ = socketDir_ + "/orvsak";
    }
    void TearDown() override
    {
        if (writer_ >= 0)
            close(writer_);
        ScratchDirTest::TearDown();
    }

    // Makes the FIFO with mode and keeps it open for writing, as the daemon does.
    void makeFifo(mode_t mode = 0644) { writer_ = makeFifoAt(fifo_, mode); }
    static int makeFifoAt(const std::string &path, mode_t mode)
    {
        EXPECT_EQ(mkfifo(path.c_str(), mode), 0) << path;
        // mkfifo applies the umask, which would quietly turn 0666 into 0644 under the usual 022
        // and make an untrusted FIFO trusted; chmod sets the exact mode.
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        // On Linux, opening a FIFO with O_RDWR does not wait for a peer, as O_WRONLY would. The
        // descriptor counts as reader and writer at once, so bytes sent stay in the FIFO while
        // nobody else has it open.
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        return fd;
    }
    void send(const std::string &bytes)
    {
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    static int pendingOn(int fd)
    {
        // FIONREAD counts the unread bytes without taking them. If the call fails, the result
        // stays -1, which equals none of the expected counts.
        int n = -1;
        ioctl(fd, FIONREAD, &n);
        return n;
    }
    int pending() const { return pendingOn(writer_); }

    std::string socketDir_;
    std::string fifo_;
    int writer_ = -1;
    const uid_t me_ = getuid();
};

TEST_F(FifoDir, OpensOnlyATrustedFifo)
{
    EXPECT_EQ(orv_sak::open_trusted_fifo(fifo_.c_str(), O_RDONLY, me_), -1) << "missing";

    makeFifo(0644);
    const int fd = orv_sak::open_trusted_fifo(fifo_.c_str(), O_RDONLY | O_NONBLOCK, me_);
    EXPECT_GE(fd, 0);
    // The flags passed above do not ask for close-on-exec, so open_trusted_fifo has to add it
    // itself.
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    close(fd);
    EXPECT_EQ(orv_sak::open_trusted_fifo(fifo_.c_str(), O_RDONLY, me_ + 1), -1) << "other owner";
    // The FIFO's directory and the parent of that directory both have to be judged, so a path that
    // does not name two directories and a file is refused.
    for (const char *shallow : {"orvsak", "/orvsak", "", "/tmp/"})
        EXPECT_EQ(orv_sak::open_trusted_fifo(shallow, O_RDONLY | O_NONBLOCK, me_), -1) << shallow;
}

TEST_F(FifoDir, RefusesWhatIsNotATrustedFifo)
{
    // The file holds the exact message, so a wait that did read it would end with 0 and not with
    // 6.
    const std::string plain = socketDir_ + "/plain";
    std::ofstream(plain) << "SAK\n\r";
    const std::string writable = socketDir_ + "/writable";
    ASSERT_EQ(mkfifo(writable.c_str(), 0644), 0);
    ASSERT_EQ(chmod(writable.c_str(), 0666), 0);
    const std::string groupWritable = socketDir_ + "/group";
    ASSERT_EQ(mkfifo(groupWritable.c_str(), 0644), 0);
    ASSERT_EQ(chmod(groupWritable.c_str(), 0620), 0);
    const std::string linkToPlain = socketDir_ + "/linkToPlain";
    fs::create_symlink(plain, linkToPlain);
    const std::string subdirectory = socketDir_ + "/subdirectory";
    ASSERT_EQ(mkdir(subdirectory.c_str(), 0755), 0);
    // Writers, so that the wait's blocking open returns and the check decides.
    const int writers[] = {open(writable.c_str(), O_RDWR | O_CLOEXEC),
                           open(groupWritable.c_str(), O_RDWR | O_CLOEXEC)};
    ASSERT_GE(writers[0], 0);
    ASSERT_GE(writers[1], 0);

    // Listing /proc/self/fd opens a descriptor of its own, but it is in both counts and cancels
    // out. The first count comes after the writers are opened, for the same reason.
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = openDescriptors();
    for (const std::string &path : {plain, writable, groupWritable, linkToPlain, subdirectory}) {
        EXPECT_EQ(orv_sak::open_trusted_fifo(path.c_str(), O_RDONLY | O_NONBLOCK, me_), -1) << path;
        EXPECT_EQ(orv_sak::wait_for_sak(path.c_str(), me_, [] { return true; }), 6) << path;
        EXPECT_EQ(openDescriptors(), before) << path << ": a refusal left a descriptor open";
    }
    for (int fd : writers)
        close(fd);
}

// How the way to the FIFO is laid out: each row puts a trusted FIFO with
// a writer attached somewhere and names it through a path that should
// not reach it.
struct WayCase
{
    const char *name;
    bool trusted;
    // Sets the layout up under base ("/tmp" of the row) and returns the path
    // the guard is given.
    std::function<std::string(const fs::path &base, std::vector<int> *writers)> layout;
};

// The layout is code; its name says what it builds.
void PrintTo(const WayCase &c, std::ostream *os)
{
    *os << c.name << ": " << (c.trusted ? "trusted" : "refused");
}

class FifoWay : public FifoDir, public ::testing::WithParamInterface<WayCase>
{
};

// A trusted FIFO at dir/orvsak, its writer attached.
std::string fifoIn(const fs::path &dir, mode_t dirMode, std::vector<int> *writers)
{
    fs::create_directories(dir);
    // Sets the mode of the last directory only, past the umask; parents made on the way keep their
    // default mode, so a row that tests a parent sets that one itself.
    EXPECT_EQ(chmod(dir.c_str(), dirMode), 0);
    const std::string fifo = (dir / "orvsak").string();
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(chmod(fifo.c_str(), 0644), 0);
    writers->push_back(open(fifo.c_str(), O_RDWR | O_CLOEXEC));
    return fifo;
}

// The directory of the FIFO with mode, in a trusted parent.
WayCase directoryMode(const char *name, mode_t mode, bool trusted)
{
    return {name, trusted, [mode](const fs::path &base, std::vector<int> *writers) {
                return fifoIn(base / "orvsocket", mode, writers);
            }};
}

// The parent of the FIFO's directory with mode.
WayCase parentMode(const char *name, mode_t mode, bool trusted)
{
    return {name, trusted, [mode](const fs::path &base, std::vector<int> *writers) {
                // The parent is made and given its mode first; fifoIn then adds a 0755 directory
                // below it, so that the parent alone decides the verdict.
                fs::create_directories(base / "tmp");
                EXPECT_EQ(chmod((base / "tmp").c_str(), mode), 0);
                return fifoIn(base / "tmp" / "orvsocket", 0755, writers);
            }};
}

TEST_P(FifoWay, OnlyThroughRealDirectoriesThatNobodyElseCanChange)
{
    const WayCase &c = GetParam();
    const fs::path base = dir_ / "way";
    fs::create_directory(base);
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    std::vector<int> writers;
    const std::string path = c.layout(base, &writers);
    // The layouts store whatever open returned, so a failed open is caught here, before a row
    // could pass for the wrong reason.
    for (int fd : writers)
        ASSERT_GE(fd, 0);

    const int fd = orv_sak::open_trusted_fifo(path.c_str(), O_RDONLY | O_NONBLOCK, me_);
    EXPECT_EQ(fd >= 0, c.trusted) << path;
    if (fd >= 0)
        close(fd);
    // Trusted rows are left out, since with no message in the FIFO their wait would block. The
    // five bytes are written after the wait has been refused, and all five must still be there
    // once the drain has returned.
    if (!c.trusted) {
        EXPECT_EQ(orv_sak::wait_for_sak(path.c_str(), me_, [] { return true; }), 6) << path;
        // The drain must not take messages it would not wait for.
        ASSERT_EQ(write(writers.back(), "SAK\n\r", 5), 5);
        orv_sak::drain_fifo(path.c_str(), me_);
        EXPECT_EQ(pendingOn(writers.back()), 5) << "the drain read through " << path;
    }
    for (int w : writers)
        close(w);
}

// Symlinks are tried at each of the three levels: the FIFO, its directory and the parent. Their
// targets would be accepted under their real path, so the link is the only reason for the refusal.
// The sticky rows pass at both directory levels, with the same mode bits that are refused without
// sticky.
INSTANTIATE_TEST_SUITE_P(
    Table, FifoWay,
    ::testing::Values(directoryMode("directoryOfTheOwner", 0755, true),
                      directoryMode("directoryOnlyTheOwnerEnters", 0700, true),
                      directoryMode("stickyDirectoryWritableByAll", 01777, true),
                      directoryMode("directoryWritableByGroup", 0775, false),
                      directoryMode("directoryWritableByOthers", 0757, false),
                      directoryMode("directoryWritableByAllWithoutSticky", 0777, false),
                      parentMode("stickyParentWritableByAll", 01777, true),
                      parentMode("parentWritableByOthers", 0777, false),
                      parentMode("parentWritableByGroup", 0770, false),
                      WayCase{"fifoIsASymlinkToATrustedFifo", false,
                              [](const fs::path &base, std::vector<int> *writers) {
                                  const std::string real =
                                      fifoIn(base / "elsewhere", 0755, writers);
                                  fs::create_directories(base / "orvsocket");
                                  fs::create_symlink(real, base / "orvsocket" / "orvsak");
                                  return (base / "orvsocket" / "orvsak").string();
                              }},
                      WayCase{"directoryIsASymlinkToATrustedDirectory", false,
                              [](const fs::path &base, std::vector<int> *writers) {
                                  fifoIn(base / "elsewhere", 0755, writers);
                                  fs::create_directory_symlink(base / "elsewhere",
                                                               base / "orvsocket");
                                  return (base / "orvsocket" / "orvsak").string();
                              }},
                      WayCase{"parentIsASymlinkToATrustedDirectory", false,
                              [](const fs::path &base, std::vector<int> *writers) {
                                  fifoIn(base / "real" / "orvsocket", 0755, writers);
                                  fs::create_directory_symlink(base / "real", base / "tmp");
                                  return (base / "tmp" / "orvsocket" / "orvsak").string();
                              }}),
    [](const auto &info) { return std::string(info.param.name); });

// Owned by someone else: needs root to hand a directory over.
TEST_F(FifoDir, DirectoriesOfAnotherOwnerAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a directory to another user";
    makeFifo();
    // Shows that the path is accepted before any change of owner, so the refusals below come from
    // chown.
    ASSERT_GE(orv_sak::open_trusted_fifo(fifo_.c_str(), O_RDONLY | O_NONBLOCK, me_), 0);
    for (const std::string &dir : {socketDir_, dir_.string()}) {
        ASSERT_EQ(chown(dir.c_str(), 65534, gid_t(-1)), 0);
        EXPECT_EQ(orv_sak::open_trusted_fifo(fifo_.c_str(), O_RDONLY | O_NONBLOCK, me_), -1)
            << dir << " belongs to nobody";
        EXPECT_EQ(orv_sak::wait_for_sak(fifo_.c_str(), me_, [] { return true; }), 6) << dir;
        // Handing the directory back keeps the next round to one foreign directory at a time; a
        // group of -1 leaves the group unchanged.
        ASSERT_EQ(chown(dir.c_str(), me_, gid_t(-1)), 0);
    }
}

TEST_F(FifoDir, WaitEndsWithSixWhenTheFifoIsMissing)
{
    EXPECT_EQ(orv_sak::wait_for_sak(fifo_.c_str(), me_, [] { return true; }), 6);
}

TEST_F(FifoDir, DrainEmptiesTheFifo)
{
    makeFifo();
    // These 18 bytes are more than one read of six can take, and the last three are no message. As
    // the writer stays attached, no end of file comes, so the drain has to stop when the FIFO is
    // empty.
    send("SAK\n\rSAK\n\rSAK\n\rxyz");
    orv_sak::drain_fifo(fifo_.c_str(), me_);
    EXPECT_EQ(pending(), 0);
}

TEST_F(FifoDir, DrainLeavesAnUntrustedFifoAlone)
{
    makeFifo(0666);
    send("SAK\n\r");
    orv_sak::drain_fifo(fifo_.c_str(), me_);
    EXPECT_EQ(pending(), 5);
}

TEST_F(FifoDir, EachReadTakesAtMostSixBytes)
{
    makeFifo();
    const int fd = orv_sak::open_trusted_fifo(fifo_.c_str(), O_RDONLY | O_NONBLOCK, me_);
    ASSERT_GE(fd, 0);
    char chunk[orv_sak::kChunkBufferSize];

    send("SAK\n\r\0"s);
    EXPECT_TRUE(orv_sak::read_chunk_matches(fd, chunk)) << "a sixth byte NUL still matches";
    // Ten bytes: the first read takes six, "SAK\n\rS", and the second the remaining four,
    // "AK\n\r". Neither matches, so two messages that run together are both lost.
    send("SAK\n\rSAK\n\r");
    EXPECT_FALSE(orv_sak::read_chunk_matches(fd, chunk)) << "two messages in one read";
    EXPECT_STREQ(chunk, "SAK\n\rS");
    EXPECT_FALSE(orv_sak::read_chunk_matches(fd, chunk)) << "the rest of a split message";
    EXPECT_STREQ(chunk, "AK\n\r");
    // The descriptor is non-blocking and the writer still attached, so this read fails at once.
    // The chunk must be cleared, or it would still hold the text of the previous read.
    EXPECT_FALSE(orv_sak::read_chunk_matches(fd, chunk)) << "nothing there";
    EXPECT_STREQ(chunk, "") << "a failed read is an empty chunk";
    close(fd);
    EXPECT_FALSE(orv_sak::read_chunk_matches(-1, chunk));
    EXPECT_STREQ(chunk, "");
}

// The wait loop in this thread, a sender in another that acts only once
// the loop is blocked in its read, so that each message arrives alone.
TEST_F(FifoDir, WaitDropsBackgroundMessagesAndDrainsAfterThem)
{
    makeFifo();
    // The id has to be taken here and not in the sender, because this is the thread that runs the
    // loop and is watched.
    const std::string task = "/proc/self/task/" + std::to_string(syscall(SYS_gettid));
    std::atomic<bool> giveUp{false};
    std::atomic<bool> finalSent{false};
    std::atomic<int> activeCalls{0};
    // Needs no lock: only the sender adds to it, and it is read after the join.
    std::vector<std::string> failures;

    // Both conditions are needed: an empty FIFO shows that the last message was taken, and the
    // blocked read shows that the loop has finished with it. After one timeout, giveUp makes the
    // later calls return at once.
    const auto awaitReader = [&](const char *what) {
        if (giveUp)
            return false;
        if (!orv_sak_test::wait_until(
                [&] { return pending() == 0 && orv_sak_test::blocked_in_fifo_read(task, fifo_); },
                10s)) {
            failures.push_back(std::string("loop never got back to its read ") + what);
            giveUp = true;
        }
        return !giveUp;
    };
    std::thread sender([&] {
        if (awaitReader("at the start"))
            send("SAK\r\n");
        if (awaitReader("after a message with return before newline"))
            send("SAK\n\rX");
        if (awaitReader("after a message with a sixth byte"))
            send("SAK\n\r"); // isActive says no to this one
        if (awaitReader("after the dropped message")) {
            // Set before the send, because the callback may run as soon as the bytes arrive and
            // expects to find it true.
            finalSent = true;
            send("SAK\n\r\0"s);
        }
        // Whatever went wrong, end the loop rather than leave it waiting.
        for (int i = 0; giveUp && i < 500 && activeCalls < 2; ++i) {
            // At most 500 tries 10 ms apart, about five seconds; the second callback accepts and
            // ends them. The pause gives the loop time to read a message alone, as two in one read
            // would not match.
            send("SAK\n\r");
            std::this_thread::sleep_for(10ms);
        }
    });

    const int status = orv_sak::wait_for_sak(fifo_.c_str(), me_, [&] {
        const int call = ++activeCalls;
        // Were the message queued here to survive the drain, it would cause the second call while
        // finalSent is still false, and the check below would fail.
        if (call == 1) {
            // Queued before the drain that follows a dropped message: it must not count.
            send("SAK\n\r");
            return false;
        }
        EXPECT_TRUE(finalSent || giveUp) << "a message counted that the drain should have taken";
        return true;
    });
    // Must come before the failures are read and before TearDown closes the writer that the sender
    // uses.
    sender.join();
    for (const std::string &failure : failures)
        ADD_FAILURE() << failure;
    EXPECT_EQ(status, 0);
    // One call for the message that was turned down and one for the last; the two near misses
    // never got as far as the callback.
    EXPECT_EQ(activeCalls, 2);
}

} // namespace
