#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace hxv
{
/**
    The short lock that guards the copy or swap of one shared pointer between the message thread
    and the audio thread. A holder keeps it for a few instructions, so a waiter first retries at
    once and only after 21 failed attempts yields before each further one.
*/
class EngineSpinLock
{
public:
    EngineSpinLock() = default;

    void enter() const noexcept
    {
        for (int attempt = 0; ! tryEnter(); ++attempt)
            if (attempt >= 20)
                std::this_thread::yield();
    }

    bool tryEnter() const noexcept
    {
        std::uint32_t expected = 0;
        return word.compare_exchange_strong (expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void exit() const noexcept { word.exchange (0, std::memory_order_release); }

    /** Holds the lock for its scope. */
    class ScopedLock
    {
    public:
        explicit ScopedLock (const EngineSpinLock& l) noexcept : lock (l) { lock.enter(); }
        ~ScopedLock() { lock.exit(); }
        ScopedLock (const ScopedLock&) = delete;
        ScopedLock& operator= (const ScopedLock&) = delete;

    private:
        const EngineSpinLock& lock;
    };

    EngineSpinLock (const EngineSpinLock&) = delete;
    EngineSpinLock& operator= (const EngineSpinLock&) = delete;

private:
    mutable std::atomic<std::uint32_t> word { 0 };
};

/** Copies a shared pointer that another thread may replace. */
template <typename Pointer>
Pointer copyUnder (const EngineSpinLock& lock, const Pointer& source) noexcept
{
    const EngineSpinLock::ScopedLock sl (lock);
    return source;
}

/** Stores a new shared pointer and hands back the one it replaced, whose release the caller owns. */
template <typename Pointer>
Pointer swapUnder (const EngineSpinLock& lock, Pointer& target, Pointer replacement) noexcept
{
    {
        const EngineSpinLock::ScopedLock sl (lock);
        std::swap (target, replacement);
    }
    return replacement;
}
} // namespace hxv
