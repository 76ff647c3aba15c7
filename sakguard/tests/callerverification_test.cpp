/*
 * Checks how the guard decides whether the process that called it may go on. One group of tests
 * builds a small /proc tree on disk, points verify_calling_process at it and compares both the
 * status and the complete message text. There, one table varies the exe link, and another keeps
 * the link on the launcher and varies its cmdline and environ files. The pieces underneath are
 * also tested directly: the command text cut from a buffer, and the search path scanner, which
 * gets random input in random pieces and must agree with a plain model.
 */
#include "callerverification.h"

#include "rowprint.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr pid_t kParent = 4242;
// Must not be 0, because uid 0 is accepted without a look at the tree and the refusal rows would
// then fail.
constexpr uid_t kUser = 1000;

// A made-up /proc with one process in it, in a directory of its own.
class FakeProc : public ScratchDirTest
{
protected:
    FakeProc() : ScratchDirTest("sakguard-proc") {}
    // A fatal assertion in the base set-up returns from that function only, so the failure is
    // checked for here before anything is created under dir_.
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        if (HasFatalFailure())
            return;
        fs::create_directory(processDir());
    }

    fs::path processDir() const { return dir_ / std::to_string(kParent); }

    // The link may dangle, so rows can name programs that are not installed. Call this once per
    // test: a second call throws because exe already exists.
    void setExecutable(const std::string &target)
    {
        fs::create_symlink(target, processDir() / "exe");
    }
    // Goes by the string's length, so embedded NULs reach the file. The temporary stream closes at
    // the end of the statement, before verify reads the file.
    void setFile(const char *name, const std::string &contents)
    {
        std::ofstream(processDir() / name, std::ios::binary) << contents;
    }
    void setLauncher(const std::string &cmdline, const std::optional<std::string> &environ)
    {
        setExecutable("/opt/orvale/bin/ferrin");
        setFile("cmdline", cmdline);
        if (environ)
            setFile("environ", *environ);
    }

    // Clears the old text and then appends each message, so a second, unexpected message breaks an
    // equality check instead of replacing the first.
    int verify(uid_t uid = kUser)
    {
        messages_.clear();
        return orv_sak::verify_calling_process(
            dir_.string(), uid, kParent, [this](const char *message) { messages_ += message; });
    }

    std::string messages_;
};

const std::string kPathMessage = "Unauthorized path detected in calling process\n\r";
const std::string kProcessMessage = "Unauthorized calling process detected\n\r";
const std::string kLauncherMessage = "ferrin detected\n\r";

TEST_F(FakeProc, SuperuserIsAcceptedWithoutLookingAtTheParent)
{
    // The fake process would be refused; uid 0 must not even look.
    setExecutable("/usr/bin/ambrel");
    EXPECT_EQ(verify(0), 0);
    EXPECT_EQ(messages_, "");
}

struct ExecutableCase
{
    const char *name;
    const char *target; // nullptr: no exe link at all
    int status;
    const std::string *message;
};

const std::string kNone;

// GoogleTest finds PrintTo through the argument's namespace, so it has to stay beside the struct.
// Without it a failure would dump the struct's bytes.
void PrintTo(const ExecutableCase &c, std::ostream *os)
{
    *os << c.name << ": exe -> " << shown(c.target) << " gives " << c.status;
}

// WithParamInterface and not TestWithParam, because FakeProc already brings in the ::testing::Test
// base and TestWithParam would add a second one.
class ExecutableTarget : public FakeProc, public ::testing::WithParamInterface<ExecutableCase>
{
};

TEST_P(ExecutableTarget, DecidesByWholeNameUnderThePrefix)
{
    const ExecutableCase &c = GetParam();
    if (c.target)
        setExecutable(c.target);
    EXPECT_EQ(verify(), c.status) << "target " << (c.target ? c.target : "(none)");
    EXPECT_EQ(messages_, *c.message);
}

