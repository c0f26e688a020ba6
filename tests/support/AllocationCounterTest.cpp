/*
 * Checks the counting operators against known numbers of allocations and frees: plain, array and
 * over-aligned forms, nested counters, and work that must not count because it ran before the
 * counter or on another thread.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Keeps the optimiser from removing an allocation whose result is unused.
void keep (void* pointer)
{
    // The empty assembly claims to read the pointer and touch memory, so the compiler must assume
    // the block is used.
    asm volatile ("" : : "g"(pointer) : "memory");
}
} // namespace

TEST (AllocationCounter, CountsNewAndDeleteOnThisThread)
{
    testsupport::AllocationCounter counter;
    auto* single = new int (3);
    keep (single);
    auto* array = new double[16];
    keep (array);
    delete single;
    delete[] array;
    std::vector<float> vector (100);
    keep (vector.data());

    // The int, the array and the vector's buffer make three; the vector is still alive here, so
    // only the two explicit deletes count as frees.
    EXPECT_EQ (counter.getAllocations(), 3u);
    EXPECT_EQ (counter.getDeallocations(), 2u);
}

TEST (AllocationCounter, CountsAlignedForms)
{
    // An alignment of 64 is above the usual default for new, so make_unique picks the align_val_t
    // forms.
    struct alignas (64) Wide
    {
        float values[16];
    };

    testsupport::AllocationCounter counter;
    auto wide = std::make_unique<Wide>();
    keep (wide.get());
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (wide.get()) % 64, 0u);
    wide.reset();

    EXPECT_EQ (counter.getAllocations(), 1u);
    EXPECT_EQ (counter.getDeallocations(), 1u);
}

TEST (AllocationCounter, IgnoresOtherThreadsAndUnarmedSpans)
{
    {
        auto* before = new int (1);
        keep (before);
        delete before;
    }

    std::atomic<bool> go { false }, done { false };
    // Started before the counter exists, because creating a thread may allocate on this one; the
    // go flag holds its loop back until the counter is alive.
    std::thread other ([&]
                       {
                           while (! go.load())
                               std::this_thread::yield();

                           for (int i = 0; i < 50; ++i)
                           {
                               std::vector<int> elsewhere (1000);
                               keep (elsewhere.data());
                           }

                           done.store (true);
                       });

    {
        testsupport::AllocationCounter counter;
        go.store (true);

        while (! done.load())
            std::this_thread::yield();

        EXPECT_EQ (counter.getTotal(), 0u);

        {
            testsupport::AllocationCounter inner;
            auto* one = new int (2);
            keep (one);
            delete one;
            EXPECT_EQ (inner.getAllocations(), 1u);
            EXPECT_EQ (inner.getDeallocations(), 1u);
        }

        // The inner span's one allocation and one free also count for the outer counter: 1 + 1 =
        // 2.
        EXPECT_EQ (counter.getTotal(), 2u);
    }

    other.join();
}
