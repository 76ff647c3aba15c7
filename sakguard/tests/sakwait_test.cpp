#include "sakwait.h"

#include "procwatch.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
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

class ChunkMatching : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P(ChunkMatching, IsTheMessageUpToTheFirstNul)
{
    const ChunkCase &c = GetParam();
    char chunk[orv_sak::kChunkBufferSize];
    std::memcpy(chunk, c.bytes.data(), c.bytes.size());
    chunk[c.bytes.size()] = '\0';
    EXPECT_EQ(orv_sak::chunk_matches(chunk), c.matches);
}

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
    struct stat st = {};
    st.st_mode = mode;
    st.st_uid = uid;
    return st;
}

TEST(FifoTrust, OnlyAFifoOfTheOwnerThatOnlyTheOwnerMayWrite)
{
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

// A directory with a FIFO in it, owned by whoever runs the test.
class FifoDir : public ScratchDirTest
{
protected:
    FifoDir() : ScratchDirTest("sakguard-fifo") {}
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        if (HasFatalFailure())
            return;
        fifo_ = (dir_ / "orvsak").string();
    }
    void TearDown() override
    {
        if (writer_ >= 0)
            close(writer_);
        ScratchDirTest::TearDown();
    }

    // Makes the FIFO with mode and keeps it open for writing, as the daemon does.
    void makeFifo(mode_t mode = 0644)
    {
        ASSERT_EQ(mkfifo(fifo_.c_str(), mode), 0);
        ASSERT_EQ(chmod(fifo_.c_str(), mode), 0);
        writer_ = open(fifo_.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer_, 0);
    }
    void send(const std::string &bytes)
    {
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    int pending() const
    {
        int n = -1;
        ioctl(writer_, FIONREAD, &n);
        return n;
    }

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
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    close(fd);
    EXPECT_EQ(orv_sak::open_trusted_fifo(fifo_.c_str(), O_RDONLY, me_ + 1), -1) << "other owner";

    const std::string link = (dir_ / "link").string();
    fs::create_symlink(fifo_, link);
    const int viaLink = orv_sak::open_trusted_fifo(link.c_str(), O_RDONLY | O_NONBLOCK, me_);
    EXPECT_GE(viaLink, 0) << "what counts is the FIFO opened, not the name";
    close(viaLink);
}

TEST_F(FifoDir, RefusesWhatIsNotATrustedFifo)
{
    const std::string plain = (dir_ / "plain").string();
    std::ofstream(plain) << "SAK\n\r";
    const std::string writable = (dir_ / "writable").string();
    ASSERT_EQ(mkfifo(writable.c_str(), 0644), 0);
    ASSERT_EQ(chmod(writable.c_str(), 0666), 0);
    const std::string groupWritable = (dir_ / "group").string();
    ASSERT_EQ(mkfifo(groupWritable.c_str(), 0644), 0);
    ASSERT_EQ(chmod(groupWritable.c_str(), 0620), 0);
    const std::string linkToPlain = (dir_ / "linkToPlain").string();
    fs::create_symlink(plain, linkToPlain);
    // Writers, so that the wait's blocking open returns and the check decides.
    const int writers[] = {open(writable.c_str(), O_RDWR | O_CLOEXEC),
                           open(groupWritable.c_str(), O_RDWR | O_CLOEXEC)};
    ASSERT_GE(writers[0], 0);
    ASSERT_GE(writers[1], 0);

    for (const std::string &path : {plain, writable, groupWritable, linkToPlain, dir_.string()}) {
        EXPECT_EQ(orv_sak::open_trusted_fifo(path.c_str(), O_RDONLY | O_NONBLOCK, me_), -1) << path;
        EXPECT_EQ(orv_sak::wait_for_sak(path.c_str(), me_, [] { return true; }), 6) << path;
    }
    for (int fd : writers)
        close(fd);
}

TEST_F(FifoDir, WaitEndsWithSixWhenTheFifoIsMissing)
{
    EXPECT_EQ(orv_sak::wait_for_sak(fifo_.c_str(), me_, [] { return true; }), 6);
}

TEST_F(FifoDir, DrainEmptiesTheFifo)
{
    makeFifo();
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

TEST_F(FifoDir, DrainOfAMissingFifoDoesNothing)
{
    orv_sak::drain_fifo(fifo_.c_str(), me_);
    EXPECT_FALSE(fs::exists(fifo_));
}

TEST_F(FifoDir, EachReadTakesAtMostSixBytes)
{
    makeFifo();
    const int fd = orv_sak::open_trusted_fifo(fifo_.c_str(), O_RDONLY | O_NONBLOCK, me_);
    ASSERT_GE(fd, 0);
    char chunk[orv_sak::kChunkBufferSize];

    send("SAK\n\r\0"s);
    EXPECT_TRUE(orv_sak::read_chunk_matches(fd, chunk)) << "a sixth byte NUL still matches";
    send("SAK\n\rSAK\n\r");
    EXPECT_FALSE(orv_sak::read_chunk_matches(fd, chunk)) << "two messages in one read";
    EXPECT_STREQ(chunk, "SAK\n\rS");
    EXPECT_FALSE(orv_sak::read_chunk_matches(fd, chunk)) << "the rest of a split message";
    EXPECT_STREQ(chunk, "AK\n\r");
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
    const std::string task = "/proc/self/task/" + std::to_string(syscall(SYS_gettid));
    std::atomic<bool> giveUp{false};
    std::atomic<bool> finalSent{false};
    std::atomic<int> activeCalls{0};
    std::vector<std::string> failures;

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
            finalSent = true;
            send("SAK\n\r\0"s);
        }
        // Whatever went wrong, end the loop rather than leave it waiting.
        for (int i = 0; giveUp && i < 500 && activeCalls < 2; ++i) {
            send("SAK\n\r");
            std::this_thread::sleep_for(10ms);
        }
    });

    const int status = orv_sak::wait_for_sak(fifo_.c_str(), me_, [&] {
        const int call = ++activeCalls;
        if (call == 1) {
            // Queued before the drain that follows a dropped message: it must not count.
            send("SAK\n\r");
            return false;
        }
        EXPECT_TRUE(finalSent || giveUp) << "a message counted that the drain should have taken";
        return true;
    });
    sender.join();
    for (const std::string &failure : failures)
        ADD_FAILURE() << failure;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(activeCalls, 2);
}

