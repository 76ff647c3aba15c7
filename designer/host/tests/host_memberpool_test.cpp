// The pool the member objects come from: slots never overlap, freed ones
// serve the next objects, and an object of another size is no slot.
#include "memberpool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// As large as a member object.
constexpr std::size_t probeSize = 56;

void fill(void *p, std::size_t size, int mark)
{
    std::memset(p, mark & 0xff, size);
}

// The first byte of p that does not hold mark, or size when all do.
std::size_t firstChanged(const void *p, std::size_t size, int mark)
{
    const auto *bytes = static_cast<const unsigned char *>(p);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != (mark & 0xff))
            return i;
    return size;
}

bool slotsAvailable()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    return true;
}

TEST(MemberPool, SlotsNeverOverlapAndFreedOnesServeAgain)
{
    MemberPool pool(probeSize);
    // Several chunks' worth, with other heap blocks made in between: a slot
    // carved past its chunk's end would run into them.
    std::vector<void *> slots;
    std::vector<std::vector<char>> others;
    for (int i = 0; i < 5000; ++i) {
        void *p = pool.allocate(probeSize);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(void *), 0u) << "object " << i;
        fill(p, probeSize, i);
        slots.push_back(p);
        if (i % 100 == 0)
            others.emplace_back(64 * 1024, char(0x5a));
    }
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(firstChanged(slots[size_t(i)], probeSize, i), probeSize)
            << "object " << i << " was written over by another";
    }
    for (const std::vector<char> &other : others)
        ASSERT_EQ(firstChanged(other.data(), other.size(), 0x5a), other.size())
            << "a block beside the pool's chunks was written over";

    std::set<void *> freed;
    for (size_t i = 0; i < slots.size(); i += 2) {
        pool.release(slots[i], probeSize);
        freed.insert(slots[i]);
    }
    std::set<void *> again;
    for (size_t i = 0; i < freed.size(); ++i) {
        void *p = pool.allocate(probeSize);
        fill(p, probeSize, 0xee);
        again.insert(p);
    }
    for (size_t i = 1; i < slots.size(); i += 2) {
        ASSERT_EQ(firstChanged(slots[i], probeSize, int(i)), probeSize)
            << "live object " << i << " was handed out again";
    }
    if (slotsAvailable()) {
        EXPECT_EQ(again, freed) << "the freed slots were not the ones handed out again";
    }
    for (void *p : again)
        pool.release(p, probeSize);
    for (size_t i = 1; i < slots.size(); i += 2)
        pool.release(slots[i], probeSize);
}

// A derived class's object is larger than a slot: carved as one, it would
// run into its neighbour.
TEST(MemberPool, AnObjectOfAnotherSizeIsABlockOfItsOwn)
{
    MemberPool pool(probeSize);
    const std::size_t larger = probeSize + 64;
    void *before = pool.allocate(probeSize);
    void *other = pool.allocate(larger);
    void *after = pool.allocate(probeSize);
    fill(before, probeSize, 1);
    fill(after, probeSize, 3);
    fill(other, larger, 2);
    EXPECT_EQ(firstChanged(before, probeSize, 1), probeSize);
    EXPECT_EQ(firstChanged(after, probeSize, 3), probeSize);
    pool.release(other, larger);
    pool.release(after, probeSize);
    pool.release(before, probeSize);
}

} // namespace
