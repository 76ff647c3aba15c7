#include "e2eharness.h"

#include "procwatch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace orv_sak_e2e {

// The functions from here to await_no_writer fill Step in its field order: kind, text, count. A
// field the kind does not use stays empty or zero, and runStep does not look at it.
Step await_waiting()
{
    return {Step::AwaitWaiting, {}, 0};
}
Step send(const std::string &bytes)
{
    return {Step::Send, bytes, 0};
}
// The message is five bytes, with the newline before the carriage return.
Step sak()
{
    return send("SAK\n\r");
}
Step set_foreground(const std::string &reply)
{
    return {Step::SetForeground, reply, 0};
}
Step await_foreground_runs(int count)
{
    return {Step::AwaitForeground, {}, count};
}
// count holds milliseconds for this kind, but a number of runs for AwaitForeground.
Step idle(int milliseconds)
{
    return {Step::Idle, {}, milliseconds};
}
Step detach()
{
    return {Step::Detach, {}, 0};
}
Step attach()
{
    return {Step::Attach, {}, 0};
}
Step await_no_writer()
{
    return {Step::AwaitNoWriter, {}, 0};
}

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// This path ends in a slash, so file names are appended to it directly; the two directories below
// need one added.
constexpr char kToolDir[] = "/opt/orvale/share/sakguard-standins/";
constexpr char kWorkDir[] = "/tmp/e2e";
constexpr char kImpostorDir[] = "/tmp/fakebin";
// Applies to each wait separately. The run as a whole is bounded by the limit given to
// run_scenario.
constexpr auto kStepTimeout = 10s;

// Raised inside the namespace for anything that keeps the scenario from
// running; it ends up in Outcome::error.
struct HarnessError : std::runtime_error
{
    // The reason for errno is appended only when errno is nonzero, so code that fails for some
    // other reason has to have it cleared first.
    explicit HarnessError(const std::string &what)
        : std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : ""))
    {
    }
};

// Clearing errno on success keeps a leftover value from one step out of the message of a later
// failure that has nothing to do with it.
void check(bool ok, const std::string &what)
{
    if (!ok)
        throw HarnessError(what);
    errno = 0;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    check(bool(in), "cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes beside the target and renames over it, so a program reading the file at that moment sees
// the old contents or the new, never half of them. This matters for fgconsole.out, which
// SetForeground replaces while the guard runs.
void writeFile(const std::string &path, const std::string &contents, mode_t mode)
{
    // The temporary file sits in the same directory, hence normally on the same file system, which
    // rename requires.
    const std::string temporary = path + ".new";
    {
        // The inner block closes the stream before the rename. Linux refuses to execute a file
        // that is still open for writing, and several of these files are programs.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents;
        check(bool(out.flush()), "cannot write " + temporary);
    }
    check(chmod(temporary.c_str(), mode) == 0, "chmod " + temporary);
    check(rename(temporary.c_str(), path.c_str()) == 0, "rename to " + path);
}

// Creates the missing directories along an absolute path. Those that exist keep their mode: for
// /tmp/orvsocket-global with 0777, /tmp stays as it was and only the last directory gets 0777.
void makeDirectories(const std::string &path, mode_t mode)
{
    std::string partial;
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty())
            continue;
        partial += "/" + part;
        // mkdir's mode is cut down by the umask, so chmod sets it again in full; with umask 022, a
        // requested 0777 would otherwise end up as 0755.
        if (mkdir(partial.c_str(), mode) == 0)
            check(chmod(partial.c_str(), mode) == 0, "chmod " + partial);
        else
            check(errno == EEXIST, "mkdir " + partial);
        errno = 0;
    }
}

// Counts newline characters, so a last line still without its newline is not counted: "a\nb" gives
// 1.
int countLines(const std::string &path)
{
    int lines = 0;
    for (char c : orv_sak_test::read_file(path))
        lines += c == '\n';
    return lines;
}

// Two lower-case digits per byte, which lets bytes such as newline travel inside the relay's
// line-based commands: "SAK\n\r" becomes 53414b0a0d.
std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // unsigned char keeps bytes from 0x80 up positive; as a negative char they would index outside
    // digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reads one line from fd, giving up at deadline. Returns false on timeout or
