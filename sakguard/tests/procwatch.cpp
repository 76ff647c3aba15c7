/*
 * Answers from the text under /proc whether a process is blocked reading a FIFO, is polling while
 * it holds one open, or how often it has been switched out. The syscall entry gives the call and
 * its first argument, and the links under fd tell which path a descriptor belongs to. Each answer
 * is a snapshot that may be out of date once returned. An entry that cannot be opened reads as
 * empty text, which ends as false or -1, so wait_until can simply ask again.
 */
#include "procwatch.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orv_sak_test {

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

// The system call the task is in and its first argument, from "NR arg0
// ..."; false while it runs or is not in one ("running", "-1 ...").
bool currentSyscall(const std::string &taskDir, long *number, unsigned long *arg0)
{
    std::istringstream syscall(read_file(taskDir + "/syscall"));
    std::string argText;
    if (!(syscall >> *number >> argText) || *number < 0)
        return false;
    *arg0 = std::stoul(argText, nullptr, 16);
    return true;
}

// The comparison is exact, so a descriptor whose FIFO was unlinked or replaced no longer matches:
// its link then reads as the old path followed by " (deleted)".
bool namesFifo(const std::string &taskDir, unsigned long fd, const std::string &fifoPath)
{
    char target[4096];
    const std::string link = taskDir + "/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    return n > 0 && std::string(target, std::size_t(n)) == fifoPath;
}

// Some architectures have no SYS_poll and make poll(2) out of ppoll, so each variant the headers
// define counts.
bool isPollCall(long number)
{
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
#ifdef SYS_ppoll_time64
    if (number == SYS_ppoll_time64)
        return true;
#endif
    return number == SYS_ppoll;
}

} // namespace

bool blocked_in_fifo_read(const std::string &taskDir, const std::string &fifoPath)
{
    long number = -1;
    unsigned long fd = 0;
    if (!currentSyscall(taskDir, &number, &fd) || number != SYS_read ||
        !namesFifo(taskDir, fd, fifoPath))
        return false;

    std::istringstream info(read_file(taskDir + "/fdinfo/" + std::to_string(fd)));
    std::string key;
    while (info >> key) {
        if (key == "flags:") {
            std::string flags;
            info >> flags;
            // The flags in fdinfo are octal: on x86, 0104000 contains the O_NONBLOCK bit 04000 and
            // gives false, while 0100000 gives true.
            return (std::stol(flags, nullptr, 8) & O_NONBLOCK) == 0;
        }
    }
    return false;
}

bool polling_fifo(const std::string &taskDir, const std::string &fifoPath)
{
    long number = -1;
    unsigned long fds = 0;
    if (!currentSyscall(taskDir, &number, &fds) || !isPollCall(number))
        return false;
    // The guard's descriptor is not named by the call's arguments, which
    // point into its memory; any descriptor it holds on the FIFO will do.
    std::error_code error;
    for (std::filesystem::directory_iterator it(taskDir + "/fd", error), end; !error && it != end;
         it.increment(error)) {
        if (namesFifo(taskDir, std::stoul(it->path().filename().string()), fifoPath))
            return true;
    }
    return false;
}

long long context_switches(const std::string &taskDir)
{
    std::istringstream status(read_file(taskDir + "/status"));
    std::string line;
    long long total = 0;
    int seen = 0;
    while (std::getline(status, line)) {
        for (const char *key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
            // Matching at the start of the line keeps the first key from also matching inside
            // "nonvoluntary_ctxt_switches:", which would count that line twice and make seen 3.
            if (line.rfind(key, 0) == 0) {
                total += std::stoll(line.substr(std::string(key).size()));
                ++seen;
            }
        }
    }
    return seen == 2 ? total : -1;
}

bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tried before the clock, so a timeout of zero still tests it once.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace orv_sak_test
