// Starting a helper tool from a program that its caller must not steer: the
// child gets only the environment we give it, default signal handling,
// /dev/null as input and none of our descriptors besides standard error.

#include "helpercommand.h"

#include "uniquefd.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv_sak {

namespace {

// Moves fd above the standard descriptors, so that dup2 onto standard output
// never meets itself (which would keep close-on-exec set). Holds nothing on
// failure, having closed fd.
orv::UniqueFd moveAboveStandardDescriptors(orv::UniqueFd fd)
{
    if (fd.get() > STDERR_FILENO)
        return fd;
    return orv::UniqueFd(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

void reap(pid_t pid)
{
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts shell -c cmd with its standard output on outputFd. Returns the
// child's pid, or -1 when it could not be started.
pid_t spawnShell(const char *shell, const char *cmd, const char *const envp[], int outputFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }

    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    bool ready =
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
        posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &allSignals) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;

    pid_t pid = -1;
    if (ready) {
        char *const argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                              const_cast<char *>(cmd), nullptr};
        if (posix_spawn(&pid, shell, &actions, &attributes, argv,
                        const_cast<char *const *>(envp)) != 0)
            pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

QString read_command_output(std::FILE *stream)
{
    QString output;
    char piece[kExecBufferSize];
    while (std::fgets(piece, sizeof piece, stream))
        output += QString::fromLatin1(piece, qsizetype(std::strlen(piece)));
    return output;
}

QString run_shell_command(const char *shell, const char *cmd, const char *const envp[])
{
    const QString failure = QString::fromLatin1(kExecFailure);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return failure;
    orv::UniqueFd readFd = moveAboveStandardDescriptors(orv::UniqueFd(pipeFds[0]));
    orv::UniqueFd writeFd = moveAboveStandardDescriptors(orv::UniqueFd(pipeFds[1]));
    if (!readFd || !writeFd)
        return failure;

    const pid_t pid = spawnShell(shell, cmd, envp, writeFd.get());
    // Only the child may keep the write end, or the read never ends.
    writeFd.reset();
    if (pid < 0)
        return failure;

    QString output;
    if (std::FILE *stream = fdopen(readFd.get(), "r")) {
        readFd.release(); // the stream closes it
        output = read_command_output(stream);
        std::fclose(stream);
    } else {
        // Nothing can be read; closing our end lets the child finish.
        readFd.reset();
    }
    reap(pid);
    return output;
}

} // namespace orv_sak

QString exec(const char *cmd)
{
    const std::string pathEntry = std::string("PATH=") + orv_sak::kTrustedSearchPath;
    const char *const environment[] = {pathEntry.c_str(), nullptr};
    return orv_sak::run_shell_command(orv_sak::kShell, cmd, environment);
}
