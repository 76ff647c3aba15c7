// The installed sakguard, started by a real parent process in a namespace of
// its own (see e2eharness.h), against the stand-ins for the daemon's relay
// and the console tools.

#include "e2eharness.h"
#include "rowprint.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace orv_sak_e2e;
using namespace std::chrono_literals;

namespace {

constexpr auto kScenarioLimit = 45s;

// Compared with the guard's whole standard output, so the ending counts too: newline first, then
// carriage return, the same order as in the SAK message.
const std::string kPathMessage = "Unauthorized path detected in calling process\n\r";
const std::string kProcessMessage = "Unauthorized calling process detected\n\r";
const std::string kLauncherMessage = "ferrin detected\n\r";

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string why = why_unavailable();
        if (!why.empty())
            GTEST_SKIP() << "skipped: " << why;
    }

    // Runs the scenario and checks what every scenario must show.
    Outcome run(const Scenario &scenario)
    {
        // The checks below use EXPECT because ASSERT returns without a value and cannot stand in a
        // function that returns an Outcome. The caller gets the outcome even after a failure here
        // and still checks its own expectations.
        const Outcome o = run_scenario(scenario, kScenarioLimit);
        EXPECT_EQ(o.error, "") << "guard stderr:\n" << o.guardStderr;
        // The helpers' exit status is ignored by design, so a sanitizer
        // report of theirs shows only here, on the stderr they share.
        EXPECT_EQ(o.guardStderr.find("Sanitizer"), std::string::npos) << o.guardStderr;
        // UndefinedBehaviorSanitizer reports a finding as "runtime error:" on a line that need not
        // contain the word Sanitizer, so the search above could miss it.
        EXPECT_EQ(o.guardStderr.find("runtime error"), std::string::npos) << o.guardStderr;
        return o;
    }
};

// A scenario in which the guard gets as far as the wait and one SAK ends it.
Scenario pressOnce()
{
    // The SAK has to come after await_waiting: a message already in the FIFO at the start is
    // drained and does not count, as MessageWaitingAtStartIsDrained shows.
    Scenario s;
    s.steps = {await_waiting(), sak()};
    return s;
}

Scenario launcher(const std::string &argv0, const std::string &path)
{
    Scenario s;
    s.parentPath = "/opt/orvale/bin/ferrin";
    s.parentArgv0 = argv0;
    s.parentEnvironment = {"DISPLAY=:0", "PATH=" + path};
    return s;
}

// The launcher running the shell with exactly environment, as the display
// manager would start the guard: no DISPLAY is needed to reach the wait.
Scenario launcherWithEnvironment(std::vector<std::string> environment)
{
    // The empty path has no effect, since the next line replaces the whole environment, DISPLAY
    // included. With "dm" the guard skips the local check, so the lack of a DISPLAY cannot turn
    // the expected status 4 into 6.
    Scenario s = launcher("ambrel [ferrin]", "");
    s.parentEnvironment = std::move(environment);
    s.guardArguments = {"dm"};
    return s;
}

Scenario refused(const std::string &parentPath)
{
    Scenario s;
    s.parentPath = parentPath;
    return s;
}

class AcceptedParent : public EndToEnd, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(AcceptedParent, WaitsForTheKeyAndExitsWithZero)
{
    Scenario s = pressOnce();
    s.parentPath = std::string("/opt/orvale/bin/") + GetParam();
    s.parentArgv0 = GetParam();
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0");
    EXPECT_EQ(o.guardStdout, "");
    EXPECT_EQ(o.sessionListRuns, 2) << "once for the local check, once for the SAK";
    EXPECT_EQ(o.foregroundRuns, 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, AcceptedParent,
                         ::testing::Values("ambrel", "ambrel_lock", "halvo"));

struct RefusalCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    Scenario scenario;
    std::string report;
    std::string stdoutText;
};

