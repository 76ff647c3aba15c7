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

#include <cstddef>
#include <functional>
#include <string>

#include <sys/types.h>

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
std::string proc_entry_path(const std::string &procRoot, pid_t pid, const char *name);

// The target of the executable link, cut to kTextBufferSize - 1 bytes.
// Empty when the link cannot be read (the process is gone, or access is
// denied): an unreadable link then fails the prefix test like any stranger.
std::string read_executable_target(const std::string &procRoot, pid_t pid);

// The command text from the first bytes of a cmdline file: the first line
// (at most kTextBufferSize - 1 bytes, a newline included) up to its first
// NUL, which is the process's first argument.
std::string command_text_from_buffer(const char *data, std::size_t size);

// The command text of process pid; empty when its cmdline cannot be read.
std::string read_command_text(const std::string &procRoot, pid_t pid);

// Finds the search path in the contents of an environ file, fed in pieces of
// any size. Entries are NUL-terminated. An entry that fills the whole entry
// buffer without its NUL ends the examination: it and all after it are not
// examined, so no input makes the scanner hold more than one buffer. A last
// entry without its NUL is never examined. Every entry that begins with
// "PATH=" is counted all the same, examined or not.
class SearchPathScanner
{
public:
    // Takes the next size bytes of the file.
    void feed(const char *data, std::size_t size);

    // Entries that begin with "PATH=", wherever they stand in the file.
    std::size_t searchPathEntries() const { return searchPathEntries_; }
    bool hasSearchPath() const { return hasSearchPath_; }
    // The value after "PATH=" of the last examined such entry; empty when
    // none.
    const std::string &searchPath() const { return searchPath_; }

private:
    void noteEntryStart(const char *data, std::size_t size);
    void examineEntry();

    char entry_[kTextBufferSize];
    std::size_t length_ = 0;
    // How much of the current entry has been seen, up to the length of
    // "PATH=", and whether all of that matches it.
    std::size_t startSeen_ = 0;
    bool startMatches_ = true;
    bool stopped_ = false;
    std::size_t searchPathEntries_ = 0;
    bool hasSearchPath_ = false;
    std::string searchPath_;
};

// Reads the search path of process pid into *searchPath. Returns false when
// the environ file cannot be opened, or does not hold exactly one "PATH="
// entry that could be examined.
bool read_search_path(const std::string &procRoot, pid_t pid, std::string *searchPath);

// Whether the first directory of searchPath is the install prefix itself:
// "/opt/orvale/bin" or "/opt/orvale/bin/", then ':' or the end.
bool search_path_starts_trusted(const std::string &searchPath);

// The launcher's decision, once both of its files are read: 0 when it runs
// the desktop shell and its search path starts with the install prefix,
// otherwise 4.
int launcher_decision(const std::string &commandText, bool hasSearchPath,
                      const std::string &searchPath);

// The launcher check of process pid: 0 or 4.
int check_launcher(const std::string &procRoot, pid_t pid);

// The whole verification for a process with real user id uid and parent
// ppid, reading under procRoot and handing each message to say. The
// superuser may always wait for the key, so uid 0 reads nothing.
int verify_calling_process(const std::string &procRoot, uid_t uid, pid_t ppid,
                           const MessageSink &say);

} // namespace orv_sak

// Verifies the parent of the current process. Returns 0 when it may wait for
// the key, 2, 3 or 4 when it is refused; refusals and the launcher notice
// are printed to standard output first. Each message is flushed at once, so
// that the parent sees it even while the guard goes on to wait.
int orv_sak_verify_calling_process();

#endif // ORV_SAKGUARD_CALLERVERIFICATION_H
