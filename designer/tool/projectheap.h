// The heap of a run that reads a large project. Such a project is hundreds
// of thousands of small blocks, and a process that meets its heap a 4 KiB
// page at a time spends about as long in the kernel's page faults as in
// reading the file. So the heap is grown once, before the project is read,
// by about what reading it takes, and that stretch is offered to the kernel
// for transparent huge pages; left untouched, it costs address space alone.
#ifndef FORMPROJECT_TOOL_PROJECTHEAP_H
#define FORMPROJECT_TOOL_PROJECTHEAP_H

#include <QString>

#include <cstddef>

// The stretch of heap offered for huge pages; size is 0 when none was.
struct HeapReservation
{
    void *start = nullptr;
    std::size_t size = 0;
};

// Grows the heap by about bytes and offers the whole huge pages of the
// first advised bytes of that growth to the kernel. Offers nothing where
// huge pages are unknown, where the heap cannot grow in place, for less
// than one huge page, and under a sanitizer, whose allocator is not the
// C library's.
HeapReservation reserveHeap(std::size_t bytes, std::size_t advised);

// Reserves heap for reading fileName, if that is a regular file large
// enough for page faults to matter.
void prepareHeapForProject(const QString &fileName);

#endif
