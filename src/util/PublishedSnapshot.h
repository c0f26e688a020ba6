#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace util
{
/**
    An immutable value that one writer thread replaces while other threads read it, readers never
    locking, waiting or allocating.

    A reader counts itself in, reads the current pointer, uses it and counts itself out. The writer
    swaps in the new value and keeps the old ones until it sees no reader counted in: a reader that
    counted in after the swap can only have seen the new value, so nothing it may still hold is
    freed. Retired values wait for the next publish (or the destructor) when readers were busy.
*/
template <typename Value>
class PublishedSnapshot
{
public:
    PublishedSnapshot() = default;

    /** Readers are gone by now; whoever owns this stops them first. */
    ~PublishedSnapshot()
    {
        delete current.load();
        for (auto* value : retired)
            delete value;
    }

    /** The writer thread only. */
    void publish (std::unique_ptr<const Value> next)
    {
        retired.push_back (current.exchange (next.release()));

        if (readers.load() == 0)
        {
            for (auto* value : retired)
                delete value;
            retired.clear();
        }
    }

    /** Any thread: calls reader with the current value (null before the first publish) and
        returns what it returns. The pointer is valid only inside the call. */
    template <typename Reader>
    auto read (Reader&& reader) const
    {
        const Counted counted (readers);
        return reader (current.load());
    }

    /** The writer thread only: the value it published last. */
    const Value* latest() const noexcept { return current.load(); }

private:
    struct Counted
    {
        explicit Counted (std::atomic<int>& r) noexcept : count (r) { count.fetch_add (1); }
        ~Counted() { count.fetch_sub (1); }
        std::atomic<int>& count;
    };

    std::atomic<const Value*> current { nullptr };
    mutable std::atomic<int> readers { 0 };
    std::vector<const Value*> retired;

    PublishedSnapshot (const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator= (const PublishedSnapshot&) = delete;
};
} // namespace util
