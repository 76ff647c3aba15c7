#include "procwatch.h"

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

bool blocked_in_fifo_read(const std::string &taskDir, const std::string &fifoPath)
{
    // "NR arg0 ..." while in a system call, "running" or "-1 ..." otherwise.
    std::istringstream syscall(read_file(taskDir + "/syscall"));
    long number = -1;
    std::string fdText;
    if (!(syscall >> number >> fdText) || number != SYS_read)
        return false;
    const long fd = std::stol(fdText, nullptr, 16);

    char target[4096];
    const std::string link = taskDir + "/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || std::string(target, std::size_t(n)) != fifoPath)
        return false;

    std::istringstream info(read_file(taskDir + "/fdinfo/" + std::to_string(fd)));
    std::string key;
    while (info >> key) {
        if (key == "flags:") {
            std::string flags;
            info >> flags;
            return (std::stol(flags, nullptr, 8) & O_NONBLOCK) == 0;
        }
    }
    return false;
}

bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace orv_sak_test
