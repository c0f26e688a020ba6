#pragma once

#include <cstddef>

namespace testsupport
{
/**
    Counts heap allocations and frees made by the current thread while an instance is alive.

    The test binary replaces the global operator new and delete with counting versions. Only the
    thread that created the counter is counted, so a message thread or a framework worker that
    allocates at the same time does not spoil a measurement of audio-thread code. Counters nest:
    an inner one sees only its own span, an outer one sees everything.

        testsupport::AllocationCounter counter;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.getAllocations(), 0u);
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter() noexcept;

    std::size_t getAllocations() const noexcept;
    std::size_t getDeallocations() const noexcept;

    /** Allocations plus frees; what a real-time path must keep at zero. */
    std::size_t getTotal() const noexcept { return getAllocations() + getDeallocations(); }

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t allocationsAtStart, deallocationsAtStart;
};
} // namespace testsupport
