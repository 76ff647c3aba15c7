// Stand-in for the key-watching daemon's side of the SAK relay: it creates
// the FIFO and writes the SAK message into it when told to. For the tests
// and the demo only; a real system has the daemon instead.
//
// usage: sak-relay-standin [--owner UID] [--mode OCTAL] [FIFO]
//
// It makes FIFO (default /tmp/orvsocket-global/orvsak, mode 0644, owned by
// the relay's user unless --owner says otherwise) in a directory of mode
// 0755, keeps it open for writing, prints "ready" and then obeys one command
// per line on standard input, answering each on standard output:
//   sak          write "SAK\n\r"                    -> ok
//   send HEX     write the bytes given in hex       -> ok
//   pending      bytes written but not yet read     -> pending N
//   detach       close the FIFO, leaving it in place -> ok
//   attach       open it again for writing          -> ok
//   quit         remove the FIFO and exit (so does end of input)
// Holding the FIFO open keeps written messages until a reader takes them,
// and lets a reader's blocking open return at once, as a running daemon does.

#include "uniquefd.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <libgen.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kDefaultFifo[] = "/tmp/orvsocket-global/orvsak";
const char kSakMessage[] = "SAK\n\r";

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "sak-relay-standin: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

bool decodeHex(const std::string &hex, std::string *bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], '\0'};
        char *end = nullptr;
        const long value = std::strtol(pair, &end, 16);
        if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0])))
            return false;
        bytes->push_back(static_cast<char>(value));
    }
    return true;
}

void makeFifo(const std::string &path, uid_t owner, mode_t mode)
{
    std::string dir = path;
    dir = dirname(dir.data());
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        fail("mkdir " + dir);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) {
            errno = EEXIST;
            fail(path + " exists and is not a FIFO");
        }
        unlink(path.c_str()); // left by an earlier relay
    }
    if (mkfifo(path.c_str(), mode) != 0)
        fail("mkfifo " + path);
    if (chmod(path.c_str(), mode) != 0) // mkfifo honours the umask
        fail("chmod " + path);
    if (owner != getuid() && chown(path.c_str(), owner, static_cast<gid_t>(-1)) != 0)
        fail("chown " + path);
}

} // namespace

int main(int argc, char *argv[])
{
    uid_t owner = getuid();
    mode_t mode = 0644;
    std::string path = kDefaultFifo;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--owner" && i + 1 < argc)
            owner = static_cast<uid_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--mode" && i + 1 < argc)
            mode = static_cast<mode_t>(std::strtoul(argv[++i], nullptr, 8));
        else if (!arg.empty() && arg[0] != '-')
            path = arg;
        else {
            std::fprintf(stderr, "usage: sak-relay-standin [--owner UID] [--mode OCTAL] [FIFO]\n");
            return 2;
        }
    }

    makeFifo(path, owner, mode);
    orv::UniqueFd fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd)
        fail("open " + path);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::string bytes;
        if (line == "sak") {
            bytes = kSakMessage;
        } else if (line.rfind("send ", 0) == 0) {
            if (!decodeHex(line.substr(5), &bytes)) {
                std::cout << "error bad hex" << std::endl;
                continue;
            }
        } else if (line == "pending") {
            int pending = 0;
            if (ioctl(fd.get(), FIONREAD, &pending) != 0)
                pending = -1;
            std::cout << "pending " << pending << std::endl;
            continue;
        } else if (line == "detach") {
            fd.reset();
            std::cout << "ok" << std::endl;
            continue;
        } else if (line == "attach") {
            if (!fd)
                fd.reset(open(path.c_str(), O_RDWR | O_CLOEXEC));
            if (!fd)
                std::cout << "error open " << std::strerror(errno) << std::endl;
            else
                std::cout << "ok" << std::endl;
            continue;
        } else if (line == "quit") {
            break;
        } else {
            std::cout << "error unknown command" << std::endl;
            continue;
        }
        // One write, at most a few bytes: it reaches the reader whole.
        if (write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::cout << "error write " << std::strerror(errno) << std::endl;
        else
            std::cout << "ok" << std::endl;
    }
    fd.reset();
    unlink(path.c_str());
    return 0;
}
