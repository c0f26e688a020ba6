#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace hxv
{
/**
    A fixed-capacity queue of small plain events that any number of threads post to without a lock
    or a wait, and one consumer at a time drains (the owner serialises its consumers, for example
    under the lock its render takes).

    Each cell carries a sequence number: a producer claims a position with one compare-and-swap,
    writes the event and then publishes the cell, so the consumer reads events in the order their
    positions were claimed and stops at a claimed cell that is not written yet. A full queue drops
    the newest event and counts it. Positions are 64-bit and never wrap in practice.
*/
template <typename Event, int capacity>
class EventRing
{
    static_assert (capacity > 1 && (capacity & (capacity - 1)) == 0, "capacity must be a power of two");

public:
    EventRing() noexcept
    {
        for (std::uint64_t i = 0; i < (std::uint64_t) capacity; ++i)
            cells[(size_t) i].sequence.store (i, std::memory_order_relaxed);
    }

    /** Any thread. False (and counted) when the queue is full. */
    bool push (const Event& event) noexcept
    {
        auto position = enqueuePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[(size_t) (position & mask)];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::int64_t) (sequence - position);

            if (difference == 0)
            {
                if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.event = event;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                dropped.fetch_add (1, std::memory_order_relaxed);
                return false;
            }
            else
            {
                position = enqueuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    /** Consumer only: hands the published events, in order, to the function, at most maxEvents of
        them; events posted before the last discardQueued() are dropped instead. Returns the number
        handed over. */
    template <typename Function>
    int drain (Function&& function, int maxEvents = capacity) noexcept
    {
        const auto discardBefore = discardMark.load (std::memory_order_acquire);
        auto position = dequeuePosition.load (std::memory_order_relaxed);
        int count = 0;

        while (count < maxEvents)
        {
            auto& cell = cells[(size_t) (position & mask)];

            if (cell.sequence.load (std::memory_order_acquire) != position + 1)
                break;

            const Event event = cell.event;
            cell.sequence.store (position + capacity, std::memory_order_release);
            ++position;
            dequeuePosition.store (position, std::memory_order_release);

            if (position > discardBefore)
            {
                function (event);
                ++count;
            }
        }

        return count;
    }

    /** Any thread: what was posted so far is dropped at the next drain; later posts are kept. */
    void discardQueued() noexcept
    {
        const auto mark = enqueuePosition.load (std::memory_order_acquire);
        auto current = discardMark.load (std::memory_order_relaxed);

        while (current < mark && ! discardMark.compare_exchange_weak (current, mark, std::memory_order_release))
        {
        }
    }

    /** Any thread: true while a posted event that is not to be dropped waits for a drain. */
    bool hasPending() const noexcept
    {
        const auto consumed = std::max (dequeuePosition.load (std::memory_order_acquire),
                                        discardMark.load (std::memory_order_acquire));
        return enqueuePosition.load (std::memory_order_acquire) > consumed;
    }

    std::uint64_t getDroppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    static constexpr std::uint64_t mask = (std::uint64_t) capacity - 1;

    struct Cell
    {
        std::atomic<std::uint64_t> sequence { 0 };
        Event event {};
    };

    std::array<Cell, (size_t) capacity> cells;
    alignas (64) std::atomic<std::uint64_t> enqueuePosition { 0 };
    alignas (64) std::atomic<std::uint64_t> dequeuePosition { 0 };
    std::atomic<std::uint64_t> discardMark { 0 };
    std::atomic<std::uint64_t> dropped { 0 };
};
} // namespace hxv