// What a scenario changes from the default one, which an accepted shell
// with the relay's FIFO on a local display is.
std::string changes(const Scenario &s)
{
    // Indexed by the FifoKind value, so the order must be that of the enumerators. The
    // static_assert below compares only the number of entries and does not notice two names in
    // swapped places.
    static const char *const fifoKinds[] = {"relay",
                                            "missing",
                                            "other owner",
                                            "group-writable",
                                            "world-writable",
                                            "plain file",
                                            "directory",
                                            "symlink to a file",
                                            "symlink to a root FIFO",
                                            "directory of the user",
                                            "group-writable directory",
                                            "world-writable directory",
                                            "sticky directory",
                                            "symlinked directory",
                                            "/tmp without sticky"};
    static_assert(std::size(fifoKinds) == int(FifoKind::TmpWithoutSticky) + 1,
                  "a name for each kind");
    // The reference is a default-constructed scenario, so a changed default needs no edit here.
    // The steps and impostors are not compared; no row of the refusal table sets them.
    const Scenario d;
    std::string out;
    const auto add = [&out](const std::string &field, const std::string &value) {
        out += (out.empty() ? "" : ", ") + field + " " + value;
    };
    if (s.parentPath != d.parentPath)
        add("parent", shown(s.parentPath));
    if (s.parentArgv0 != d.parentArgv0)
        add("argv0", shown(s.parentArgv0));
    if (s.parentEnvironment != d.parentEnvironment)
        add("environment", shown(s.parentEnvironment));
    if (s.unprivileged != d.unprivileged)
        add("unprivileged", s.unprivileged ? "yes" : "no");
    if (s.guardArguments != d.guardArguments)
        add("guard arguments", shown(s.guardArguments));
    if (s.sessionList != d.sessionList)
        add("session list", shown(s.sessionList));
    if (s.foreground != d.foreground)
        add("foreground", shown(s.foreground));
    if (s.fifo != d.fifo)
        add("FIFO", fifoKinds[int(s.fifo)]);
    if (s.waitingAtStart != d.waitingAtStart)
        add("waiting at start", shown(s.waitingAtStart));
    return out.empty() ? "the default scenario" : out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase; without it a failing row would be shown as raw bytes.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name << ": " << changes(c.scenario) << " -> " << c.report << ", stdout "
        << shown(c.stdoutText);
}

class Refusal : public EndToEnd, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusal, EndsWithItsOwnStatusAndMessage)
{
    const RefusalCase &c = GetParam();
    const Outcome o = run(c.scenario);
    EXPECT_EQ(o.report, c.report);
    EXPECT_EQ(o.guardStdout, c.stdoutText);
    EXPECT_EQ(o.foregroundRuns, 0) << "no SAK was ever taken";
}

Scenario withoutListedDisplay(Scenario s)
{
    // The tool still succeeds but lists :3 on vt9 and not :0, so the local check finds no match. A
    // tool that fails is a case of its own, controlToolFails.
    s.sessionList = "ok\t:3,vt9";
    return s;
}

Scenario withGuardArguments(std::vector<std::string> arguments)
{
    // An unlisted display lets the arguments decide: if one of these lists skipped the local
    // check, as a single "dm" does, the guard would go on to the wait and not end with 6.
    Scenario s = withoutListedDisplay(Scenario());
    s.guardArguments = std::move(arguments);
    return s;
}

Scenario withEnvironment(std::vector<std::string> environment)
{
    Scenario s;
    s.parentEnvironment = std::move(environment);
    return s;
}

Scenario withFifo(FifoKind kind)
{
    Scenario s;
    s.fifo = kind;
    return s;
}

