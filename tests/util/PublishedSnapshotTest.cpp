/*
 * Checks that a published value stays alive while a reader is inside its read callback, and that
 * reads allocate nothing while a writer keeps replacing the value. Both tests count destructor
 * calls in an atomic outside the values, so the number of deaths tells which values have been
 * freed. The first forces one interleaving with two flags; the second lets three readers race one
 * writer and judges the totals after they are joined.
 */
#include "util/PublishedSnapshot.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Two copies of one number, so a reader can tell a torn or freed value; counts its deaths. */
struct Value
{
    Value (int n, std::atomic<int>& d) : a (n), b (n), deaths (d) {}
    ~Value() { deaths.fetch_add (1); }

    int a, b;
    std::atomic<int>& deaths;
};
} // namespace

TEST (PublishedSnapshot, AValueAReaderMayHoldIsFreedOnlyAfterItsReadEnds)
{
    // Declared before the slot and so destroyed after it: a value the slot frees in its own
    // destructor still has a live counter to add to.
    std::atomic<int> deaths { 0 };
    util::PublishedSnapshot<Value> slot;
    slot.publish (std::make_unique<const Value> (1, deaths));

    std::atomic<bool> inside { false }, release { false };
    std::thread reader ([&]
                        {
                            slot.read ([&] (const Value* v)
                                       {
                                           // Set from inside the callback, so the publish on the
                                           // main thread happens while this read is still open.
                                           inside.store (true);
                                           while (! release.load())
                                               std::this_thread::yield();
                                           EXPECT_EQ (v->a, 1);
                                           return 0;
                                       });
                        });

    while (! inside.load())
        std::this_thread::yield();

    slot.publish (std::make_unique<const Value> (2, deaths));
    EXPECT_EQ (deaths.load(), 0); // the reader still holds the first value
    EXPECT_EQ (slot.latest()->a, 2);

    release.store (true);
    reader.join();

    slot.publish (std::make_unique<const Value> (3, deaths));
    EXPECT_EQ (deaths.load(), 2); // the first two go once no reader is counted in
    EXPECT_EQ (slot.read ([] (const Value* v) { return v->a; }), 3);
}

TEST (PublishedSnapshot, ReadersNeverAllocateAndNeverSeeATornValueWhileTheWriterPublishes)
{
    std::atomic<int> deaths { 0 };
    util::PublishedSnapshot<Value> slot;
    slot.publish (std::make_unique<const Value> (0, deaths));

    constexpr int publishes = 3000;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, allocations { 0 };

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back ([&]
                              {
                                  testsupport::AllocationCounter counter;
                                  int last = 0;
                                  while (! done.load())
                                  {
                                      // A mismatched pair yields -1, which is below any value seen
                                      // so far, so the one comparison below catches both a torn
                                      // value and a step back to an older one.
                                      const auto seen = slot.read ([] (const Value* v) { return v->a == v->b ? v->a : -1; });
                                      if (seen < last)
                                          torn.fetch_add (1);
                                      last = seen;
                                  }
                                  allocations.fetch_add ((int) counter.getTotal());
                              });

    for (int i = 1; i <= publishes; ++i)
        slot.publish (std::make_unique<const Value> (i, deaths));

    done.store (true);
    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (allocations.load(), 0);
    // With the readers joined, nothing holds an old value back: 0 to 3000 are 3001 values, all
    // dead once 3001 is current.
    slot.publish (std::make_unique<const Value> (publishes + 1, deaths));
    EXPECT_EQ (deaths.load(), publishes + 1); // everything but the value now current
}
