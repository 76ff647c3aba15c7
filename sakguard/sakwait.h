// The guard's main sequence and its wait for the SAK message on the relay
// FIFO that the key-watching daemon feeds.
//
// main() fills a GuardSteps with the real checks and the real FIFO; the
// functions here take the FIFO path, the uid that must own it and the
// checks as parameters, so that tests and benchmarks can run the very same
// loop on a FIFO of their own.
#ifndef ORV_SAKGUARD_SAKWAIT_H
#define ORV_SAKGUARD_SAKWAIT_H

#include <cstddef>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace orv_sak {

inline constexpr char kFifoPath[] = "/tmp/orvsocket-global/orvsak";
// Only the daemon, running as root, may speak on the FIFO.
inline constexpr uid_t kFifoOwner = 0;
inline constexpr char kSakMessage[] = "SAK\n\r";
inline constexpr std::size_t kReadSize = 6;
inline constexpr std::size_t kChunkBufferSize = 128;
inline constexpr useconds_t kPauseMicroseconds = 100;
inline constexpr char kModeArgument[] = "dm";

enum GuardExitStatus : int {
    kExitSakAccepted = 0,
    kExitNoLocalConsole = 6, // also: the FIFO cannot be opened for the wait
};

// A descriptor may carry SAK messages only when it is a FIFO owned by owner
// that neither group nor others may write: anyone can make files in /tmp.
bool fifo_is_trusted(const struct stat &st, uid_t owner);

// Opens path with flags (O_CLOEXEC is added) and returns the descriptor, or
// -1 when the open fails or the opened file is not trusted.
int open_trusted_fifo(const char *path, int flags, uid_t owner);

// Reads and throws away whatever the FIFO holds now, so that messages sent
// before the wait do not count. Does nothing when it cannot be opened.
void drain_fifo(const char *path, uid_t owner);

// Whether a NUL-terminated chunk is exactly the SAK message.
bool chunk_matches(const char *chunk);

// Reads one chunk of at most kReadSize bytes from fd into chunk (at least
// kChunkBufferSize bytes) and NUL-terminates it; a failed read is an empty
// chunk. Returns whether the chunk is the SAK message.
bool read_chunk_matches(int fd, char *chunk);

// Waits on the FIFO until a SAK message arrives while isActive() is true;
// a message that arrives while it is false is dropped and the FIFO drained.
// When the FIFO is removed or replaced while no writer is attached, the
// path is drained and opened again. Returns 0 then, or 6 when the blocking
// open fails. No time-out.
int wait_for_sak(const char *path, uid_t owner, const std::function<bool()> &isActive);

// Whether the command line is exactly "dm", which skips the local check.
bool skips_local_check(int argc, char *const argv[]);

// What run_guard runs, in its order.
struct GuardSteps
{
    std::function<int()> verifyCaller;    // 0, or 2, 3, 4 to refuse
    std::function<bool()> isLocalConsole; // false exits with 6
    std::function<int()> drainAndWait;    // the exit status of the wait
};

// The main sequence: verify, check the console unless "dm", only then act on
// the verification status, then drain and wait. Returns the exit status.
int run_guard(int argc, char *const argv[], const GuardSteps &steps);

} // namespace orv_sak

#endif // ORV_SAKGUARD_SAKWAIT_H
