// Runs the installed sakguard end to end, as a real parent would, in a mount
// and pid namespace of its own: tmpfs over /opt and /tmp there, the program
// installed to /opt/orvale, the tool stand-ins as /opt/orvale/bin/halvoctl
// and fgconsole, the relay stand-in feeding /tmp/orvsocket-global/orvsak, and
// the parent stand-in copied to wherever the scenario wants the parent.
// Nothing of it is seen outside the namespace, and everything in it dies
// with it: the host is never changed.
#ifndef ORV_SAKGUARD_TESTS_E2EHARNESS_H
#define ORV_SAKGUARD_TESTS_E2EHARNESS_H

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv_sak_e2e {

inline constexpr char kFifoPath[] = "/tmp/orvsocket-global/orvsak";
inline constexpr char kGuardPath[] = "/opt/orvale/bin/sakguard";

// What stands at the FIFO's path when the guard starts.
enum class FifoKind {
    Relay,         // the relay's FIFO: root's, mode 0644
    Missing,       // nothing
    OtherOwner,    // the relay's FIFO, handed to nobody
    GroupWritable, // the relay's FIFO with mode 0664
    WorldWritable, // the relay's FIFO with mode 0666
    PlainFile,     // a regular file holding the message
    Directory,     // a directory
    SymlinkToFile, // a symbolic link to a regular file holding the message
    // The way to the FIFO: the relay's FIFO, reached through
    SymlinkToRootFifo,      // a symbolic link to it, in another root directory
    DirectoryOfTheUser,     // a directory that the guard's user owns
    DirectoryGroupWritable, // a root directory of mode 0775
    DirectoryWorldWritable, // a root directory of mode 0777
    DirectorySticky,        // a root directory of mode 1777, which is trusted
    DirectorySymlink,       // a symbolic link to another root directory
    TmpWithoutSticky,       // a trusted directory in a /tmp of mode 0777
};

// One thing the harness does while the guard runs, in order.
struct Step
{
    enum Kind {
        AwaitWaiting,    // until the guard blocks in its read with the FIFO empty
        Send,            // the relay writes text
        SetForeground,   // fgconsole prints text from now on
        AwaitForeground, // until fgconsole has run count times
        Idle,            // count milliseconds, measuring the guard's CPU time
        Detach,          // the relay closes the FIFO and leaves it in place
        Attach,          // the relay opens it again
        AwaitNoWriter,   // until the guard sleeps waiting for a writer
    } kind;
    std::string text;
    int count = 0;
};

Step await_waiting();
Step send(const std::string &bytes);
Step sak();
Step set_foreground(const std::string &reply);
Step await_foreground_runs(int count);
Step idle(int milliseconds);
Step detach();
Step attach();
Step await_no_writer();

struct Scenario
{
    // Where the parent stand-in is installed and how it presents itself.
    std::string parentPath = "/opt/orvale/bin/ambrel";
    std::string parentArgv0 = "ambrel";
    std::vector<std::string> parentEnvironment = {"DISPLAY=:0", "PATH=/usr/bin:/bin"};
    bool unprivileged = true; // parent and guard run as nobody
    std::vector<std::string> guardArguments;
    // Replies of the tool stand-ins; nullopt: the tool fails with no output.
    std::optional<std::string> sessionList = std::string("ok\t:0,vt7,alice\t:1,vt8,bob");
    std::optional<std::string> foreground = std::string("7\n");
    FifoKind fifo = FifoKind::Relay;
    std::string waitingAtStart; // written into the FIFO before the parent starts
    // Shell-script impostors put in /tmp/fakebin under these names.
    std::map<std::string, std::string> impostors;
    std::vector<Step> steps;
};

struct Outcome
{
    std::string error;  // what went wrong in the harness; empty when it all ran
    std::string report; // the parent's "status N" or "signal N"
    std::string guardStdout;
    std::string guardStderr;
    int sessionListRuns = -1;
    int foregroundRuns = -1;
    bool impostorRan = false;
    // For the benchmark: nanoseconds from the last Send step to the parent's
    // report, and the guard's CPU time and context switches (its wake-ups)
    // over the Idle steps; -1 when not seen.
    long long sendToReportNs = -1;
    long long idleCpuNs = -1;
    long long idleWakeups = -1;
};

// Runs the scenario, killing everything in its namespace after limit.
Outcome run_scenario(const Scenario &scenario, std::chrono::seconds limit);

// Why the scenarios cannot run here (not root, no namespaces), or empty.
std::string why_unavailable();

} // namespace orv_sak_e2e

#endif // ORV_SAKGUARD_TESTS_E2EHARNESS_H
