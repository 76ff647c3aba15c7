// Storage for the objects a project makes one per member (form files,
// source files): a project of 100,000 members makes them by the hundred
// thousand, and one heap block each costs a header, a rounded size and a
// trip through the allocator. A pool carves slots of one size from large
// chunks and keeps freed slots for the next object.
//
//   void *SourceFile::operator new(std::size_t size)
//   {
//       return memberPool<SourceFile>().allocate(size);
//   }
//
// Chunks are never given back: they serve the next project's members. In
// an AddressSanitizer build every object is a heap block of its own, so
// that a use after free is still caught.
#ifndef DESIGNERHOST_MEMBERPOOL_H
#define DESIGNERHOST_MEMBERPOOL_H

#include <cstddef>
#include <mutex>

class MemberPool
{
public:
    // Slots for objects of objectSize bytes, which need alignment no stricter
    // than the heap's own.
    explicit MemberPool(std::size_t objectSize);
    MemberPool(const MemberPool &) = delete;
    MemberPool &operator=(const MemberPool &) = delete;

    // A slot when size is the pool's object size, else (an object of a
    // derived class) a heap block of its own; throws std::bad_alloc as new
    // does.
    void *allocate(std::size_t size);
    // Takes back p, which allocate(size) returned.
    void release(void *p, std::size_t size) noexcept;

private:
    bool inSlot(std::size_t size) const;
    void *takeSlot();

    std::mutex mutex_;
    const std::size_t objectSize_;
    const std::size_t slotSize_;
    void *freed_ = nullptr;  // freed slots, each holding the next one's address
    char *unused_ = nullptr; // the rest of the newest chunk
    char *chunkEnd_ = nullptr;
};

// The pool of objects of class T, made on first use and never destroyed:
// an object deleted while the program exits still finds it.
template <class T> MemberPool &memberPool()
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    static MemberPool *const pool = new MemberPool(sizeof(T));
    return *pool;
}

#endif
