#include "main/instruments/TrackInstrumentLoads.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

// Three loads for one track, asked while the first is read: the second waits and the third takes
// its place. Only the last one's completion runs; the two it replaced hear so after it, and a load
// for another track is left alone.
TEST (TrackInstrumentLoads, LoadsThatANewerOneReplacedHearSoAfterTheNewerOneEnds)
{
    juce::StringArray heard;
    juce::WaitableEvent release;
    bool otherDone = false;

    {
        TrackInstrumentLoads loads;
        const auto load = [&] (const juce::String& name, bool waitForRelease)
        {
            loads.start (
                0,
                [&release, waitForRelease]
                {
                    if (waitForRelease)
                        release.wait (30000);

                    return true;
                },
                [&heard, name] (bool ok) { heard.add (name + (ok ? " done" : " failed")); },
                [&heard, name] { heard.add (name + " replaced"); });
        };

        load ("first", true);
        load ("second", false);
        load ("third", false);
        loads.start (1, [] { return true; }, [&otherDone] (bool) { otherDone = true; }, [&heard] { heard.add ("other replaced"); });
        EXPECT_TRUE (heard.isEmpty()) << heard.joinIntoString (", ");

        release.signal();
        ASSERT_TRUE (runUntil ([&] { return heard.contains ("third done") && otherDone; }, 30000))
            << heard.joinIntoString (", ");
        EXPECT_EQ (heard, juce::StringArray ({ "third done", "second replaced", "first replaced" }));

        // Once a track's loads have ended, the next one starts afresh and owes nothing to them.
        heard.clear();
        load ("fourth", false);
        ASSERT_TRUE (runUntil ([&] { return heard.contains ("fourth done"); }, 30000));
        EXPECT_EQ (heard, juce::StringArray ({ "fourth done" }));
    }
}

// Loads count as running until their completion has run, also while a newer one waits: an export
// asks this before it renders.
TEST (TrackInstrumentLoads, IsIdleOnlyOnceEveryCompletionHasRun)
{
    juce::WaitableEvent release;
    bool doneRan = false;
    TrackInstrumentLoads loads;
    EXPECT_TRUE (loads.isIdle());

    loads.start (0, [&release] { return release.wait (30000); }, [] (bool) {});
    loads.start (0, [] { return true; }, [&doneRan] (bool) { doneRan = true; });
    EXPECT_FALSE (loads.isIdle());

    release.signal();
    // The job ends on its thread before its completion comes to the message thread.
    ASSERT_TRUE (runUntil ([&] { return loads.isIdle(); }, 30000));
    EXPECT_TRUE (doneRan) << "idle before the newest load's completion ran";
}