// Status 2 stands for a parent outside /opt/orvale/bin, 3 for another program under it, 4 for a
// refused launcher, and 6 for a failed local check or an unacceptable FIFO. When a refused caller
// is also not on a local display, its message is still printed but the status is 6. The launcher's
// first PATH entry must be the directory itself: /opt/orvale/binaries begins with the same text
// and is refused. PATH given twice is refused in either order.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(
        RefusalCase{"parentOutsideThePrefix", refused("/tmp/elsewhere/ambrel"), "status 2",
                    kPathMessage},
        RefusalCase{"parentUnderAPrefixNestedElsewhere", refused("/tmp/opt/orvale/bin/ambrel"),
                    "status 2", kPathMessage},
        RefusalCase{"parentInASubdirectory", refused("/opt/orvale/bin/sub/ambrel"), "status 3",
                    kProcessMessage},
        RefusalCase{"otherProgramUnderThePrefix", refused("/opt/orvale/bin/ambrel2"), "status 3",
                    kProcessMessage},
        RefusalCase{"launcherWithPrefixOnlyLater",
                    launcher("ambrel [ferrin]", "/usr/bin:/opt/orvale/bin"), "status 4",
                    kLauncherMessage},
        RefusalCase{"launcherWithALongerNameFirst",
                    launcher("ambrel [ferrin]", "/opt/orvale/binaries:/usr/bin"), "status 4",
                    kLauncherMessage},
        RefusalCase{"launcherWithASuffixFirst",
                    launcher("ambrel [ferrin]", "/opt/orvale/bin.x:/usr/bin"), "status 4",
                    kLauncherMessage},
        RefusalCase{"launcherWithOtherCommand", launcher("ferrin", "/opt/orvale/bin:/usr/bin"),
                    "status 4", kLauncherMessage},
        // The launcher's own lookups use its first PATH entry.
        RefusalCase{
            "launcherWithTheTrustedPathSecond",
            launcherWithEnvironment({"PATH=/tmp/evil:/usr/bin:/bin", "PATH=/opt/orvale/bin"}),
            "status 4", kLauncherMessage},
        RefusalCase{
            "launcherWithTheTrustedPathFirst",
            launcherWithEnvironment({"PATH=/opt/orvale/bin", "PATH=/tmp/evil:/usr/bin:/bin"}),
            "status 4", kLauncherMessage},
        RefusalCase{"refusedCallerNotOnALocalDisplay",
                    withoutListedDisplay(refused("/opt/orvale/bin/ambrel2")), "status 6",
                    kProcessMessage},
        RefusalCase{"refusedLauncherNotOnALocalDisplay",
                    withoutListedDisplay(launcher("ferrin", "/usr/bin")), "status 6",
                    kLauncherMessage},
        RefusalCase{"notLocal", withoutListedDisplay(Scenario()), "status 6", ""},
        RefusalCase{"upperCaseDmDoesNotSkip", withGuardArguments({"DM"}), "status 6", ""},
        RefusalCase{"twoArgumentsDoNotSkip", withGuardArguments({"dm", "dm"}), "status 6", ""},
        RefusalCase{"displayUnset", withEnvironment({"PATH=/usr/bin:/bin"}), "status 6", ""},
        RefusalCase{"controlToolFails",
                    [] {
                        Scenario s;
                        // An empty optional makes the control tool fail, which the guard must
                        // treat like a display that is not local.
                        s.sessionList.reset();
                        return s;
                    }(),
                    "status 6", ""},
        RefusalCase{"fifoMissing", withFifo(FifoKind::Missing), "status 6", ""},
        RefusalCase{"fifoOfAnotherUser", withFifo(FifoKind::OtherOwner), "status 6", ""},
        RefusalCase{"fifoWritableByGroup", withFifo(FifoKind::GroupWritable), "status 6", ""},
        RefusalCase{"fifoWritableByOthers", withFifo(FifoKind::WorldWritable), "status 6", ""},
        RefusalCase{"plainFileInsteadOfFifo", withFifo(FifoKind::PlainFile), "status 6", ""},
        RefusalCase{"directoryInsteadOfFifo", withFifo(FifoKind::Directory), "status 6", ""},
        RefusalCase{"symlinkToAPlainFile", withFifo(FifoKind::SymlinkToFile), "status 6", ""},
        RefusalCase{"symlinkToARootFifo", withFifo(FifoKind::SymlinkToRootFifo), "status 6", ""},
        RefusalCase{"fifoDirectoryOfTheUser", withFifo(FifoKind::DirectoryOfTheUser), "status 6",
                    ""},
        RefusalCase{"fifoDirectoryWritableByGroup", withFifo(FifoKind::DirectoryGroupWritable),
                    "status 6", ""},
        RefusalCase{"fifoDirectoryWritableByOthers", withFifo(FifoKind::DirectoryWorldWritable),
                    "status 6", ""},
        RefusalCase{"fifoDirectoryIsASymlink", withFifo(FifoKind::DirectorySymlink), "status 6",
                    ""},
        RefusalCase{"tmpWritableByAllWithoutSticky", withFifo(FifoKind::TmpWithoutSticky),
                    "status 6", ""}),
    [](const auto &info) { return std::string(info.param.name); });

class AcceptedLauncher : public EndToEnd, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(AcceptedLauncher, RunningTheShellWithThePrefixFirstInItsPath)
{
    Scenario s = launcher("ambrel [ferrin]", GetParam());
    s.steps = pressOnce().steps;
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0") << "PATH=" << GetParam();
    // The message is printed although the caller is accepted, so the text alone does not mean a
    // refusal; the status tells the two apart.
    EXPECT_EQ(o.guardStdout, kLauncherMessage);
}

// The first entry may end in a slash and may be the only one. The table above holds the refused
// counterparts, with the prefix second or a longer name first.
INSTANTIATE_TEST_SUITE_P(SearchPaths, AcceptedLauncher,
                         ::testing::Values("/opt/orvale/bin:/usr/bin", "/opt/orvale/bin/:/usr/bin",
                                           "/opt/orvale/bin/"));

