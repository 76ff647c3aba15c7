// Stand-in for the console helper tools that sakguard asks: installed under
// the name of the tool it plays ("halvoctl", "fgconsole"), it prints what
// the test has set for that tool. For the tests and the demo only.
//
// Its replies live in ../share/sakguard-standins/ beside the directory it
// runs from, one set per tool NAME (the name it was installed under):
//   NAME.out   printed exactly as it stands; without it the tool prints
//              nothing and exits with 1, as a failing tool would
//   NAME.log   if present, one line is appended per run, with the arguments
//   NAME.hang  if present, the tool never exits after printing
// The tool is found by its own executable, not by its arguments or its
// environment, since sakguard runs it with neither of use.

#include "uniquefd.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string ownExecutable()
{
    char target[4096];
    const ssize_t n = readlink("/proc/self/exe", target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

void appendLog(const std::string &path, int argc, char *argv[])
{
    const orv::UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!fd)
        return;
    std::string line = "run";
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    line += "\n";
    (void)!write(fd.get(), line.data(), line.size());
}

bool copyToStdout(const std::string &path)
{
    const orv::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return false;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd.get(), buffer, sizeof buffer)) > 0) {
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return true; // the reader went away
            done += w;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string exe = ownExecutable();
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return 1;
    const std::string name = exe.substr(slash + 1);
    const std::string replies = exe.substr(0, slash) + "/../share/sakguard-standins/" + name;

    appendLog(replies + ".log", argc, argv);
    const bool printed = copyToStdout(replies + ".out");
    if (access((replies + ".hang").c_str(), F_OK) == 0) {
        close(STDOUT_FILENO);
        for (;;)
            pause();
    }
    return printed ? 0 : 1;
}