// end of file.
bool readLine(int fd, std::string *line, std::chrono::steady_clock::time_point deadline)
{
    line->clear();
    for (;;) {
        // Worked out afresh on each pass from the fixed deadline, so neither slow bytes nor
        // interrupted polls can stretch the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // One byte at a time, so that nothing after the newline is taken from the pipe. There is
        // no buffer kept between calls, and bytes read too far would be lost to the next one.
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        *line += c;
    }
}

// Setting fd to -1 makes a second call harmless and keeps a reused descriptor number from being
// closed by mistake.
void closeQuietly(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Runs program with arguments, output to /dev/null; returns its exit status.
int runQuietly(const std::vector<std::string> &arguments)
{
    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The relay stand-in, talked to over its standard input and output.
class Relay
{
public:
    // Returns once the relay has said "ready". The FIFO path goes last, after the options.
    void start(const std::string &program, const std::vector<std::string> &options,
               const std::string &fifo = kFifoPath)
    {
        int in[2], out[2];
        // Close-on-exec keeps these ends out of the programs started later; dup2 in the child
        // makes copies on descriptors 0 and 1 that survive its exec.
        check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0, "pipe");
        pid_ = fork();
        check(pid_ >= 0, "fork");
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            std::vector<char *> argv{const_cast<char *>(program.c_str())};
            for (const std::string &o : options)
                argv.push_back(const_cast<char *>(o.c_str()));
            argv.push_back(const_cast<char *>(fifo.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // The child's ends must be closed here. With out[1] still open in this process, a relay
        // that died would show up as a ten-second timeout instead of an immediate end of file.
        close(in[0]);
        close(out[1]);
        commands_ = in[1];
        answers_ = out[0];
        expect("ready", "relay did not start");
    }

    void send(const std::string &bytes)
    {
        command("send " + hex(bytes));
        expect("ok", "relay could not write");
    }

    void detach()
    {
        command("detach");
        expect("ok", "relay could not detach");
    }

    void attach()
    {
        command("attach");
        expect("ok", "relay could not attach");
    }

    // How many bytes the relay reports as unread: "pending 5" gives 5. AwaitWaiting relies on this
    // being zero.
    int pending()
    {
        command("pending");
        std::string line;
        check(readLine(answers_, &line, std::chrono::steady_clock::now() + kStepTimeout) &&
                  line.rfind("pending ", 0) == 0,
              "relay gave no count");
        return std::stoi(line.substr(8));
    }

    // True from a successful fork onwards; it does not probe whether the process is still alive.
    bool running() const { return pid_ > 0; }

    // Closes the pipes without killing or reaping the process, which ends at the latest with the
    // pid namespace.
    ~Relay()
    {
        closeQuietly(commands_);
        closeQuietly(answers_);
    }

private:
    void command(const std::string &line)
    {
        const std::string text = line + "\n";
        check(write(commands_, text.data(), text.size()) == ssize_t(text.size()), "write to relay");
    }
    void expect(const std::string &answer, const std::string &what)
    {
        std::string line;
        check(readLine(answers_, &line, std::chrono::steady_clock::now() + kStepTimeout) &&
                  line == answer,
              what + " (said \"" + line + "\")");
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

// The programs' contents, not their paths: they are read before the mounts hide the build tree and
// written out again afterwards.
struct Binaries
{
    std::string relay, tool, parent;
};

void installGuard()
{
    // The real install rules, into the namespace's own /opt. This folder's
    // own script, unlike the top-level one, writes no manifest into the
    // build tree.
    check(runQuietly({ORV_E2E_CMAKE, "-DCMAKE_INSTALL_PREFIX=/opt/orvale",
                      "-DCMAKE_INSTALL_COMPONENT=sakguard", "-P", ORV_E2E_INSTALL_SCRIPT}) == 0,
          "installing the sakguard component failed");
    struct stat st;
    // The others' execute bit is what counts, because by default the guard is started as nobody.
    check(stat(kGuardPath, &st) == 0 && (st.st_mode & S_IXOTH), "installed sakguard missing");
    check(stat("/opt/orvale/share/man/man8/sakguard.8", &st) == 0, "installed man page missing");
}

// Must follow installGuard, which creates /opt/orvale/bin. Both names get the same program. The
// logs start empty, and runInside later takes their line counts as the number of runs.
void installTools(const Scenario &scenario, const Binaries &binaries)
{
    makeDirectories(kToolDir, 0755);
    for (const char *name : {"halvoctl", "fgconsole"}) {
        writeFile(std::string("/opt/orvale/bin/") + name, binaries.tool, 0755);
        const std::string log = std::string(kToolDir) + name + ".log";
        writeFile(log, "", 0666); // the tools run as the guard's user
    }
    if (scenario.sessionList)
        writeFile(std::string(kToolDir) + "halvoctl.out", *scenario.sessionList, 0644);
    if (scenario.foreground)
        writeFile(std::string(kToolDir) + "fgconsole.out", *scenario.foreground, 0644);

    // Open to all users, so that an impostor started as nobody can create the "ran" file here.
    makeDirectories(kImpostorDir, 0777);
    for (const auto &[name, script] : scenario.impostors) {
        // The script leaves its mark before running the scenario's own lines, so impostorRan is
        // set even if those fail or exit early.
        writeFile(std::string(kImpostorDir) + "/" + name,
                  "#!/bin/sh\n: > " + std::string(kImpostorDir) + "/ran\n" + script + "\n", 0755);
    }
}

// Builds what scenario.fifo asks for at kFifoPath. Cases that need a special directory create it
// before the relay starts, and those that need a link keep the real FIFO under /tmp/e2e/sockets.
void setUpFifo(const Scenario &scenario, const Binaries &binaries, Relay *relay)
{
    const std::string relayProgram = std::string(kWorkDir) + "/sak-relay-standin";
    writeFile(relayProgram, binaries.relay, 0755);
    const std::string plain = std::string(kWorkDir) + "/plain";
    writeFile(plain, "SAK\n\r", 0644);

    switch (scenario.fifo) {
    case FifoKind::Relay:
        relay->start(relayProgram, {});
        break;
    case FifoKind::OtherOwner:
        relay->start(relayProgram, {"--owner", std::to_string(kNobody)});
        break;
    case FifoKind::GroupWritable:
        relay->start(relayProgram, {"--mode", "0664"});
        break;
    case FifoKind::WorldWritable:
        relay->start(relayProgram, {"--mode", "0666"});
        break;
    case FifoKind::Missing:
        break;
    case FifoKind::PlainFile:
        makeDirectories("/tmp/orvsocket-global", 0755);
        writeFile(kFifoPath, "SAK\n\r", 0644);
        break;
    case FifoKind::Directory:
        // The FIFO's own path is made a directory here, not just the one above it.
        makeDirectories(kFifoPath, 0755);
        break;
    case FifoKind::SymlinkToFile:
        makeDirectories("/tmp/orvsocket-global", 0755);
        check(symlink(plain.c_str(), kFifoPath) == 0, "symlink");
        break;
    case FifoKind::SymlinkToRootFifo:
        relay->start(relayProgram, {}, std::string(kWorkDir) + "/sockets/orvsak");
        makeDirectories("/tmp/orvsocket-global", 0755);
        check(symlink((std::string(kWorkDir) + "/sockets/orvsak").c_str(), kFifoPath) == 0,
              "symlink");
        break;
    case FifoKind::DirectoryOfTheUser:
        makeDirectories("/tmp/orvsocket-global", 0755);
        check(chown("/tmp/orvsocket-global", kNobody, kNogroup) == 0, "chown");
        relay->start(relayProgram, {});
        break;
    case FifoKind::DirectoryGroupWritable:
    case FifoKind::DirectoryWorldWritable:
    case FifoKind::DirectorySticky: {
        const mode_t mode = scenario.fifo == FifoKind::DirectoryGroupWritable   ? 0775
                            : scenario.fifo == FifoKind::DirectoryWorldWritable ? 0777
                                                                                : 01777;
        makeDirectories("/tmp/orvsocket-global", mode);
        relay->start(relayProgram, {});
        break;
    }
    case FifoKind::DirectorySymlink:
        relay->start(relayProgram, {}, std::string(kWorkDir) + "/sockets/orvsak");
        // The link replaces the directory, not the FIFO: /tmp/orvsocket-global/orvsak then
        // resolves to /tmp/e2e/sockets/orvsak, where the relay was told to put it.
        check(symlink((std::string(kWorkDir) + "/sockets").c_str(), "/tmp/orvsocket-global") == 0,
              "symlink");
        break;
    case FifoKind::TmpWithoutSticky:
        // Takes the sticky bit off the namespace's own tmpfs, which was mounted with mode 1777;
        // the host's /tmp lies underneath.
        check(chmod("/tmp", 0777) == 0, "chmod /tmp");
        relay->start(relayProgram, {});
        break;
    }
    // Sent before startParent is called, so the bytes are already written when the guard first
    // opens the path. Missing, PlainFile, Directory and SymlinkToFile start no relay, and
    // combining them with a waiting message is an error.
    if (!scenario.waitingAtStart.empty()) {
        check(relay->running(), "a waiting message needs the relay");
        relay->send(scenario.waitingAtStart);
    }
}

// The pids are numbers of the new pid namespace, which match the /proc mounted there.
struct Guard
{
    int report = -1; // the parent's report pipe
    pid_t parent = -1;
    pid_t guard = -1;
};

void startParent(const Scenario &scenario, const Binaries &binaries, Guard *g)
{
    fs::path where(scenario.parentPath);
    makeDirectories(where.parent_path().string(), 0755);
    writeFile(scenario.parentPath, binaries.parent, 0755);

    const std::string out = std::string(kWorkDir) + "/guard.out";
    const std::string err = std::string(kWorkDir) + "/guard.err";
    // Created beforehand with mode 0666, so they can be opened for writing whichever user the
    // scenario picks. Opening with O_APPEND makes every write land at the end.
    writeFile(out, "", 0666);
    writeFile(err, "", 0666);

    int report[2];
    check(pipe2(report, O_CLOEXEC) == 0, "pipe");
    g->parent = fork();
    check(g->parent >= 0, "fork");
    if (g->parent == 0) {
        const int null = open("/dev/null", O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_APPEND);
        const int errFd = open(err.c_str(), O_WRONLY | O_APPEND);
        if (null < 0 || outFd < 0 || errFd < 0)
            _exit(120);
        dup2(null, STDIN_FILENO);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        dup2(report[1], 3); // dup2 leaves close-on-exec off
        // The order matters: groups go first, then the group id, then the user id, since giving up
        // root first would take away the right to change the groups.
        if (scenario.unprivileged &&
            (setgroups(0, nullptr) != 0 || setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
             setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(121);
        if (chdir("/") != 0)
            _exit(122);
        std::vector<std::string> arguments{scenario.parentArgv0, "3", kGuardPath};
        arguments.insert(arguments.end(), scenario.guardArguments.begin(),
                         scenario.guardArguments.end());
        std::vector<char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (const std::string &e : scenario.parentEnvironment)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        execve(scenario.parentPath.c_str(), argv.data(), envp.data());
        _exit(123);
    }
    // With this copy closed, a child that exits before reporting gives an end of file, and
    // readLine fails at once.
    close(report[1]);
    g->report = report[0];

    std::string line;
    check(readLine(g->report, &line, std::chrono::steady_clock::now() + kStepTimeout) &&
              line.rfind("pid ", 0) == 0,
          "the parent stand-in did not start the guard (said \"" + line + "\")");
    // "pid 42" gives 42.
    g->guard = std::stoi(line.substr(4));
}

// True when the process has no readable stat line or is a zombie, that is, ended but not yet
// reaped, as in "42 (sakguard) Z 41".
bool guardGone(pid_t pid)
{
    const std::string stat = orv_sak_test::read_file("/proc/" + std::to_string(pid) + "/stat");
    // Searched from the end because the command name between the parentheses may itself contain
    // one.
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
}

// The guard's time on a processor so far, in nanoseconds, from the
// scheduler's own accounting; -1 when it cannot be read.
long long guardCpuNs(pid_t pid)
{
    const std::string stat = orv_sak_test::read_file("/proc/" + std::to_string(pid) + "/schedstat");
    if (stat.empty())
        return -1;
    // The first number in schedstat is the running time; stoll stops at the space after it.
    return std::stoll(stat);
}

// What the benchmark reads from a run besides its outcome.
struct Timing
{
    std::chrono::steady_clock::time_point lastSend{};
    long long idleCpuNs = -1;
    long long idleWakeups = -1;
};

// Carries out one step and throws if it fails or, for the waiting kinds, takes longer than
// kStepTimeout.
void runStep(const Step &step, const Guard &g, Relay *relay, Timing *timing)
{
    const std::string task = "/proc/" + std::to_string(g.guard);
    switch (step.kind) {
    case Step::AwaitWaiting: {
        bool gone = false;
        // A vanished guard ends the wait early instead of using up the timeout. Both other
        // conditions are needed: the FIFO must be drained, and the guard must be back in its read.
        // Asking for the count also means that this step needs the relay.
        const bool waiting = orv_sak_test::wait_until(
            [&] {
                gone = guardGone(g.guard);
                return gone || (relay->pending() == 0 &&
                                orv_sak_test::blocked_in_fifo_read(task, kFifoPath));
            },
            kStepTimeout);
        // Polling may leave an errno behind, which check would append to the message as if it were
        // the cause.
        errno = 0;
        check(waiting && !gone,
              gone ? "the guard ended instead of waiting" : "the guard never blocked in its read");
        break;
    }
    case Step::Send:
        check(relay->running(), "sending needs the relay");
        // Taken before the send, so the measured time includes the relay's own exchange. A later
        // Send overwrites it.
        timing->lastSend = std::chrono::steady_clock::now();
        relay->send(step.text);
        break;
    case Step::Idle: {
        const long long before = guardCpuNs(g.guard);
        const long long switchesBefore = orv_sak_test::context_switches(task);
        std::this_thread::sleep_for(std::chrono::milliseconds(step.count));
        const long long after = guardCpuNs(g.guard);
        const long long switchesAfter = orv_sak_test::context_switches(task);
        check(before >= 0 && after >= 0, "cannot read the guard's CPU time");
        check(switchesBefore >= 0 && switchesAfter >= 0, "cannot read the guard's wake-ups");
        // Several Idle steps add up. The max turns the initial -1 into 0: steps of 2000 and 3000
        // ns give 5000, not 4999.
        timing->idleCpuNs = std::max(timing->idleCpuNs, 0LL) + (after - before);
        timing->idleWakeups = std::max(timing->idleWakeups, 0LL) + (switchesAfter - switchesBefore);
        break;
    }
    case Step::Detach:
        check(relay->running(), "detaching needs the relay");
        relay->detach();
        break;
    case Step::Attach:
        check(relay->running(), "attaching needs the relay");
        relay->attach();
        break;
    case Step::AwaitNoWriter: {
        bool gone = false;
        const bool waiting = orv_sak_test::wait_until(
            [&] {
                gone = guardGone(g.guard);
                return gone || orv_sak_test::polling_fifo(task, kFifoPath);
            },
            kStepTimeout);
        errno = 0;
        check(waiting && !gone, gone ? "the guard ended instead of waiting"
                                     : "the guard never slept waiting for a writer");
        break;
    }
    case Step::SetForeground:
        writeFile(std::string(kToolDir) + "fgconsole.out", step.text, 0644);
        break;
    case Step::AwaitForeground:
        errno = 0;
        // The log is not cleared between steps, so count is a total since the start: waiting for 2
        // and later for 3 waits for one more run.
        check(orv_sak_test::wait_until(
                  [&] { return countLines(std::string(kToolDir) + "fgconsole.log") >= step.count; },
                  kStepTimeout),
              "fgconsole did not run " + std::to_string(step.count) + " times");
        break;
    }
}

// Inside the namespace, as its first process: set up, run, observe.
Outcome runInside(const Scenario &scenario)
{
    Outcome outcome;
    Relay relay;
    try {
        errno = 0;
        // Must come before the other mounts. Where the host's mounts are shared, the new namespace
        // would otherwise pass its tmpfs and /proc back to the host.
        check(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0,
              "making mounts private");
        // The inherited /proc shows the host's pids. The guard's pid, as its parent reports it,
        // can be looked up only in one mounted from inside.
        check(mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0,
              "mounting /proc");
        // Read before /opt and /tmp are covered: the build may live in either.
        const Binaries binaries{slurp(ORV_E2E_RELAY), slurp(ORV_E2E_TOOL), slurp(ORV_E2E_PARENT)};
        check(mount("tmpfs", "/opt", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0,
              "tmpfs on /opt");
        // Has to follow the tmpfs on /opt, or the install would write into the host's /opt.
        installGuard();
        check(mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0,
              "tmpfs on /tmp");
        makeDirectories(kWorkDir, 0755);

        installTools(scenario, binaries);
        setUpFifo(scenario, binaries, &relay);

        Guard guard;
        startParent(scenario, binaries, &guard);
        Timing timing;
        for (const Step &step : scenario.steps)
            runStep(step, guard, &relay, &timing);

        std::string line;
        if (readLine(guard.report, &line, std::chrono::steady_clock::now() + kStepTimeout)) {
            outcome.report = line;
            // The default time point means that no Send step ran; a message sent through
            // waitingAtStart does not count as one.
            if (timing.lastSend != std::chrono::steady_clock::time_point{})
                outcome.sendToReportNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::steady_clock::now() - timing.lastSend)
                                             .count();
        } else {
            outcome.error = "the guard did not end";
        }
        outcome.idleCpuNs = timing.idleCpuNs;
        outcome.idleWakeups = timing.idleWakeups;
    } catch (const std::exception &e) {
        outcome.error = e.what();
    }
    // Read after the try block so that a failed run still shows what the guard printed.
    outcome.guardStdout = orv_sak_test::read_file(std::string(kWorkDir) + "/guard.out");
    outcome.guardStderr = orv_sak_test::read_file(std::string(kWorkDir) + "/guard.err");
    outcome.sessionListRuns = countLines(std::string(kToolDir) + "halvoctl.log");
    outcome.foregroundRuns = countLines(std::string(kToolDir) + "fgconsole.log");
    outcome.impostorRan = access((std::string(kImpostorDir) + "/ran").c_str(), F_OK) == 0;
    return outcome;
}

// The outcome crosses from the namespace as length-prefixed fields.
void putField(std::string *out, const std::string &field)
{
    const std::size_t n = field.size();
    out->append(reinterpret_cast<const char *>(&n), sizeof n);
    out->append(field);
}

// Moves *at past the field it reads. *at never passes the end of in, so the subtractions cannot
// wrap around. On failure it is not put back, and decode gives up at that point.
bool getField(const std::string &in, std::size_t *at, std::string *field)
{
    std::size_t n;
    if (in.size() - *at < sizeof n)
        return false;
    std::memcpy(&n, in.data() + *at, sizeof n);
    *at += sizeof n;
    if (in.size() - *at < n)
        return false;
    *field = in.substr(*at, n);
    *at += n;
    return true;
}

// The order of the fields is the format: decode must read them in this same order, so a new field
// has to be added to both.
std::string encode(const Outcome &o)
{
    std::string out;
    for (const std::string &f :
         {o.error, o.report, o.guardStdout, o.guardStderr, std::to_string(o.sessionListRuns),
          std::to_string(o.foregroundRuns), std::string(o.impostorRan ? "1" : "0"),
          std::to_string(o.sendToReportNs), std::to_string(o.idleCpuNs),
          std::to_string(o.idleWakeups)})
        putField(&out, f);
    return out;
}

// Returns false on empty or cut-off input. Strings read before the cut are then already stored in
// *o, and run_scenario sets the error over them.
bool decode(const std::string &in, Outcome *o)
{
    std::size_t at = 0;
    std::string list, foreground, impostor, sendToReport, idleCpu, idleWakeups;
    if (!getField(in, &at, &o->error) || !getField(in, &at, &o->report) ||
        !getField(in, &at, &o->guardStdout) || !getField(in, &at, &o->guardStderr) ||
        !getField(in, &at, &list) || !getField(in, &at, &foreground) ||
        !getField(in, &at, &impostor) || !getField(in, &at, &sendToReport) ||
        !getField(in, &at, &idleCpu) || !getField(in, &at, &idleWakeups))
        return false;
    o->sendToReportNs = std::stoll(sendToReport);
    o->idleCpuNs = std::stoll(idleCpu);
    o->idleWakeups = std::stoll(idleWakeups);
    o->sessionListRuns = std::stoi(list);
    o->foregroundRuns = std::stoi(foreground);
    o->impostorRan = impostor == "1";
    return true;
}

// A pipe may accept only part of a large outcome, so this goes on from where the last write
// stopped. On an error it just returns; the reader then gets cut-off data, which decode rejects.
void writeAll(int fd, const std::string &data)
{
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

// The death signal covers only a parent that dies after the prctl call. Comparing the parent's pid
// afterwards catches one that died between the fork and that call.
void dieWithParent(pid_t expectedParent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != expectedParent)
        _exit(99);
}

} // namespace

Outcome run_scenario(const Scenario &scenario, std::chrono::seconds limit)
{
    Outcome outcome;
    int result[2];
    // Close-on-exec keeps the write end out of the relay and the guard; if they held it, the
    // reader could not see the end of file when the namespace's first process is done.
    if (pipe2(result, O_CLOEXEC) != 0) {
        outcome.error = "pipe failed";
        return outcome;
    }
    const pid_t self = getpid();
    const pid_t outer = fork();
    if (outer < 0) {
        outcome.error = "fork failed";
        return outcome;
    }
    if (outer == 0) {
        // The outer child only makes the namespaces; its child is their first
        // process, and takes everything in them down when it ends.
        dieWithParent(self);
        close(result[0]);
        // CLONE_NEWPID does not move the caller. Its next child becomes pid 1 of the new
        // namespace, which is why there is a second fork.
        if (unshare(CLONE_NEWNS | CLONE_NEWPID) != 0)
            _exit(98);
        const pid_t inner = fork();
        if (inner == 0) {
            // The namespace's first process sees no parent, so no pid check.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            writeAll(result[1], encode(runInside(scenario)));
            _exit(0);
        }
        // Leaves the inner process with the write end, so its exit is what ends the data. If the
        // second fork failed, the pipe closes empty and decode reports a missing outcome.
        close(result[1]);
        int status;
        while (inner > 0 && waitpid(inner, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    // This process must drop its own write end, or read below would never report an end of file.
    close(result[1]);

    // The watchdog: whatever happens inside, this returns by the limit.
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{result[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero is the timeout. A negative result is an error in poll itself and is not reported as
        // a timeout.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[65536];
        const ssize_t n = read(result[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, std::size_t(n));
    }
    close(result[0]);
    // Killing the outer child is enough: its death sends SIGKILL to the inner one, and when pid 1
    // of a namespace dies the kernel kills the rest of it.
    if (timedOut)
        kill(outer, SIGKILL);
    int status;
    while (waitpid(outer, &status, 0) < 0 && errno == EINTR) {
    }

    if (timedOut)
        outcome.error = "the scenario ran past its limit and was killed";
    else if (!decode(data, &outcome))
        outcome.error = "the scenario ended without an outcome";
    return outcome;
}

// Tries the setup in a child, so the caller's own namespaces stay as they are. The exit code tells
// how far it got: 1 is unshare, 2 to 4 are the mounts in their order, and 5 is any other failure.
std::string why_unavailable()
{
    if (geteuid() != 0)
        return "the end-to-end tests need root (mount namespaces, tmpfs, a second user)";
    const pid_t pid = fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        if (unshare(CLONE_NEWNS | CLONE_NEWPID) != 0)
            _exit(1);
        const pid_t inner = fork();
        if (inner == 0) {
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                _exit(2);
            if (mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755") != 0)
                _exit(3);
            if (mount("proc", "/proc", "proc", 0, nullptr) != 0)
                _exit(4);
            _exit(0);
        }
        int status = 0;
        if (inner < 0 || waitpid(inner, &status, 0) < 0 || !WIFEXITED(status))
            _exit(5);
        // Passes the inner result on unchanged: a failed tmpfs mount exits with 3 there, then
        // here, and is reported as the tmpfs message below.
        _exit(WEXITSTATUS(status));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "the namespace probe died";
    switch (WEXITSTATUS(status)) {
    case 0:
        return std::string();
    case 1:
        return "mount and pid namespaces are unavailable (unshare failed)";
    case 2:
        return "mounts cannot be made private in a new mount namespace";
    case 3:
        return "tmpfs cannot be mounted in a new mount namespace";
    case 4:
        return "/proc cannot be mounted in a new pid namespace";
    default:
        return "the namespace probe failed";
    }
}

} // namespace orv_sak_e2e
