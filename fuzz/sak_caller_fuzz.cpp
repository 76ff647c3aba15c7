// The guard's caller verification on an arbitrary parent: its executable
// link, command line and environment, written into a made-up /proc, and the
// same contents given to the raw-buffer seams. Each result is compared with
// a plain model of the documented rules.
//
// Input: a flag byte (bit 0: no exe link, bit 1: no cmdline file, bit 2: no
// environ file), two bytes each (little endian) for the lengths of the exe
// target and of the cmdline, the exe target (empty: the launcher's path),
// the cmdline contents, then the environ contents.
#include "callerverification.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr pid_t kParent = 4242;
constexpr uid_t kUser = 1000;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string g_root;

const std::string &fakeProc()
{
    if (g_root.empty()) {
        char pattern[] = "/tmp/sak-caller-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            fail("cannot make the fake /proc");
        g_root = pattern;
        mkdir((g_root + "/" + std::to_string(kParent)).c_str(), 0700);
        std::atexit([] {
            for (const char *name : {"exe", "cmdline", "environ"})
                unlink(orv_sak::proc_entry_path(g_root, kParent, name).c_str());
            rmdir((g_root + "/" + std::to_string(kParent)).c_str());
            rmdir(g_root.c_str());
        });
    }
    return g_root;
}

void writeEntry(const char *name, const std::string *contents)
{
    const std::string path = orv_sak::proc_entry_path(fakeProc(), kParent, name);
    unlink(path.c_str());
    if (!contents)
        return;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, contents->data(), contents->size()) != ssize_t(contents->size()))
        fail("cannot write the fake /proc");
    close(fd);
}

std::string modelCommandText(const std::string &cmdline)
{
    std::string line = cmdline.substr(0, orv_sak::kTextBufferSize - 1);
    const std::size_t newline = line.find('\n');
    if (newline != std::string::npos)
        line.resize(newline + 1);
    return line.substr(0, line.find('\0'));
}

// Entries up to their NUL; one of kTextBufferSize bytes or more ends the
// examination, and so does a last one without its NUL. *entries counts
// every entry that begins with "PATH=", examined or not.
bool modelSearchPath(const std::string &environ, std::string *path, std::size_t *entries)
{
    bool found = false;
    bool examining = true;
    *entries = 0;
    for (std::size_t pos = 0; pos < environ.size();) {
        const std::size_t nul = environ.find('\0', pos);
        const std::size_t end = nul == std::string::npos ? environ.size() : nul;
        const bool isPath = environ.compare(pos, 5, "PATH=") == 0;
        *entries += isPath;
        if (nul == std::string::npos || end - pos > orv_sak::kTextBufferSize - 1)
            examining = false;
        if (examining && isPath) {
            *path = environ.substr(pos + 5, end - pos - 5);
            found = true;
        }
        if (nul == std::string::npos)
            break;
        pos = nul + 1;
    }
    return found;
}

int modelVerify(const std::string *target, const std::string *cmdline, const std::string *environ,
                std::string *messages)
{
    const std::string prefix = "/opt/orvale/bin/";
    if (!target || target->compare(0, prefix.size(), prefix) != 0) {
        *messages = "Unauthorized path detected in calling process\n\r";
        return 2;
    }
    const std::string name = target->substr(prefix.size());
    if (name == "ambrel" || name == "ambrel_lock" || name == "halvo")
        return 0;
    if (name != "ferrin") {
        *messages = "Unauthorized calling process detected\n\r";
        return 3;
    }
    *messages = "ferrin detected\n\r";
    std::string path;
    std::size_t entries = 0;
    // Two PATH entries: the launcher may use another than the one judged.
    const bool hasPath = environ && modelSearchPath(*environ, &path, &entries) && entries == 1;
    const bool shell = cmdline && modelCommandText(*cmdline) == "ambrel [ferrin]";
    // The first directory of the search path is the prefix, with or
    // without its slash.
    const std::string first = path.substr(0, path.find(':'));
    const bool trusted = first == "/opt/orvale/bin" || first == "/opt/orvale/bin/";
    return shell && hasPath && trusted ? 0 : 4;
}

std::uint16_t length16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    const unsigned flags = data[0];
    std::size_t rest = size - 5;
    const std::size_t targetLength = std::min<std::size_t>(length16(data + 1), rest);
    rest -= targetLength;
    const std::size_t cmdlineLength = std::min<std::size_t>(length16(data + 3), rest);
    const char *bytes = reinterpret_cast<const char *>(data + 5);

    // A link target holds no NUL and is shorter than PATH_MAX.
    std::string target(bytes, targetLength);
    target = target.substr(0, target.find('\0')).substr(0, PATH_MAX - 1);
    if (targetLength == 0)
        target = "/opt/orvale/bin/ferrin";
    const std::string cmdline(bytes + targetLength, cmdlineLength);
    const std::string environ(bytes + targetLength + cmdlineLength,
                              size - 5 - targetLength - cmdlineLength);

    const bool hasTarget = !(flags & 1) && !target.empty();
    const bool hasCmdline = !(flags & 2);
    const bool hasEnviron = !(flags & 4);

    // The raw-buffer seams.
    if (orv_sak::command_text_from_buffer(cmdline.data(), cmdline.size()) !=
        modelCommandText(cmdline))
        fail("command_text_from_buffer differs from the model");
    std::string modelPath;
    std::size_t modelEntries = 0;
    const bool modelHasPath = modelSearchPath(environ, &modelPath, &modelEntries);
    orv_sak::SearchPathScanner whole;
    whole.feed(environ.data(), environ.size());
    // The same contents again in pieces whose sizes the input decides.
    orv_sak::SearchPathScanner pieces;
    for (std::size_t pos = 0, step = 1; pos < environ.size(); pos += step) {
        step = 1 + (std::uint8_t(environ[pos]) * 31 + pos) % 509;
        pieces.feed(environ.data() + pos, std::min(step, environ.size() - pos));
    }
    for (const orv_sak::SearchPathScanner *scanner : {&whole, &pieces}) {
        if (scanner->hasSearchPath() != modelHasPath ||
            scanner->searchPathEntries() != modelEntries ||
            (modelHasPath && scanner->searchPath() != modelPath))
            fail("SearchPathScanner differs from the model");
    }

    // The whole verification through the made-up /proc.
    const std::string exePath = orv_sak::proc_entry_path(fakeProc(), kParent, "exe");
    unlink(exePath.c_str());
    if (hasTarget && symlink(target.c_str(), exePath.c_str()) != 0)
        fail("cannot make the exe link");
    writeEntry("cmdline", hasCmdline ? &cmdline : nullptr);
    writeEntry("environ", hasEnviron ? &environ : nullptr);

    std::string messages;
    const int status = orv_sak::verify_calling_process(
        fakeProc(), kUser, kParent, [&](const char *message) { messages += message; });
    std::string modelMessages;
    const int expected = modelVerify(hasTarget ? &target : nullptr, hasCmdline ? &cmdline : nullptr,
                                     hasEnviron ? &environ : nullptr, &modelMessages);
    if (status != expected || messages != modelMessages) {
        std::fprintf(stderr, "status %d, expected %d; messages \"%s\", expected \"%s\"\n", status,
                     expected, messages.c_str(), modelMessages.c_str());
        fail("verify_calling_process differs from the model");
    }

    messages.clear();
    if (orv_sak::verify_calling_process(fakeProc(), 0, kParent,
                                        [&](const char *message) { messages += message; }) != 0 ||
        !messages.empty())
        fail("the superuser was not accepted silently");
    return 0;
}
