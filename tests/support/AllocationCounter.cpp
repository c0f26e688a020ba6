/*
 * Replaces the global operator new and delete and counts their calls per thread while an
 * AllocationCounter is alive on that thread. The forms of new end in allocate or allocateAligned
 * and those of delete in release, which raise thread-local totals only while armedDepth is above
 * zero. The totals are never reset: a counter remembers them when it is built and reports the
 * difference.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals with constant initialisers: touching them never allocates, which matters
// inside operator new itself.
thread_local int armedDepth = 0;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t deallocationCount = 0;

void noteAllocation() noexcept
{
    if (armedDepth > 0)
        ++allocationCount;
}

void noteDeallocation (void* pointer) noexcept
{
    // Deleting a null pointer is legal and frees nothing, so it does not count.
    if (pointer != nullptr && armedDepth > 0)
        ++deallocationCount;
}

void* allocate (std::size_t size)
{
    // Counted once, ahead of the loop: retries after a new handler add nothing, and a request that
    // ends in bad_alloc is still counted.
    noteAllocation();

    for (;;)
    {
        // malloc (0) may return null, which would look like exhausted memory here, while operator
        // new must return a non-null pointer even for size 0.
        if (void* pointer = std::malloc (size == 0 ? 1 : size))
            return pointer;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    auto align = static_cast<std::size_t> (alignment);

    // posix_memalign rejects an alignment that is not a multiple of the pointer size, so 4 becomes
    // 8 on a 64-bit system.
    if (align < sizeof (void*))
        align = sizeof (void*);

    for (;;)
    {
        void* pointer = nullptr;

        if (posix_memalign (&pointer, align, size == 0 ? 1 : size) == 0)
            return pointer;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

// One function serves plain and aligned blocks, because free also accepts memory from
// posix_memalign.
void release (void* pointer) noexcept
{
    noteDeallocation (pointer);
    std::free (pointer);
}
} // namespace

namespace testsupport
{
// With a total of 5, an outer counter starts at 5; after one allocation an inner one starts at 6;
// after another the total is 7, so the inner reports 1 and the outer 2.
AllocationCounter::AllocationCounter() noexcept
    : allocationsAtStart (allocationCount), deallocationsAtStart (deallocationCount)
{
    ++armedDepth;
}

// Must run on the thread that built the counter: armedDepth is thread-local, so another thread
// would lower its own depth and leave the first one counting.
AllocationCounter::~AllocationCounter() noexcept
{
    --armedDepth;
}

std::size_t AllocationCounter::getAllocations() const noexcept
{
    return allocationCount - allocationsAtStart;
}

std::size_t AllocationCounter::getDeallocations() const noexcept
{
    return deallocationCount - deallocationsAtStart;
}
} // namespace testsupport

// The replaceable global forms. Replacing these in the test binary reaches every allocation of
// the library too, the framework's included.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The catch takes whatever is thrown, a new handler's own exception included, since one leaving a
// noexcept function would end the program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }
