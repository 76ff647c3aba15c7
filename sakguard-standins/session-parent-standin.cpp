// Stand-in for a trusted session program that starts sakguard and waits for
// its verdict. Copied to the place and started under the name, arguments
// and environment that a test wants the guard to see in its parent. For the
// tests and the demo only.
//
// usage: session-parent-standin [--orphan] REPORT_FD GUARD [ARGUMENT...]
//
// It starts GUARD with the ARGUMENTs and its own environment, writes
// "pid N" to descriptor REPORT_FD, waits, and writes "status N" (the exit
// status) or "signal N". With --orphan it exits right after "pid N", leaving
// the guard without its parent. Its own first argument is not looked at, so
// the caller may set it to any command text.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    int next = 1;
    bool orphan = false;
    if (next < argc && std::strcmp(argv[next], "--orphan") == 0) {
        orphan = true;
        ++next;
    }
    if (argc - next < 2) {
        std::fprintf(stderr, "usage: session-parent-standin [--orphan] REPORT_FD GUARD [ARG...]\n");
        return 2;
    }
    const int report = std::atoi(argv[next]);
    if (fcntl(report, F_SETFD, FD_CLOEXEC) != 0) {
        std::perror("session-parent-standin: report descriptor");
        return 2;
    }
    std::vector<char *> guardArgv(argv + next + 1, argv + argc);
    guardArgv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("session-parent-standin: fork");
        return 1;
    }
    if (pid == 0) {
        execv(guardArgv[0], guardArgv.data());
        std::perror("session-parent-standin: exec");
        _exit(127);
    }
    dprintf(report, "pid %d\n", static_cast<int>(pid));
    if (orphan)
        return 0;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            dprintf(report, "error waitpid\n");
            return 1;
        }
    }
    if (WIFEXITED(status))
        dprintf(report, "status %d\n", WEXITSTATUS(status));
    else
        dprintf(report, "signal %d\n", WTERMSIG(status));
    return 0;
}
