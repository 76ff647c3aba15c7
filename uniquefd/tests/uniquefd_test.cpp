/*
 * Checks who closes a descriptor as owners are moved, assigned, reset, released and destroyed. The
 * pipe tests take raw ends from rawPipe, hand them to owners and ask the kernel through isOpen
 * which numbers are still in use. Ends that no owner closes are closed by hand.
 */
#include "uniquefd.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <array>

using orv::UniqueFd;

namespace {

bool isOpen(int fd)
{
    // F_GETFD changes nothing and fails on a closed number. The answer misleads if another open
    // has reused the number meanwhile.
    return fcntl(fd, F_GETFD) != -1;
}

// Both ends of a fresh pipe, each owned by no one yet.
std::array<int, 2> rawPipe()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        ADD_FAILURE() << "pipe2 failed";
    return {fds[0], fds[1]};
}

} // namespace

TEST(UniqueFd, ClosesWhenItsLastOwnerGoes)
{
    const auto [a, b] = rawPipe();
    {
        UniqueFd moved;
        {
            UniqueFd first(a);
            moved = std::move(first);
            EXPECT_FALSE(first) << "a moved-from owner holds nothing";
            EXPECT_EQ(first.get(), -1);
        }
        EXPECT_TRUE(isOpen(a)) << "the moved-from owner closed what it gave away";
        UniqueFd constructed(std::move(moved));
        EXPECT_FALSE(moved);
        EXPECT_EQ(constructed.get(), a);
        {
            // Only gone holds the descriptor here; the emptied owners outlive it, so its
            // destructor must do the closing.
            UniqueFd gone(std::move(constructed));
        }
        EXPECT_FALSE(isOpen(a)) << "the last owner left it open";
    }
    ::close(b);
}

TEST(UniqueFd, TakingAnotherDescriptorClosesTheOldOne)
{
    const auto [a, b] = rawPipe();
    UniqueFd owner(a);
    UniqueFd other(b);

    owner = std::move(other);
    EXPECT_FALSE(isOpen(a)) << "move assignment kept the descriptor it replaced";
    EXPECT_TRUE(isOpen(b));

    UniqueFd &self = owner;
    // release() empties owner before reset() runs, so reset() finds -1, closes nothing and stores
    // b again.
    owner = std::move(self);
    EXPECT_TRUE(isOpen(b)) << "assigning an owner to itself closed its descriptor";
    EXPECT_EQ(owner.get(), b);

    owner.reset();
    EXPECT_FALSE(isOpen(b)) << "reset() kept the descriptor";
    EXPECT_FALSE(owner);
}

TEST(UniqueFd, ReleaseHandsTheDescriptorOverOpen)
{
    const auto [a, b] = rawPipe();
    int released;
    {
        UniqueFd owner(a);
        // Leaves -1 behind, so the destructor has nothing to close.
        released = owner.release();
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(released, a);
    EXPECT_TRUE(isOpen(a)) << "a released descriptor was closed";
    ::close(a);
    ::close(b);
}

TEST(UniqueFd, AFailedOpenHoldsNothing)
{
    UniqueFd failed(::open("/nonexistent/file", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.get(), -1);
}