// The status tells which step refused. The prefix includes its final slash, so
// /opt/orvale/binambrel fails there and gives 2. Once the prefix fits, all that follows must equal
// an allowed name: sub/ambrel, ambrel2 and the empty rest of the bare prefix give 3. Linux adds "
// (deleted)" to the link when the program's file was removed, so a shell replaced while it runs is
// refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecutableTarget,
    ::testing::Values(
        ExecutableCase{"shell", "/opt/orvale/bin/ambrel", 0, &kNone},
        ExecutableCase{"locker", "/opt/orvale/bin/ambrel_lock", 0, &kNone},
        ExecutableCase{"displayManager", "/opt/orvale/bin/halvo", 0, &kNone},
        ExecutableCase{"outsidePrefix", "/usr/bin/ambrel", 2, &kPathMessage},
        ExecutableCase{"prefixWithoutSlash", "/opt/orvale/binambrel", 2, &kPathMessage},
        // The prefix must begin the target, not merely appear in it.
        ExecutableCase{"prefixNestedUnderAnotherDirectory", "/home/u/opt/orvale/bin/ambrel", 2,
                       &kPathMessage},
        ExecutableCase{"prefixInOtherCase", "/opt/Orvale/bin/ambrel", 2, &kPathMessage},
        ExecutableCase{"relativeTarget", "opt/orvale/bin/ambrel", 2, &kPathMessage},
        ExecutableCase{"unreadableLink", nullptr, 2, &kPathMessage},
        ExecutableCase{"controlTool", "/opt/orvale/bin/halvoctl", 3, &kProcessMessage},
        ExecutableCase{"subdirectory", "/opt/orvale/bin/sub/ambrel", 3, &kProcessMessage},
        ExecutableCase{"longerName", "/opt/orvale/bin/ambrel2", 3, &kProcessMessage},
        ExecutableCase{"nameInOtherCase", "/opt/orvale/bin/Ambrel", 3, &kProcessMessage},
        ExecutableCase{"deletedExecutable", "/opt/orvale/bin/ambrel (deleted)", 3,
                       &kProcessMessage},
        ExecutableCase{"prefixOnly", "/opt/orvale/bin/", 3, &kProcessMessage}),
    [](const auto &info) { return std::string(info.param.name); });

struct LauncherCase
{
    const char *name;
    std::string cmdline;
    std::optional<std::string> environ; // nullopt: no environ file
    int status;
};

void PrintTo(const LauncherCase &c, std::ostream *os)
{
    *os << c.name << ": cmdline " << shown(c.cmdline) << ", environ " << shown(c.environ)
        << " gives " << c.status;
}

class Launcher : public FakeProc, public ::testing::WithParamInterface<LauncherCase>
{
};

// Status 0 needs two things at once: a first argument that is exactly the shell command, and a
// single PATH entry whose first directory is the trusted one, with or without one closing slash.
// If either is missing the status is 4.
TEST_P(Launcher, NeedsTheShellCommandAndTheTrustedSearchPath)
{
    const LauncherCase &c = GetParam();
    setLauncher(c.cmdline, c.environ);
    EXPECT_EQ(verify(), c.status);
    // The notice comes whatever the decision, and nothing follows it.
    EXPECT_EQ(messages_, kLauncherMessage);
}

// The s suffix keeps the NULs. Made from a plain literal, kTrustedEnv would end at its first NUL
// and hold only HOME=/home/u.
const std::string kShellCmdline = "ambrel [ferrin]\0"s;
const std::string kTrustedEnv = "HOME=/home/u\0PATH=/opt/orvale/bin:/usr/bin\0LANG=C\0"s;
// The text before the padding has 21 characters: 5 for "PATH=", 15 for the directory and 1 for the
// colon. With 8170 more the entry has 8191.
const std::string kPadTo8191 = "PATH=/opt/orvale/bin:" + std::string(8191 - 21, 'x');

