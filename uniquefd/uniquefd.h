// An owned file descriptor, closed when its owner goes out of scope, so
// that a new early return cannot leak one. Moving hands the descriptor on;
// copying is refused.
//
//   orv::UniqueFd fd(::open(name, O_RDONLY | O_CLOEXEC));
//   if (!fd)
//       return false;          // nothing to close
//   if (::fstat(fd.get(), &st) != 0)
//       return false;          // closed here
//
// Header-only: each program and library of the suite compiles its own copy,
// so that including it links no two of them together.
#ifndef ORV_UNIQUEFD_H
#define ORV_UNIQUEFD_H

#include <unistd.h>

#include <utility>

namespace orv {

class UniqueFd
{
public:
    UniqueFd() noexcept = default;
    // Takes ownership of fd; a negative fd (a failed open) holds nothing.
    explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    ~UniqueFd() { reset(); }

    UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    // The descriptor, still owned here; -1 when none is held.
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Gives the descriptor up unclosed: the caller owns it now.
    int release() noexcept { return std::exchange(fd_, -1); }

    // Closes the descriptor held, if any, and takes fd instead. close() is
    // not retried on EINTR: on Linux the descriptor is gone whatever it
    // answers, and a retry could close one that another thread just opened.
    void reset(int fd = -1) noexcept
    {
        const int old = std::exchange(fd_, fd < 0 ? -1 : fd);
        if (old >= 0)
            ::close(old);
    }

private:
    int fd_ = -1;
};

} // namespace orv

#endif // ORV_UNIQUEFD_H
