/*
 * Decides whether a calling process is acceptable from its entries under a proc root. The link
 * target of its executable is checked first, and a name in the accepted list ends the matter. The
 * launcher program must also pass a check of its command text and of the search path in its
 * environment. A file that can't be read yields empty text or false, not an error of its own.
 */
#include "callerverification.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace orv_sak {

std::string proc_entry_path(const std::string &procRoot, pid_t pid, const char *name)
{
    return procRoot + "/" + std::to_string(pid) + "/" + name;
}

std::string read_executable_target(const std::string &procRoot, pid_t pid)
{
    char target[kTextBufferSize];
    const std::string link = proc_entry_path(procRoot, pid, "exe");
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    // readlink adds no terminator and cuts a long target silently, so the length comes from n
    // alone.
    if (n <= 0)
        return std::string();
    return std::string(target, std::min<std::size_t>(std::size_t(n), kTextBufferSize - 1));
}

// Keeps the first line with its newline, then cuts at the first NUL: "a\nb" gives "a\n", and
// "sh\0-c\0" gives just "sh", so later arguments of a cmdline are dropped.
std::string command_text_from_buffer(const char *data, std::size_t size)
{
    std::size_t length = std::min(size, kTextBufferSize - 1);
    if (const void *newline = std::memchr(data, '\n', length))
        length = std::size_t(static_cast<const char *>(newline) - data) + 1;
    if (const void *nul = std::memchr(data, '\0', length))
        length = std::size_t(static_cast<const char *>(nul) - data);
    return std::string(data, length);
}

std::string read_command_text(const std::string &procRoot, pid_t pid)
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

// Takes the environment in pieces of any size; an entry split between two calls is carried over in
// the members. An entry is examined only at its NUL, so an unterminated last one can be counted
// but never stored.
void SearchPathScanner::feed(const char *data, std::size_t size)
{
    while (size > 0) {
        const void *nul = std::memchr(data, '\0', size);
        const std::size_t take = nul ? std::size_t(static_cast<const char *>(nul) - data) : size;
        noteEntryStart(data, take);
        // Once an entry is too long, storing ends for the rest of the scan, while noteEntryStart
        // goes on counting.
        if (!stopped_ && length_ + take > kTextBufferSize - 1)
            stopped_ = true;
        if (!stopped_) {
            std::memcpy(entry_ + length_, data, take);
            length_ += take;
        }
        if (!nul)
            return;
        if (!stopped_)
            examineEntry();
        length_ = 0;
        startSeen_ = 0;
        startMatches_ = true;
        data += take + 1;
        size -= take + 1;
    }
}

// Compares the prefix across pieces: if it has five characters and a piece ends after two, the
// next call resumes at the third. Reaching the full prefix counts the entry once, and further
// pieces of it return early.
void SearchPathScanner::noteEntryStart(const char *data, std::size_t size)
{
    const std::size_t prefix = sizeof kSearchPathEntry - 1;
    if (!startMatches_ || startSeen_ == prefix)
        return;
    const std::size_t n = std::min(size, prefix - startSeen_);
    startMatches_ = std::memcmp(data, kSearchPathEntry + startSeen_, n) == 0;
    startSeen_ += n;
    if (startMatches_ && startSeen_ == prefix)
        ++searchPathEntries_;
}

// An entry that is just the prefix gives an empty search path that still counts as present.
void SearchPathScanner::examineEntry()
{
    const std::size_t prefix = sizeof kSearchPathEntry - 1;
    if (length_ >= prefix && std::memcmp(entry_, kSearchPathEntry, prefix) == 0) {
        searchPath_.assign(entry_ + prefix, length_ - prefix);
        hasSearchPath_ = true;
    }
}

// Leaves *searchPath untouched when it returns false.
bool read_search_path(const std::string &procRoot, pid_t pid, std::string *searchPath)
{
    const std::string path = proc_entry_path(procRoot, pid, "environ");
    std::FILE *file = std::fopen(path.c_str(), "re");
    if (!file)
        return false;
    SearchPathScanner scanner;
    char piece[4096];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, file)) > 0)
        scanner.feed(piece, n);
    std::fclose(file);
    // The launcher's C library looks its programs up in the first entry, a
    // shell it starts may take the last: only a lone entry is the one in use.
    if (scanner.searchPathEntries() != 1 || !scanner.hasSearchPath())
        return false;
    *searchPath = scanner.searchPath();
    return true;
}

bool search_path_starts_trusted(const std::string &searchPath)
{
    // A search path names directories: /opt/orvale/bin.x is not the prefix.
    std::size_t end = sizeof kSearchPathPrefix - 1;
    if (searchPath.compare(0, end, kSearchPathPrefix) != 0)
        return false;
    // One slash may follow the prefix: /opt/orvale/bin/:/usr/bin passes, /opt/orvale/bin/sub does
    // not.
    if (end < searchPath.size() && searchPath[end] == '/')
        ++end;
    return end == searchPath.size() || searchPath[end] == ':';
}

int launcher_decision(const std::string &commandText, bool hasSearchPath,
                      const std::string &searchPath)
{
    const bool shellCommand = commandText == kLauncherCommandLine;
    const bool trustedPath = hasSearchPath && search_path_starts_trusted(searchPath);
    return shellCommand && trustedPath ? kCallerAccepted : kLauncherRefused;
}

int check_launcher(const std::string &procRoot, pid_t pid)
{
    const std::string commandText = read_command_text(procRoot, pid);
    std::string searchPath;
    const bool hasSearchPath = read_search_path(procRoot, pid, &searchPath);
    return launcher_decision(commandText, hasSearchPath, searchPath);
}

// User 0 is accepted before anything is read. Otherwise the result is kCallerAccepted or the code
// of the first check that failed.
int verify_calling_process(const std::string &procRoot, uid_t uid, pid_t ppid,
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

    // The whole remainder after the prefix must equal a listed name, so a subdirectory counts as
    // part of it.
    const std::string name = target.substr(prefix);
    for (const char *accepted : kAcceptedPrograms) {
        if (name == accepted)
            return kCallerAccepted;
    }
    // The message is given before the check, whatever its result; a refusal by check_launcher adds
    // none.
    if (name == kLauncherProgram) {
        say(kMessageLauncherDetected);
        return check_launcher(procRoot, ppid);
    }
    say(kMessageUnauthorizedProcess);
    return kCallerProgramRefused;
}

} // namespace orv_sak

int orv_sak_verify_calling_process()
{
    const uid_t uid = getuid();
    if (uid == 0)
        return orv_sak::kCallerAccepted;
    return orv_sak::verify_calling_process(orv_sak::kProcRoot, uid, getppid(),
                                           [](const char *message) {
                                               std::printf("%s", message);
                                               // Flushed at once, since stdout is buffered when it
                                               // is a pipe or file.
                                               std::fflush(stdout);
                                           });
}
