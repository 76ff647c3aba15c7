// Decides whether the process that started sakguard may use it.
//
// Only the suite's session programs, installed under /opt/orvale/bin, are
// accepted. The parent is looked at through /proc: the link to its
// executable and, for the launcher, its first argument and its PATH.
//
// orv_sak_verify_calling_process() is the program's entry point to this; the
// functions in namespace orv_sak are its inner steps, which take the /proc
// root, the user id, the parent's process id or raw file contents so that
// tests and fuzz targets can drive them without touching the real /proc.
#ifndef ORV_SAKGUARD_CALLERVERIFICATION_H
#define ORV_SAKGUARD_CALLERVERIFICATION_H

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace orv_sak {

inline constexpr char kExecutablePrefix[] = "/opt/orvale/bin/";
inline constexpr char kSearchPathPrefix[] = "/opt/orvale/bin";
inline constexpr const char *kAcceptedPrograms[] = {"ambrel", "ambrel_lock", "halvo"};
inline constexpr char kLauncherProgram[] = "ferrin";
inline constexpr char kLauncherCommandLine[] = "ambrel [ferrin]";
inline constexpr char kSearchPathEntry[] = "PATH=";
inline constexpr char kProcRoot[] = "/proc";
// Size of each text buffer: the link target, the command line, one
// environment entry. Texts keep at most one byte less, for the NUL.
inline constexpr std::size_t kTextBufferSize = 8192;

inline constexpr char kMessageUnauthorizedPath[] =
    "Unauthorized path detected in calling process\n\r";
inline constexpr char kMessageUnauthorizedProcess[] = "Unauthorized calling process detected\n\r";
inline constexpr char kMessageLauncherDetected[] = "ferrin detected\n\r";

// The results of the verification; main uses them as exit statuses.
enum VerificationStatus : int {
    kCallerAccepted = 0,
    kCallerPathRefused = 2,
    kCallerProgramRefused = 3,
    kLauncherRefused = 4,
};

// Receives each message as soon as it is decided.
using MessageSink = std::function<void(const char *message)>;

// "<procRoot>/<pid>/<name>", the pid in decimal.
inline std::string proc_entry_path(const std::string &procRoot, pid_t pid, const char *name)
{
    return procRoot + "/" + std::to_string(pid) + "/" + name;
}

// The target of the executable link, cut to kTextBufferSize - 1 bytes.
// Empty when the link cannot be read (the process is gone, or access is
// denied): an unreadable link then fails the prefix test like any stranger.
inline std::string read_executable_target(const std::string &procRoot, pid_t pid)
{
    char target[kTextBufferSize];
    const std::string link = proc_entry_path(procRoot, pid, "exe");
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n <= 0)
        return std::string();
    return std::string(target, std::min<std::size_t>(std::size_t(n), kTextBufferSize - 1));
}

// The command text from the first bytes of a cmdline file: the first line
// (at most kTextBufferSize - 1 bytes, a newline included) up to its first
// NUL, which is the process's first argument.
inline std::string command_text_from_buffer(const char *data, std::size_t size)
{
    std::size_t length = std::min(size, kTextBufferSize - 1);
    if (const void *newline = std::memchr(data, '\n', length))
        length = std::size_t(static_cast<const char *>(newline) - data) + 1;
    if (const void *nul = std::memchr(data, '\0', length))
        length = std::size_t(static_cast<const char *>(nul) - data);
    return std::string(data, length);
}

// The command text of process pid; empty when its cmdline cannot be read.
inline std::string read_command_text(const std::string &procRoot, pid_t pid)
{
    const std::string path = proc_entry_path(procRoot, pid, "cmdline");
    std::FILE *file = std::fopen(path.c_str(), "re");
    if (!file)
        return std::string();
    char line[kTextBufferSize - 1];
    const std::size_t n = std::fread(line, 1, sizeof line, file);
    std::fclose(file);
    return command_text_from_buffer(line, n);
}

// Finds the search path in the contents of an environ file, fed in pieces of
// any size. Entries are NUL-terminated; the last "PATH=" entry wins. An entry
// that fills the whole entry buffer without its NUL ends the scan: it and all
// after it are ignored, so no input makes the scanner hold more than one
// buffer. A last entry without its NUL is never examined.
class SearchPathScanner
{
public:
    // Takes the next size bytes of the file. Returns false once the scan has
    // stopped, after which further input is ignored.
    bool feed(const char *data, std::size_t size)
    {
        while (size > 0 && !stopped_) {
            const void *nul = std::memchr(data, '\0', size);
            const std::size_t take =
                nul ? std::size_t(static_cast<const char *>(nul) - data) : size;
            if (length_ + take > kTextBufferSize - 1) {
                stopped_ = true;
                break;
            }
            std::memcpy(entry_ + length_, data, take);
            length_ += take;
            if (!nul)
                break;
            examineEntry();
            length_ = 0;
            data += take + 1;
            size -= take + 1;
        }
        return !stopped_;
    }

