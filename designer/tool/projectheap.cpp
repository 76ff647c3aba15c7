#include "projectheap.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FORMPROJECT_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define FORMPROJECT_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(FORMPROJECT_OWN_ALLOCATOR)
#include <malloc.h>
#include <sys/mman.h>
#define FORMPROJECT_HEAP_RESERVED 1
#endif

namespace {

// Below this, a project's page faults are too few to be worth a thought.
constexpr qint64 smallestReservedProject = 1 << 20;
// Heap a byte of project file takes once read is about 20 for names of
// ordinary length. The stretch a load fills densely gets huge pages; the
// rest, where a run's last blocks land, keeps small ones, so that a huge
// page is not made resident whole for a few blocks.
constexpr std::size_t heapPerProjectByte = 32;
constexpr std::size_t hugeHeapPerProjectByte = 16;

#ifdef FORMPROJECT_HEAP_RESERVED

// The size of the pages transparent huge pages are made of, or 0 where the
// kernel has none.
std::size_t hugePageSize()
{
    const int fd =
        ::open("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char digits[32] = {};
    const ssize_t n = ::read(fd, digits, sizeof digits - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    const unsigned long long size = std::strtoull(digits, nullptr, 10);
    // A power of two, or the kernel said something else.
    return size != 0 && (size & (size - 1)) == 0 ? std::size_t(size) : 0;
}

// Lets blocks of up to the largest size the C library allows come from the
// heap as well: the project's text and its copies are then reused in the
// stretch instead of mapped and unmapped, page by page, one by one.
void keepLargeBlocksInHeap()
{
    for (int size = 32 << 20; size >= (1 << 20); size /= 2) {
        if (mallopt(M_MMAP_THRESHOLD, size))
            return;
    }
}

#endif

} // namespace

HeapReservation reserveHeap(std::size_t bytes, std::size_t advised)
{
#ifdef FORMPROJECT_HEAP_RESERVED
    const std::size_t huge = hugePageSize();
    // Address space is the limit on 32 bits.
    bytes = std::min<std::size_t>(bytes, sizeof(void *) >= 8 ? std::size_t(1) << 30 : 256 << 20);
    advised = std::min(advised, bytes);
    if (huge == 0 || advised < huge)
        return {};
    keepLargeBlocksInHeap();
    // Freed again below, the stretch stays the heap's rather than going back.
    mallopt(M_TRIM_THRESHOLD, int(std::min<std::size_t>(2 * bytes, INT_MAX)));
    mallopt(M_TOP_PAD, int(bytes));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // A block larger than all the heap holds makes it grow, by the block and
    // the pad. Volatile, or the compiler drops the block and its free.
    void *volatile block = std::malloc(mallinfo2().arena + (64 << 10));
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(block);
    mallopt(M_TOP_PAD, 128 << 10);
    // Where the heap could not grow in place, the block came from elsewhere.
    const std::uintptr_t from = (before + huge - 1) & ~std::uintptr_t(huge - 1);
    if (after <= before || after <= from)
        return {};
    const std::uintptr_t end = after - from > advised ? from + advised : after;
    const std::uintptr_t to = end & ~std::uintptr_t(huge - 1);
    if (to <= from)
        return {};
    void *start = reinterpret_cast<void *>(from);
    if (madvise(start, to - from, MADV_HUGEPAGE) != 0)
        return {};
    return {start, to - from};
#else
    (void)bytes;
    (void)advised;
    return {};
#endif
}

void prepareHeapForProject(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // stat, not open: a FIFO in the file's place must not block here.
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < smallestReservedProject)
        return;
    const auto fileBytes = static_cast<unsigned long long>(st.st_size);
    const auto size =
        std::size_t(std::min<unsigned long long>(fileBytes, SIZE_MAX / heapPerProjectByte));
    reserveHeap(size * heapPerProjectByte, size * hugeHeapPerProjectByte);
}
