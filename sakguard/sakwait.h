// The guard's wait for the SAK message on the relay FIFO that the
// key-watching daemon feeds.
//
// The functions here take the FIFO path, the uid that must own it and the
// foreground check as parameters, so that tests and benchmarks can run the
// very same loop on a FIFO of their own.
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

enum GuardExitStatus : int {
    kExitSakAccepted = 0,
    kExitNoLocalConsole = 6, // also: the FIFO cannot be opened for the wait
};

// A descriptor may carry SAK messages only when it is a FIFO owned by owner
// that neither group nor others may write: anyone can make files in /tmp.
bool fifo_is_trusted(const struct stat &st, uid_t owner);

// A directory on the way to the FIFO may hold it only when it is a real
// directory owned by owner in which nobody else can replace owner's
// entries: neither group nor others may write it, or it is sticky.
bool directory_is_trusted(const struct stat &st, uid_t owner);

// Opens the FIFO at path with flags (O_CLOEXEC and O_NOFOLLOW are added)
// and returns the descriptor. Returns -1 when the FIFO's directory or that
// directory's parent is not trusted, when the open fails, or when the file
// opened is not trusted. path must name a file two directories deep or
// more, such as /tmp/orvsocket-global/orvsak.
int open_trusted_fifo(const char *path, int flags, uid_t owner);

// Reads and throws away whatever the FIFO holds now, so that messages sent
// before the wait do not count. Does nothing when it cannot be opened.
void drain_fifo(const char *path, uid_t owner);

// Whether a NUL-terminated chunk is exactly the SAK message.
bool chunk_matches(const char *chunk);

// Reads one chunk of at most kReadSize bytes from fd into chunk (at least
// kChunkBufferSize bytes) and NUL-terminates it. Returns the number of
// bytes read; a failed read is an empty chunk and returns 0.
std::size_t read_chunk(int fd, char *chunk);

// read_chunk, then whether the chunk is the SAK message.
bool read_chunk_matches(int fd, char *chunk);

// Waits on the FIFO until a SAK message arrives while isActive() is true;
// a message that arrives while it is false is dropped and the FIFO drained.
// While no writer is attached it sleeps until one writes, without a timer.
// When the path stops naming the FIFO in the meantime, the path is drained
// and opened again, as at the start. Returns 0, or 6 when an open of the
// path fails. No time-out.
int wait_for_sak(const char *path, uid_t owner, const std::function<bool()> &isActive);

} // namespace orv_sak

#endif // ORV_SAKGUARD_SAKWAIT_H