    bool hasSearchPath() const { return hasSearchPath_; }
    // The value after "PATH=" of the last such entry; empty when none.
    const std::string &searchPath() const { return searchPath_; }

private:
    void examineEntry()
    {
        const std::size_t prefix = sizeof kSearchPathEntry - 1;
        if (length_ >= prefix && std::memcmp(entry_, kSearchPathEntry, prefix) == 0) {
            searchPath_.assign(entry_ + prefix, length_ - prefix);
            hasSearchPath_ = true;
        }
    }

    char entry_[kTextBufferSize];
    std::size_t length_ = 0;
    bool stopped_ = false;
    bool hasSearchPath_ = false;
    std::string searchPath_;
};

// Reads the search path of process pid into *searchPath. Returns false when
// the environ file cannot be opened or holds no "PATH=" entry.
inline bool read_search_path(const std::string &procRoot, pid_t pid, std::string *searchPath)
{
    const std::string path = proc_entry_path(procRoot, pid, "environ");
    std::FILE *file = std::fopen(path.c_str(), "re");
    if (!file)
        return false;
    SearchPathScanner scanner;
    char piece[4096];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, file)) > 0 && scanner.feed(piece, n)) {
    }
    std::fclose(file);
    if (!scanner.hasSearchPath())
        return false;
    *searchPath = scanner.searchPath();
    return true;
}

// The launcher's decision, once both of its files are read: it runs the
// desktop shell and its search path starts with the install prefix. The
// prefix test deliberately ignores what follows the prefix.
inline int launcher_decision(const std::string &commandText, bool hasSearchPath,
                             const std::string &searchPath)
{
    const bool shellCommand = commandText == kLauncherCommandLine;
    const bool trustedPath = hasSearchPath && searchPath.compare(0, sizeof kSearchPathPrefix - 1,
                                                                 kSearchPathPrefix) == 0;
    return shellCommand && trustedPath ? kCallerAccepted : kLauncherRefused;
}

// The launcher check of process pid: 0 or 4.
inline int check_launcher(const std::string &procRoot, pid_t pid)
{
    const std::string commandText = read_command_text(procRoot, pid);
    std::string searchPath;
    const bool hasSearchPath = read_search_path(procRoot, pid, &searchPath);
    return launcher_decision(commandText, hasSearchPath, searchPath);
}

// The whole verification for a process with real user id uid and parent
// ppid, reading under procRoot and handing each message to say. The
// superuser may always wait for the key, so uid 0 reads nothing.
inline int verify_calling_process(const std::string &procRoot, uid_t uid, pid_t ppid,
                                  const MessageSink &say)
{
    if (uid == 0)
        return kCallerAccepted;

    const std::string target = read_executable_target(procRoot, ppid);
    const std::size_t prefix = sizeof kExecutablePrefix - 1;
    if (target.compare(0, prefix, kExecutablePrefix) != 0) {
        say(kMessageUnauthorizedPath);
        return kCallerPathRefused;
    }

    const std::string name = target.substr(prefix);
    for (const char *accepted : kAcceptedPrograms) {
        if (name == accepted)
            return kCallerAccepted;
    }
    if (name == kLauncherProgram) {
        say(kMessageLauncherDetected);
        return check_launcher(procRoot, ppid);
    }
    say(kMessageUnauthorizedProcess);
    return kCallerProgramRefused;
}

} // namespace orv_sak

// Verifies the parent of the current process. Returns 0 when it may wait for
// the key, 2, 3 or 4 when it is refused; refusals and the launcher notice
// are printed to standard output first. Each message is flushed at once, so
// that the parent sees it even while the guard goes on to wait.
inline int orv_sak_verify_calling_process()
{
    const uid_t uid = getuid();
    if (uid == 0)
        return orv_sak::kCallerAccepted;
    return orv_sak::verify_calling_process(orv_sak::kProcRoot, uid, getppid(),
                                           [](const char *message) {
                                               std::printf("%s", message);
                                               std::fflush(stdout);
                                           });
}

#endif // ORV_SAKGUARD_CALLERVERIFICATION_H
