/*
 * Runs one reader thread against a catalogue that the test's own thread keeps loading and editing.
 * The reader checks each item it is given and only counts what it finds, in atomics, while the
 * main thread swaps between a real catalogue file and a path with no file. The expectations are
 * checked after the reader has been joined, so the counts are final by then.
 */
#include "library/InstrumentCatalog.h"

#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Instrument loads look items up off the message thread while the message thread loads, edits and
// re-indexes the catalogue; ThreadSanitizer runs this test too.
TEST (InstrumentCatalogThreads, ReadersOnOtherThreadsSeeWholeItemsWithoutAllocatingWhileTheCatalogueChanges)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("instrument_catalog.json");
    file.replaceWithText (R"({"items": [{"id": "sfz:pack/keys", "display_name": "Pack Keys", "family": "Keys"}]})");

    hxv::InstrumentCatalog catalog;
    // The harp id is in capitals on purpose: the lookup must find it whatever its case, and still
    // without allocating.
    const juce::String moog ("analog:moog_sub_bass"), pack ("sfz:pack/keys"), harp ("STUDIO:CONCERT_HARP");

    std::atomic<bool> done { false };
    std::atomic<int> wrong { 0 }, allocations { 0 }, packSeen { 0 };

    std::thread reader ([&]
                        {
                            while (! done.load())
                            {
                                {
                                    // The counter covers the two readItem calls alone.
                                    // findItemCopy comes after this block, so whatever its copy
                                    // allocates is not counted.
                                    testsupport::AllocationCounter counter;
                                    const bool found = catalog.readItem (moog, [&] (const hxv::InstrumentCatalogItem& item)
                                                                         {
                                                                             if (item.display_name != "Moog Sub Bass"
                                                                                 && item.display_name != "Edited Moog")
                                                                                 wrong.fetch_add (1);
                                                                         });
                                    if (! found || ! catalog.readItem (harp, [] (const auto&) {}))
                                        wrong.fetch_add (1);
                                    allocations.fetch_add ((int) counter.getTotal());
                                }

                                // Not finding the pack item is no error here, since odd rounds
                                // load a path with no file. The two built-in ids above must be
                                // found in every pass.
                                if (const auto copy = catalog.findItemCopy (pack))
                                {
                                    packSeen.fetch_add (1);
                                    if (copy->display_name != "Pack Keys" || copy->family != "Keys")
                                        wrong.fetch_add (1);
                                }
                            }
                        });

    for (int round = 0; round < 200; ++round)
    {
        catalog.load (round % 2 == 0 ? file : temp.getChildFile ("missing.json"));
        catalog.setUserOverride (moog, {}, {}, round % 3 == 0 ? "Edited Moog" : "", {}, round % 2 == 0, "bass");
    }

    // Let the reader see the pack item at least once before it stops.
    catalog.load (file);
    EXPECT_TRUE (testsupport::runUntil ([&] { return packSeen.load() > 0; }, 20000));

    done.store (true);
    reader.join();

    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (allocations.load(), 0);
}
