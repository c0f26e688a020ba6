/*
 * Checks how audio is reduced to low/high peak pairs for drawing, and how the cache hands them
 * out. A lookup answers at once: pending while a file is being summarised, then either peaks, or a
 * null with a status saying why. The fixture repeats lookups while messages run until the status
 * settles, and counts the change notifications. Sources come from small generated files, or from
 * audio that a track engine already holds decoded, which gives a finer summary.
 */
#include "ui/arrangement/ClipWaveformCache.h"

#include "engine/AudioEngine.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackTestFiles.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

using UI::ClipWaveformCache;

namespace
{
// At this rate even the 600 second file has just 600000 samples per channel.
constexpr double lowRate = 1000.0; // keeps long sources small

struct ChangeCounter : ClipWaveformCache::Listener
{
    void waveformsChanged() override { ++changes; }
    int changes = 0;
};

// Members are destroyed in reverse order, so the cache goes before the engine that its lookups
// were given. The listener is removed in the destructor body, while both the counter and the cache
// still exist.
class ClipWaveformCacheTest : public ::testing::Test
{
protected:
    ClipWaveformCacheTest() { cache.addListener (&counter); }
    ~ClipWaveformCacheTest() override { cache.removeListener (&counter); }

    juce::File writeFile (const juce::String& name, double seconds, int channels)
    {
        auto audio = tracktest::ramp (channels, (int) (seconds * lowRate));
        return tracktest::writeWav (temp.getChildFile (name), audio, lowRate);
    }

    // Returns the settled lookup for a source. The first call of the condition starts the work and
    // later calls poll it. A timeout is recorded as a failure but does not stop the test, as fatal
    // assertions need a void function; callers therefore check the peaks before using them.
    ClipWaveformCache::Lookup waitFor (const juce::String& clipId, const juce::String& path, int trackId = -1)
    {
        EXPECT_TRUE (testsupport::runUntil (
            [&] { return cache.lookup (trackId, clipId, path, engine).status != ClipWaveformCache::Status::pending; }));
        return cache.lookup (trackId, clipId, path, engine);
    }

    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    ClipWaveformCache cache;
    ChangeCounter counter;
};
} // namespace

TEST_F (ClipWaveformCacheTest, DecodedSourcesGetOneHundredTwentyBucketsASecondWithinLimits)
{
    struct Case
    {
        double seconds;
        int buckets;
    };
    // At 120 buckets a second, 1 second would give 120 and is raised to 256, 10 seconds give 1200,
    // and 100 seconds would give 12000 and are held at 8192.
    const Case cases[] = { { 1.0, 256 }, { 10.0, 1200 }, { 100.0, 8192 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        const auto audio = tracktest::ramp (2, (int) (c.seconds * lowRate));
        const auto peaks = ClipWaveformCache::summariseBuffer (audio, audio.getNumSamples(), lowRate, 2);
        EXPECT_EQ ((int) peaks.channel1.size(), c.buckets);
        EXPECT_EQ ((int) peaks.channel2.size(), c.buckets);
        EXPECT_TRUE (peaks.stereo);
        EXPECT_DOUBLE_EQ (peaks.durationSeconds, c.seconds);

        // Each bucket's range includes zero, even where the samples in it all lie on one side.
        for (const auto& [low, high] : peaks.channel1)
        {
            ASSERT_LE (low, 0.0f);
            ASSERT_GE (high, 0.0f);
        }
    }

    // One channel, or a buffer without a second one, is mono.
    const auto audio = tracktest::ramp (1, 1000);
    // Two channels are asked for, but the buffer has one, and the buffer decides.
    const auto mono = ClipWaveformCache::summariseBuffer (audio, 1000, lowRate, 2);
    EXPECT_FALSE (mono.stereo);
    EXPECT_TRUE (mono.channel2.empty());
    // The sample count is passed apart from the buffer, so a count of zero gives no buckets
    // although the buffer holds audio.
    EXPECT_TRUE (ClipWaveformCache::summariseBuffer (audio, 0, lowRate, 1).channel1.empty());
}

TEST_F (ClipWaveformCacheTest, FilesAreSummarisedOffTheMessageThreadAtEightyBucketsASecond)
{
    struct Case
    {
        double seconds;
        int channels, buckets;
    };
    // At 80 buckets a second, 10 seconds give 800, 60 seconds would give 4800 and are held at
    // 4096, and 2 seconds would give 160 and are raised to 256.
    const Case cases[] = { { 10.0, 1, 800 }, { 60.0, 2, 4096 }, { 2.0, 2, 256 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        const auto file = writeFile (juce::String (c.seconds) + ".wav", c.seconds, c.channels);
        // The first lookup must come back without peaks, leaving the caller free to paint while
        // the file is read.
        const auto first = cache.lookup (-1, "clip", file.getFullPathName(), engine);
        EXPECT_EQ (first.peaks, nullptr);
        EXPECT_EQ (first.status, ClipWaveformCache::Status::pending);

        const auto done = waitFor ("clip", file.getFullPathName());
        ASSERT_NE (done.peaks, nullptr);
        EXPECT_EQ ((int) done.peaks->channel1.size(), c.buckets);
        EXPECT_EQ (done.peaks->stereo, c.channels == 2);
        EXPECT_EQ (done.peaks->channel2.empty(), c.channels == 1);
        EXPECT_NEAR (done.peaks->durationSeconds, c.seconds, 1.0e-9);

        // The ramp swings between -0.5 and +0.5 (times 0.8 on the first channel).
        float low = 0.0f, high = 0.0f;
        for (const auto& [l, h] : done.peaks->channel1)
        {
            low = juce::jmin (low, l);
            high = juce::jmax (high, h);
        }
        EXPECT_NEAR (low, -0.4f, 0.01f);
        EXPECT_NEAR (high, 0.4f, 0.01f);
        // Comparing pointers, not contents, shows that a repeated lookup does not build the
        // summary again.
        EXPECT_EQ (cache.lookup (-1, "clip", file.getFullPathName(), engine).peaks, done.peaks); // same entry
    }

    // One notification for each of the three files; the repeated lookups add none.
    EXPECT_EQ (counter.changes, 3);
}

TEST_F (ClipWaveformCacheTest, AnEditedFileGetsAFreshEntry)
{
    const auto file = writeFile ("take.wav", 2.0, 1);
    const auto* before = waitFor ("", file.getFullPathName()).peaks;
    ASSERT_NE (before, nullptr);

    writeFile ("take.wav", 4.0, 1);
    // Both writes can fall within one step of the file system's clock, so the time is moved well
    // ahead to make the edit visible.
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5.0));
    const auto* after = waitFor ("", file.getFullPathName()).peaks;
    ASSERT_NE (after, nullptr);
    EXPECT_NE (after, before);
    EXPECT_NEAR (after->durationSeconds, 4.0, 1.0e-9);
    EXPECT_NEAR (before->durationSeconds, 2.0, 1.0e-9); // the old entry stays valid
    // The edit adds an entry and does not replace the old one, so peaks handed out earlier can
    // still be read.
    EXPECT_EQ (cache.getNumEntries(), 2);
}