struct GuardCase
{
    const char *name;
    std::vector<const char *> arguments; // after the program name
    int verification;
    bool local;
    int status;
    bool localChecked;
    bool waited;
};

class GuardSequence : public ::testing::TestWithParam<GuardCase>
{
};

TEST_P(GuardSequence, ChecksTheConsoleBeforeActingOnTheVerification)
{
    const GuardCase &c = GetParam();
    std::vector<char *> argv{const_cast<char *>("sakguard")};
    for (const char *a : c.arguments)
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);

    bool verified = false;
    bool localChecked = false;
    bool waited = false;
    const orv_sak::GuardSteps steps{
        [&] {
            verified = true;
            return c.verification;
        },
        [&] {
            EXPECT_TRUE(verified) << "the caller is verified first";
            localChecked = true;
            return c.local;
        },
        [&] {
            waited = true;
            return 0;
        },
    };
    EXPECT_EQ(orv_sak::run_guard(int(argv.size()) - 1, argv.data(), steps), c.status);
    EXPECT_TRUE(verified);
    EXPECT_EQ(localChecked, c.localChecked);
    EXPECT_EQ(waited, c.waited);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GuardSequence,
    ::testing::Values(GuardCase{"acceptedLocal", {}, 0, true, 0, true, true},
                      GuardCase{"acceptedNotLocal", {}, 0, false, 6, true, false},
                      GuardCase{"refusedLocal", {}, 3, true, 3, true, false},
                      GuardCase{"refusedNotLocal", {}, 2, false, 6, true, false},
                      GuardCase{"launcherRefusedNotLocal", {}, 4, false, 6, true, false},
                      GuardCase{"dmSkipsTheCheck", {"dm"}, 0, false, 0, false, true},
                      GuardCase{"dmRefusedCaller", {"dm"}, 4, false, 4, false, false},
                      GuardCase{"upperCaseDm", {"DM"}, 0, false, 6, true, false},
                      GuardCase{"dmAndMore", {"dm", "x"}, 0, false, 6, true, false},
                      GuardCase{"dmTwice", {"dm", "dm"}, 0, false, 6, true, false},
                      GuardCase{"dmPrefix", {"dmx"}, 0, false, 6, true, false},
                      GuardCase{"emptyArgument", {""}, 0, true, 0, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