TEST_F(EndToEnd, StickyRootDirectoryMayHoldTheFifo)
{
    Scenario s = pressOnce();
    s.fifo = FifoKind::DirectorySticky;
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0");
}

// The daemon's writer goes away and comes back to the same FIFO: the guard
// sleeps meanwhile, never woken, and the returning writer's SAK counts.
TEST_F(EndToEnd, RelayThatLeavesAndComesBackIsHeard)
{
    Scenario s;
    // await_no_writer makes sure the detach has taken effect before the idle period, in which the
    // wakeups are counted. A plain read on a FIFO that has lost its last writer returns end of
    // file at once, so a simple read loop would spin here.
    s.steps = {await_waiting(), detach(), await_no_writer(), idle(200), attach(), sak()};
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0");
    EXPECT_EQ(o.idleWakeups, 0) << "woken while no writer was attached";
    EXPECT_EQ(o.foregroundRuns, 1);
}

TEST_F(EndToEnd, DmSkipsTheLocalCheck)
{
    // The display is not listed, yet the guard waits; with nobody listed in
    // front, the SAK counts.
    Scenario s = withoutListedDisplay(pressOnce());
    // Without this argument the scenario would end with status 6, as the notLocal row does.
    s.guardArguments = {"dm"};
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0");
    EXPECT_EQ(o.sessionListRuns, 1) << "only for the SAK, not for a local check";
}

TEST_F(EndToEnd, SuperuserIsNotVerified)
{
    Scenario s = pressOnce();
    // For an unprivileged caller a path under /tmp/elsewhere gives status 2 and the path message;
    // here neither may appear.
    s.parentPath = "/tmp/elsewhere/anything";
    s.unprivileged = false;
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0");
    EXPECT_EQ(o.guardStdout, "");
}

TEST_F(EndToEnd, MessageWaitingAtStartIsDrained)
{
    Scenario s = pressOnce();
    // This is the exact message, so it would count if the wait read it. The foreground tool would
    // then run for it too, or the guard would end before the real SAK was sent.
    s.waitingAtStart = "SAK\n\r";
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0");
    EXPECT_EQ(o.foregroundRuns, 1) << "only the SAK sent during the wait was looked at";
}

TEST_F(EndToEnd, SakForAnotherTerminalIsDroppedAndTheNextCounts)
{
    Scenario s;
    s.foreground = "8\n"; // :1 is in front, our :0 behind
    // The first SAK must be judged while 8 is in front, so the switch to 7 waits for that
    // foreground run; done earlier, it could let the first SAK count. The second await_waiting is
    // needed because the guard drains the FIFO after a dropped SAK and could take the next one
    // with it.
    s.steps = {await_waiting(),       sak(), await_foreground_runs(1), await_waiting(),
               set_foreground("7\n"), sak()};
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0");
    EXPECT_EQ(o.foregroundRuns, 2);
}

TEST_F(EndToEnd, OnlyTheExactMessageInOneReadCounts)
{
    Scenario s;
    // Each await_waiting lets the guard get back to its read, so that two messages cannot run
    // together in one. The explicit length 6 keeps the NUL, where a string built from the literal
    // alone would end; the five bytes before it are the message, so this one counts.
    s.steps = {await_waiting(),  send("SAK\r\n"), await_waiting(),
               send("SAK\n\rX"), await_waiting(), send(std::string("SAK\n\r\0", 6))};
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 0");
    EXPECT_EQ(o.foregroundRuns, 1) << "the near misses never reached the foreground check";
}

TEST_F(EndToEnd, HelperToolsAreNotTakenFromTheCallersPath)
{
    Scenario s;
    s.sessionList = "ok"; // the real tool lists nobody
    // IFS is set because a shell that took it over would split expanded paths at their slashes.
    s.parentEnvironment = {"DISPLAY=:0", "PATH=/tmp/fakebin:/usr/bin:/bin", "IFS=/"};
    // Either impostor would tell the guard what it wants to hear: halvoctl that :0 is on vt7,
    // fgconsole that 7 is in front. Status 6 with one run of the session list shows that the real
    // tool's answer was used.
    s.impostors = {{"halvoctl", "printf 'ok\\t:0,vt7'"}, {"fgconsole", "echo 7"}};
    const Outcome o = run(s);
    EXPECT_EQ(o.report, "status 6");
    EXPECT_FALSE(o.impostorRan);
    EXPECT_EQ(o.sessionListRuns, 1);
}

} // namespace
