#include "memberpool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define MEMBERPOOL_SLOTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMBERPOOL_SLOTS 0
#endif
#endif
#ifndef MEMBERPOOL_SLOTS
#define MEMBERPOOL_SLOTS 1
#endif

namespace {

// Large enough that a chunk's own heap header is nothing beside it, small
// enough to stay below the size the allocator maps pages for.
constexpr std::size_t chunkSize = 64 * 1024;

// A slot holds an object or, once freed, the address of the next freed slot;
// a size that is a multiple of the pointer's keeps every slot aligned as
// the object is (a class's size is a multiple of its alignment).
std::size_t slotSizeFor(std::size_t objectSize)
{
    const std::size_t unit = sizeof(void *);
    return objectSize < unit ? unit : (objectSize + unit - 1) / unit * unit;
}

} // namespace

MemberPool::MemberPool(std::size_t objectSize)
    : objectSize_(objectSize), slotSize_(slotSizeFor(objectSize))
{
}

bool MemberPool::inSlot(std::size_t size) const
{
    return MEMBERPOOL_SLOTS && size == objectSize_;
}

void *MemberPool::allocate(std::size_t size)
{
    if (!inSlot(size))
        return ::operator new(size);
    const std::lock_guard<std::mutex> lock(mutex_);
    return takeSlot();
}

void *MemberPool::takeSlot()
{
    if (freed_) {
        void *slot = freed_;
        freed_ = *static_cast<void **>(slot);
        return slot;
    }
    if (std::size_t(chunkEnd_ - unused_) < slotSize_) {
        unused_ = static_cast<char *>(::operator new(chunkSize));
        chunkEnd_ = unused_ + chunkSize;
    }
    void *slot = unused_;
    unused_ += slotSize_;
    return slot;
}

void MemberPool::release(void *p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (!inSlot(size)) {
        ::operator delete(p);
        return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    *static_cast<void **>(p) = freed_;
    freed_ = p;
}
