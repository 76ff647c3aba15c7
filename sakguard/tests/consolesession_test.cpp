/*
 * Checks how the guard works out whether a display belongs to a local console and whether that
 * console is in front, and how it runs the helper tools that tell it so. The parsers for the
 * session list and the terminal number are tested on fixed text. The two console checks then run
 * on a fake command runner that returns prepared output and records each command. The last group
 * starts real shells through exec and looks at what comes back and at what the child process can
 * see of its caller.
 */
#include "consolesession.h"
#include "helpercommand.h"

#include "rowprint.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using orv_sak::SessionRecord;

namespace {

// Stands in for the helper tools: fixed outputs, and a record of what ran.
struct FakeTools
{
    std::optional<QString> list = QString(); // nullopt: the tool could not be started
    std::optional<QString> foreground = QString();
    std::vector<std::string> ran;

    // The lambda keeps a pointer to this object, so the object must outlive the runner. The
    // outputs are looked up at each call, and any command but "halvoctl list" gets the foreground
    // text.
    orv_sak::CommandRunner runner()
    {
        return [this](const char *cmd) {
            ran.emplace_back(cmd);
            const std::optional<QString> &out =
                std::string(cmd) == "halvoctl list" ? list : foreground;
            // The same text that run_shell_command gives when its shell cannot start, so the
            // checks meet a failure in its real form.
            return out ? *out : QStringLiteral("ERROR");
        };
    }
};

TEST(SessionList, SplitsRecordsAtTabsAndFieldsAtCommas)
{
    // Seven pieces lie between the tabs. "ok", the empty one and "vt8,:2" do not begin with a
    // colon and are dropped, which leaves :0, :1, :3 and :4 in their order.
    const QList<SessionRecord> sessions = orv_sak::parse_session_list(
        QStringLiteral("ok\t\t:0,vt7,user\t:1,,x\tvt8,:2\t:3\t:4,vt9\n"));
    ASSERT_EQ(sessions.size(), 4) << "the status word and the record not starting with ':' go";
    EXPECT_EQ(sessions[0].display, QStringLiteral(":0"));
    EXPECT_EQ(sessions[0].terminal, QStringLiteral("vt7"));
    EXPECT_EQ(sessions[1].display, QStringLiteral(":1"));
    // Null and empty differ here: null means that the record had no second field, empty that the
    // field was there with nothing in it.
    EXPECT_TRUE(sessions[1].terminal.isEmpty() && !sessions[1].terminal.isNull())
        << "an empty field keeps its place";
    EXPECT_EQ(sessions[2].display, QStringLiteral(":3"));
    EXPECT_TRUE(sessions[2].terminal.isNull()) << "a one-field record has no terminal";
    EXPECT_EQ(sessions[3].terminal, QStringLiteral("vt9\n")) << "nothing is trimmed";
}

TEST(SessionList, EmptyAndFailedOutputsHoldNoSessions)
{
    for (const char *text : {"", "\t\t", "ERROR", "no sessions\n", ",:0,vt7"})
        EXPECT_TRUE(orv_sak::parse_session_list(QString::fromLatin1(text)).isEmpty()) << text;
}

struct NumberCase
{
    const char *text;
    std::optional<int> number;
};

void PrintTo(const NumberCase &c, std::ostream *os)
{
    *os << shown(c.text) << " -> " << (c.number ? std::to_string(*c.number) : "no number");
}

class TerminalNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(TerminalNumber, IsOneDecimalIntegerWithWhiteSpaceAround)
{
    const NumberCase &c = GetParam();
    // No row expects this value, so finding it afterwards proves that a refused text leaves the
    // caller's number untouched.
    int number = -12345;
    const bool ok = orv_sak::parse_terminal_number(QString::fromLatin1(c.text), &number);
    ASSERT_EQ(ok, c.number.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(number, c.number.value_or(-12345)) << '"' << c.text << '"';
}

// The limits are those of int: 2147483647 is read and 2147483648 refused. The lowest value is
// written as a difference because 2147483648 does not fit an int literal. The last row is a
// no-break space in Latin-1, which does not count as white space here; its literal is split
// because the hex escape would otherwise swallow the 7.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalNumber,
    ::testing::Values(
        NumberCase{"8\n", 8}, NumberCase{" \t7 \r\n", 7}, NumberCase{"12", 12}, NumberCase{"+3", 3},
        NumberCase{"-1", -1}, NumberCase{"007", 7}, NumberCase{"2147483647", 2147483647},
        NumberCase{"-2147483648", -2147483647 - 1}, NumberCase{"2147483648", std::nullopt},
        NumberCase{"99999999999999999999", std::nullopt}, NumberCase{"", std::nullopt},
        NumberCase{"\n", std::nullopt}, NumberCase{"ERROR", std::nullopt},
        NumberCase{"7x", std::nullopt}, NumberCase{"7 8", std::nullopt},
        NumberCase{"0x7", std::nullopt}, NumberCase{"+", std::nullopt},
        NumberCase{"\xa0"
                   "7",
                   std::nullopt}));

TEST(TerminalName, IsVtAndTheNumber)
{
    EXPECT_EQ(orv_sak::terminal_name(7), QStringLiteral("vt7"));
    EXPECT_EQ(orv_sak::terminal_name(12), QStringLiteral("vt12"));
}

struct ConsoleCase
{
    const char *name;
    const char *display; // nullptr: DISPLAY unset
    std::optional<QString> list;
    std::optional<QString> foreground;
    bool local;
    bool active;
};

using ::shown;

// Inside this namespace the overload would hide the global ones, which is why the
// using-declaration stands before it.
std::string shown(const std::optional<QString> &text)
{
    return text ? shown(text->toStdString()) : std::string("none");
}

void PrintTo(const ConsoleCase &c, std::ostream *os)
{
    *os << c.name << ": DISPLAY " << shown(c.display) << ", list " << shown(c.list)
        << ", foreground " << shown(c.foreground) << " -> local " << c.local << ", active "
        << c.active;
}

class ConsoleChecks : public ::testing::TestWithParam<ConsoleCase>
{
};

TEST_P(ConsoleChecks, AnswerAsTheSessionListSays)
{
    const ConsoleCase &c = GetParam();
    FakeTools tools;
    tools.list = c.list;
    tools.foreground = c.foreground;
    EXPECT_EQ(orv_sak::is_vt_local_for(c.display, tools.runner()), c.local) << "is_vt_local";
    EXPECT_EQ(orv_sak::is_vt_active_for(c.display, tools.runner()), c.active) << "is_vt_active";
}

const QString kTwoSessions = QStringLiteral("ok\t:0,vt7,alice\t:1,vt8,bob");
const QString kEight = QStringLiteral("8\n");

// The active column follows three steps. With DISPLAY unset or no readable foreground number it is
// true. If a session holds the foreground terminal, the last such record decides, and DISPLAY must
// begin with its display: with 8 in front that is :1, so :10 passes and :0.0 does not. If no
// session holds it, the answer is the opposite of local: with 9 in front, the listed :0 is false
// and the unlisted :5 true.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleChecks,
    ::testing::Values(
        ConsoleCase{"displayUnset", nullptr, kTwoSessions, kEight, false, true},
        ConsoleCase{"screenOfListedBackgroundDisplay", ":0.0", kTwoSessions, kEight, true, false},
        ConsoleCase{"foregroundDisplay", ":1", kTwoSessions, kEight, true, true},
        ConsoleCase{"unlistedWhileAnotherIsInFront", ":5", kTwoSessions, kEight, false, false},
        ConsoleCase{"listedButNobodyInFront", ":0", kTwoSessions, QStringLiteral("9\n"), true,
                    false},
        ConsoleCase{"unlistedAndNobodyInFront", ":5", kTwoSessions, QStringLiteral("9\n"), false,
                    true},
        ConsoleCase{"foregroundNotANumber", ":0", kTwoSessions, QStringLiteral("tty\n"), true,
                    true},
        ConsoleCase{"foregroundToolFails", ":0", kTwoSessions, std::nullopt, true, true},
        ConsoleCase{"foregroundPrintsNothing", ":0", kTwoSessions, QString(), true, true},
        ConsoleCase{"controlToolFails", ":0", std::nullopt, kEight, false, true},
        ConsoleCase{"emptyList", ":0", QString(), kEight, false, true},
        ConsoleCase{"prefixNotEquality", ":10", kTwoSessions, kEight, true, true},
        ConsoleCase{"emptyDisplay", "", kTwoSessions, kEight, false, false},
        ConsoleCase{"emptyDisplayNobodyInFront", "", kTwoSessions, QStringLiteral("3"), false,
                    true},
        ConsoleCase{"laterRecordForTheSameTerminalWins", ":0", QStringLiteral(":0,vt8\t:1,vt8"),
                    kEight, true, false},
        ConsoleCase{"laterRecordWinsTheOtherWay", ":1", QStringLiteral(":0,vt8\t:1,vt8"), kEight,
                    true, true},
        ConsoleCase{"trailingNewlineHidesTheTerminal", ":1", QStringLiteral(":0,vt7\t:1,vt8\n"),
                    kEight, true, false},
        ConsoleCase{"terminalComparedWhole", ":1", QStringLiteral(":0,vt7\t:1,VT8,x"), kEight, true,
                    false},
        ConsoleCase{"oneFieldRecordNamesNoTerminal", ":0", QStringLiteral(":0\t:1,vt9"), kEight,
                    true, false},
        ConsoleCase{"recordNotADisplayIgnored", ":5", QStringLiteral("5,vt8\t:0,vt7"), kEight,
                    false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConsoleChecks, RunTheToolsOnlyWhenDisplayIsSetAndBothBeforeDeciding)
{
    FakeTools tools;
    tools.list = kTwoSessions;
    // Not a number, so the list cannot change the answer, yet the last check below still expects
    // both tools to run, the list first.
    tools.foreground = QStringLiteral("garbage");
    orv_sak::is_vt_local_for(nullptr, tools.runner());
    orv_sak::is_vt_active_for(nullptr, tools.runner());
    EXPECT_TRUE(tools.ran.empty());

    orv_sak::is_vt_local_for(":0", tools.runner());
    EXPECT_EQ(tools.ran, (std::vector<std::string>{"halvoctl list"}));
    tools.ran.clear();
    orv_sak::is_vt_active_for(":0", tools.runner());
    EXPECT_EQ(tools.ran, (std::vector<std::string>{"halvoctl list", "fgconsole"}));
}

// A directory of our own for files a test puts in the caller's way.
class ExecTest : public ScratchDirTest
{
protected:
    ExecTest() : ScratchDirTest("sakguard-exec") {}
};

// Sets an environment variable for one test and puts the old value back.
class EnvironmentRestorer
{
public:
    EnvironmentRestorer(const char *name, const std::string &value) : name_(name)
    {
        // Copied before setenv runs, because changing the variable may invalidate the pointer that
        // getenv returned.
        if (const char *old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentRestorer()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

TEST_F(ExecTest, ReturnsTheWholeOutputAsLatin1)
{
    // The shell's printf turns octal 351 into the single byte 0xE9, which is é in Latin-1 but not
    // valid UTF-8 by itself.
    EXPECT_EQ(exec("printf 'a\\tb\\n\\351'"), QStringLiteral("a\tb\n\u00e9"));
    EXPECT_EQ(exec("true"), QString());
    EXPECT_EQ(exec("echo out; echo err >&2; exit 3"), QStringLiteral("out\n"))
        << "standard error is not captured and the exit status does not matter";
}

TEST_F(ExecTest, ReadsAMegabyteInFull)
{
    // Far more than a Linux pipe holds by default, so exec has to read while the command is still
    // writing. The zeros become x because a NUL would cut its piece.
    const QString out = exec("head -c 1048576 /dev/zero | tr '\\000' x");
    EXPECT_EQ(out.size(), 1048576);
    EXPECT_EQ(out.count(QLatin1Char('x')), 1048576);
}

TEST_F(ExecTest, ReadsInPiecesOf127Bytes)
{
    // A NUL cuts the rest of its own piece only, which shows where pieces end:
    // bytes 0-126 are one piece, 127 on the next.
    const QString out = exec("printf 'aaaaa\\000'; head -c 121 /dev/zero | tr '\\000' b; "
                             "head -c 73 /dev/zero | tr '\\000' c");
    // Five a, the NUL and 121 b make 127 bytes, and the NUL hides all the b. With pieces of 126
    // bytes one b would show up, and with 128 one c would be lost.
    EXPECT_EQ(out, QStringLiteral("aaaaa") + QString(73, QLatin1Char('c')));
}

TEST_F(ExecTest, GivesTheHelperOnlyTheTrustedSearchPath)
{
    const fs::path fake = dir_ / "halvoctl";
    std::ofstream(fake) << "#!/bin/sh\necho fake\n";
    fs::permissions(fake, fs::perms::owner_all);
    EnvironmentRestorer path("PATH", dir_.string() + ":/usr/bin:/bin");
    EnvironmentRestorer ifs("IFS", "/");
    EnvironmentRestorer env("ENV", (dir_ / "rc").string());
    EnvironmentRestorer marker("SAKGUARD_TEST_MARKER", "leaked");

    // The directory with the fake tool stands first in the caller's PATH, so its output would
    // appear here if that PATH were used.
    EXPECT_FALSE(exec("halvoctl list").contains(QStringLiteral("fake")));
    const QString environment = exec("env");
    EXPECT_TRUE(environment.contains(
        QStringLiteral("PATH=/opt/orvale/bin:/usr/sbin:/usr/bin:/sbin:/bin\n")))
        << environment.toStdString();
    // PWD is let through because a shell may set it by itself.
    for (const QString &line : environment.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("PATH=")) ||
                    line.startsWith(QStringLiteral("PWD=")))
            << "unexpected entry from the caller: " << line.toStdString();
    }
}

TEST_F(ExecTest, KeepsOurDescriptorsAndInputFromTheHelper)
{
    // A descriptor without close-on-exec, as a careless caller might pass.
    const int opened = open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    // F_DUPFD returns the lowest free number from 40 up and leaves close-on-exec off on the copy,
    // so the descriptor would survive an exec unless it is closed on purpose.
    const int leaked = fcntl(opened, F_DUPFD, 40);
    close(opened);
    ASSERT_GE(leaked, 40);
    const QString probe = exec((std::string("test -e /proc/self/fd/") + std::to_string(leaked) +
                                " && echo open || echo closed")
                                   .c_str());
    // Closed only after the probe has run; otherwise it would print "closed" whatever exec does.
    close(leaked);
    EXPECT_EQ(probe, QStringLiteral("closed\n"));
    EXPECT_EQ(exec("readlink /proc/self/fd/0"), QStringLiteral("/dev/null\n"));
}

TEST_F(ExecTest, ReportsAShellThatCannotStart)
{
    const char *const environment[] = {"PATH=/bin", nullptr};
    EXPECT_EQ(orv_sak::run_shell_command((dir_ / "no-shell").c_str(), "true", environment),
              QStringLiteral("ERROR"));
    // The same environment with a real shell works, so the error above comes from the missing
    // program.
    EXPECT_EQ(orv_sak::run_shell_command("/bin/sh", "echo ok", environment),
              QStringLiteral("ok\n"));
}

TEST_F(ExecTest, ReadCommandOutputStopsAtEndOfStream)
{
    const std::string text = std::string(300, 'q') + "\nend";
    // The text has 304 bytes, more than two pieces of 127, and no newline at its end, so the last
    // piece is ended by the end of the stream alone.
    std::FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(orv_sak::read_command_output(stream), QString::fromStdString(text));
    std::fclose(stream);
}

} // namespace