// The rows near 8192 fix where examining stops. An entry of 8191 bytes before its NUL is judged;
// one more byte, the y, stops the scan with no path taken, which gives 4. A path found earlier
// survives the stop, but PATH entries behind it are still counted, so one that follows 8192 bytes
// of z makes two and is refused. An unterminated PATH is counted but not judged: alone it leaves
// no path, and after a trusted one it makes the count two.
INSTANTIATE_TEST_SUITE_P(
    Table, Launcher,
    ::testing::Values(
        LauncherCase{"accepted", kShellCmdline, kTrustedEnv, 0},
        LauncherCase{"furtherArgumentsIgnored", "ambrel [ferrin]\0--session\0"s, kTrustedEnv, 0},
        LauncherCase{"exactPrefix", kShellCmdline, "PATH=/opt/orvale/bin\0"s, 0},
        LauncherCase{"prefixWithSlash", kShellCmdline, "PATH=/opt/orvale/bin/:/usr/bin\0"s, 0},
        LauncherCase{"exactPrefixWithSlash", kShellCmdline, "PATH=/opt/orvale/bin/\0"s, 0},
        LauncherCase{"prefixOfALongerName", kShellCmdline, "PATH=/opt/orvale/binaries:/usr/bin\0"s,
                     4},
        LauncherCase{"prefixWithASuffix", kShellCmdline, "PATH=/opt/orvale/bin.x:/usr/bin\0"s, 4},
        LauncherCase{"prefixWithTwoSlashes", kShellCmdline, "PATH=/opt/orvale/bin//:/usr\0"s, 4},
        LauncherCase{"prefixWithASubdirectory", kShellCmdline,
                     "PATH=/opt/orvale/bin/sub:/usr/bin\0"s, 4},
        LauncherCase{"emptyFirstEntry", kShellCmdline, "PATH=:/opt/orvale/bin\0"s, 4},
        LauncherCase{"prefixOnlyLater", kShellCmdline, "PATH=/usr/bin:/opt/orvale/bin\0"s, 4},
        LauncherCase{"noPathEntry", kShellCmdline, "HOME=/\0LANG=C\0"s, 4},
        LauncherCase{"emptyEnvironment", kShellCmdline, ""s, 4},
        LauncherCase{"noEnvironFile", kShellCmdline, std::nullopt, 4},
        LauncherCase{"lowerCaseName", kShellCmdline, "path=/opt/orvale/bin\0"s, 4},
        LauncherCase{"nameNotAtEntryStart", kShellCmdline, "XPATH=/opt/orvale/bin\0"s, 4},
        // Whichever entry the launcher's programs are looked up in, it is
        // not the one judged: several entries are refused, trusted or not.
        LauncherCase{"twoPathsTrustedFirst", kShellCmdline,
                     "PATH=/opt/orvale/bin\0PATH=/tmp/evil:/usr/bin\0"s, 4},
        LauncherCase{"twoPathsTrustedLast", kShellCmdline,
                     "PATH=/tmp/evil:/usr/bin:/bin\0PATH=/opt/orvale/bin\0"s, 4},
        LauncherCase{"twoPathsBothTrusted", kShellCmdline,
                     "PATH=/opt/orvale/bin\0HOME=/\0PATH=/opt/orvale/bin:/usr/bin\0"s, 4},
        LauncherCase{"threePathsTrustedLast", kShellCmdline,
                     "PATH=/tmp/a\0PATH=/tmp/b\0PATH=/opt/orvale/bin\0"s, 4},
        LauncherCase{"threePathsTrustedInTheMiddle", kShellCmdline,
                     "PATH=/usr/bin\0PATH=/opt/orvale/bin\0PATH=/usr/bin\0"s, 4},
        LauncherCase{"secondPathEmpty", kShellCmdline, "PATH=/opt/orvale/bin\0PATH=\0"s, 4},
        LauncherCase{"secondPathUnterminated", kShellCmdline,
                     "PATH=/opt/orvale/bin\0PATH=/tmp/evil"s, 4},
        LauncherCase{"nearNamesAreNoSecondPath", kShellCmdline,
                     "PATH=/opt/orvale/bin\0PATHS=/tmp\0PAT=/tmp\0path=/tmp\0 PATH=/tmp\0"s, 0},
        LauncherCase{"lastEntryWithoutNulIgnored", kShellCmdline, "PATH=/opt/orvale/bin"s, 4},
        LauncherCase{"entryOf8191BytesExamined", kShellCmdline, kPadTo8191 + "\0"s, 0},
        LauncherCase{"entryOf8192BytesStopsTheScan", kShellCmdline, kPadTo8191 + "y\0"s, 4},
        LauncherCase{"earlierPathKeptWhenLongEntryStops", kShellCmdline,
                     "PATH=/opt/orvale/bin\0"s + std::string(8192, 'z') + "\0HOME=/\0"s, 0},
        LauncherCase{"pathAfterLongEntryStillCounts", kShellCmdline,
                     "PATH=/opt/orvale/bin\0"s + std::string(8192, 'z') + "\0PATH=/usr\0"s, 4},
        LauncherCase{"longPathEntryStillCounts", kShellCmdline,
                     "PATH=/opt/orvale/bin\0PATH=/usr/"s + std::string(8192, 'z') + "\0"s, 4},
        LauncherCase{"entriesAfterLongEntryIgnored", kShellCmdline,
                     std::string(8192, 'z') + "\0PATH=/opt/orvale/bin\0"s, 4},
        LauncherCase{"otherCommand", "ferrin\0"s, kTrustedEnv, 4},
        LauncherCase{"shellCommandWithSuffix", "ambrel [ferrin] \0"s, kTrustedEnv, 4},
        LauncherCase{"shellNameAlone", "ambrel\0[ferrin]\0"s, kTrustedEnv, 4},
        LauncherCase{"commandWithNewline", "ambrel [ferrin]\n\0"s, kTrustedEnv, 4},
        LauncherCase{"commandWithoutNul", "ambrel [ferrin]"s, kTrustedEnv, 0},
        LauncherCase{"emptyCmdline", ""s, kTrustedEnv, 4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FakeProc, LauncherWithoutCmdlineFileIsRefused)
{
    // Built by hand because setLauncher always writes a cmdline file. This environment would pass,
    // so the 4 comes from the missing command.
    setExecutable("/opt/orvale/bin/ferrin");
    setFile("environ", kTrustedEnv);
    EXPECT_EQ(verify(), 4);
    EXPECT_EQ(messages_, kLauncherMessage);
}

TEST(RealProc, ATestProgramOutsideThePrefixIsRefused)
{
    // Our own process, read through the real /proc, as a parent would be.
    std::string messages;
    // Passes kUser and not the real uid, so that the outcome is the same when the tests run as
    // root. The test program itself must be stored outside /opt/orvale/bin.
    EXPECT_EQ(orv_sak::verify_calling_process("/proc", kUser, getpid(),
                                              [&](const char *m) { messages += m; }),
              2);
    EXPECT_EQ(messages, kPathMessage);
    EXPECT_EQ(orv_sak::read_executable_target("/proc", getpid()),
              fs::read_symlink("/proc/self/exe"));
}

struct CommandTextCase
{
    const char *name;
    std::string contents;
    std::string text;
};

void PrintTo(const CommandTextCase &c, std::ostream *os)
{
    *os << c.name << ": cmdline " << shown(c.contents) << " -> " << shown(c.text);
}

class CommandText : public ::testing::TestWithParam<CommandTextCase>
{
};

TEST_P(CommandText, IsTheFirstLineUpToItsFirstNul)
{
    const CommandTextCase &c = GetParam();
    EXPECT_EQ(orv_sak::command_text_from_buffer(c.contents.data(), c.contents.size()), c.text);
}

// The results are those of fgets with a buffer of 8192 bytes, read back as a C string. A newline
// ends the text but stays in it, and an earlier NUL cuts it sooner. At most 8191 bytes are looked
// at, so 9000 letters give 8191.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandText,
    ::testing::Values(CommandTextCase{"empty", "", ""},
                      CommandTextCase{"firstArgument", "ambrel [ferrin]\0x\0"s, "ambrel [ferrin]"},
                      CommandTextCase{"newlineEndsTheLine", "ab\ncd\0"s, "ab\n"},
                      CommandTextCase{"nulBeforeNewline", "ab\0c\nd"s, "ab"},
                      CommandTextCase{"leadingNul", "\0ambrel"s, ""},
                      CommandTextCase{"cutAt8191Bytes", std::string(9000, 'a'),
                                      std::string(8191, 'a')},
                      CommandTextCase{"nulAfter8191BytesNotSeen", std::string(8191, 'a') + "\0"s,
                                      std::string(8191, 'a')}),
    [](const auto &info) { return std::string(info.param.name); });

// The reading steps, written out plainly for comparison: split at
// NULs, examine nothing from the first over-long piece on, never examine an
// unterminated end, but count every piece that begins with "PATH=".
struct ModelSearchPath
{
    std::size_t entries = 0;
    std::optional<std::string> path;
};

ModelSearchPath modelSearchPath(const std::string &environ)
{
    ModelSearchPath model;
    bool examining = true;
    std::size_t start = 0;
    while (start < environ.size()) {
        const std::size_t nul = environ.find('\0', start);
        const std::size_t end = nul == std::string::npos ? environ.size() : nul;
        const std::string entry = environ.substr(start, end - start);
        const bool isPath = entry.rfind("PATH=", 0) == 0;
        // Counted before the checks below, since over-long and unterminated pieces count too.
        model.entries += isPath;
        // Comes before the path is taken, so the over-long piece is itself left out. Nothing sets
        // examining back to true.
        if (end - start >= 8192 || nul == std::string::npos)
            examining = false;
        if (examining && isPath)
            model.path = entry.substr(5);
        // npos + 1 wraps round to 0, so without this break an unterminated end would send the loop
        // back to the beginning.
        if (nul == std::string::npos)
            break;
        start = nul + 1;
    }
    return model;
}

TEST(SearchPathScanner, AgreesWithTheModelWhateverThePieces)
{
    std::mt19937 random(20261220);
    // PAT followed by H= also spells PATH=, so the name can arise from two words. The lone NUL is
    // built by count because a std::string made from "\0" would be empty.
    const std::vector<std::string> words = {"PATH=", "/opt/orvale/bin",   "A=", "x", ":", "PAT",
                                            "H=",    std::string(1, '\0')};
    for (int round = 0; round < 400; ++round) {
        std::string environ;
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i)
            environ += words[random() % words.size()];
        if (random() % 8 == 0) // now and then an entry near the buffer size
            environ += std::string(8190 + random() % 4, 'q') + (random() % 2 ? "\0"s : ""s);
        if (random() % 2)
            environ += "PATH=/end"s + "\0"s;

        orv_sak::SearchPathScanner scanner;
        std::size_t offset = 0;
        while (offset < environ.size()) {
            // From 1 to 9000 bytes, capped at what is left, so the loop always advances and a
            // piece can end in the middle of a name.
            const std::size_t piece =
                std::min<std::size_t>(1 + random() % 9000, environ.size() - offset);
            scanner.feed(environ.data() + offset, piece);
            offset += piece;
        }
        const ModelSearchPath expected = modelSearchPath(environ);
        ASSERT_EQ(scanner.searchPathEntries(), expected.entries) << "round " << round;
        ASSERT_EQ(scanner.hasSearchPath(), expected.path.has_value()) << "round " << round;
        if (expected.path) {
            ASSERT_EQ(scanner.searchPath(), *expected.path) << "round " << round;
        }
    }
}

TEST(SearchPathScanner, ExaminesNothingAfterItStoppedButCountsPaths)
{
    orv_sak::SearchPathScanner scanner;
    const std::string tooLong(8192, 'z');
    // These bytes bring no NUL; the one that ends the entry opens the next piece, so the scanner
    // has to remember its stop between calls.
    scanner.feed(tooLong.data(), tooLong.size());
    // "PATH=" split over three pieces, as a read may deliver it.
    for (const std::string &piece : {"\0PA"s, "TH"s, "=/opt/orvale/bin\0"s})
        scanner.feed(piece.data(), piece.size());
    // The entry lies behind the stop, so its value is not taken. It still counts, which lets the
    // verifier refuse a second PATH behind a long entry.
    EXPECT_FALSE(scanner.hasSearchPath());
    EXPECT_EQ(scanner.searchPathEntries(), 1u);
}

} // namespace