TEST_F (ClipWaveformCacheTest, SourcesThatCannotBeReadGiveNull)
{
    const auto broken = temp.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF but not really");
    // A file with a WAV header but no samples, so there is nothing to summarise.
    const auto empty = writeFile ("empty.wav", 0.0, 1);
    const auto folder = temp.getChildFile ("folder.wav");
    folder.createDirectory();

    // Nothing to read now: null at once, and asked again next time.
    for (const auto& [id, path] : std::vector<std::pair<juce::String, juce::String>> {
             { "", "" }, { "clip-without-audio", "" }, { "", "relative/take.wav" },
             { "", temp.getChildFile ("missing.wav").getFullPathName() }, { "", folder.getFullPathName() } })
    {
        SCOPED_TRACE (id + path);
        // The second call shows that the first did not leave the source pending.
        for (int call = 0; call < 2; ++call)
        {
            const auto result = cache.lookup (3, id, path, engine);
            EXPECT_EQ (result.peaks, nullptr);
            EXPECT_EQ (result.status, ClipWaveformCache::Status::unavailable);
            EXPECT_EQ (UI::getClipWaveform (&cache, 3, id, path, engine), nullptr);
        }
    }

    // A file that does not decode is tried once and then reported as such.
    for (const auto& file : { broken, empty })
    {
        SCOPED_TRACE (file.getFileName());
        // Unlike the sources above, these files exist, so they pass through pending before they
        // end as failed.
        const auto result = waitFor ("", file.getFullPathName());
        EXPECT_EQ (result.peaks, nullptr);
        EXPECT_EQ (result.status, ClipWaveformCache::Status::failed);
    }

    // Neither unavailable nor failed sources count as entries.
    EXPECT_EQ (cache.getNumEntries(), 0);
    EXPECT_EQ (UI::getClipWaveform (nullptr, 1, "a", broken.getFullPathName(), engine), nullptr);
}

TEST_F (ClipWaveformCacheTest, AClipTheAudioTrackEngineHoldsIsSummarisedFromItsDecodedAudio)
{
    const auto file = writeFile ("loop.wav", 10.0, 2);
    auto& tracks = engine.getAudioTrackEngine();
    // Track id 7 must be the same in addTrack, addClip and the lookup, since the lookup finds the
    // decoded audio by track and clip.
    tracks.addTrack ("Audio 1", 7);
    hxv::AudioClipInfo info;
    info.clipId = "loop";
    info.path = file.getFullPathName();
    info.durationSeconds = 10.0;
    ASSERT_EQ (tracks.addClip (7, info), "loop");

    // 120 a second from the decoded asset, where the file alone would give 80.
    const auto result = waitFor ("loop", file.getFullPathName(), 7);
    ASSERT_NE (result.peaks, nullptr);
    // 10 seconds at 120 a second; a fall back to reading the file would give 800.
    EXPECT_EQ ((int) result.peaks->channel1.size(), 1200);
    EXPECT_TRUE (result.peaks->stereo);
}

TEST_F (ClipWaveformCacheTest, DestroyingTheCacheWhileItWorksDropsTheWork)
{
    // Ten minutes of audio make it likely that the work is still going on when the cache is
    // destroyed.
    const auto file = writeFile ("long.wav", 600.0, 2);
    auto early = std::make_unique<ClipWaveformCache>();
    EXPECT_EQ (early->lookup (-1, "", file.getFullPathName(), engine).status, ClipWaveformCache::Status::pending);
    early.reset(); // must neither crash nor post into the freed cache
    // Running the queued messages delivers anything that was posted before the cache went away, so
    // a callback into it would happen here.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
}
