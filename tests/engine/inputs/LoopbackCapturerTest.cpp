/*
 * Runs loopback capture against PulseAudio servers started by the tests, with real capture threads
 * and real playback. Starting returns before the thread has connected, so tests wait for a status
 * text first and for samples after it. What was heard is judged by fitting a sine of a known
 * frequency to the last second received, which tells one player's tone from another's. Some tests
 * need no server, as they check refused starts, connection errors or text only.
 */
#include "engine/inputs/LoopbackCapturer.h"

#include "support/SoundServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** What the capture thread delivered, for the test thread to read. Declared before the capturer, so
    the capture thread, which the capturer joins when it goes, never calls into a freed one. */
struct Received
{
    // Guards every field below, as the capture thread writes them while the test thread reads. It
    // is not recursive, so a method that holds it must not call another one that locks.
    std::mutex lock;
    std::vector<float> left, right;
    double rate = 0.0;
    int calls = 0;
    // Four seconds at 48 kHz. Once this is reached nothing more is stored, so "the last second"
    // stays the last second stored. A test that waits for a later sound must raise it.
    size_t limit = 48000 * 4;

    Audio::LoopbackSampleCallback callback()
    {
        return [this] (const float* l, const float* r, int frames, double sampleRate) {
            std::lock_guard<std::mutex> guard (lock);
            // Calls and rate are updated even when the buffers are full, so callCount still shows
            // whether a capture goes on delivering.
            ++calls;
            rate = sampleRate;
            if (left.size() < limit)
            {
                left.insert (left.end(), l, l + frames);
                right.insert (right.end(), r, r + frames);
            }
        };
    }

    size_t frames()
    {
        std::lock_guard<std::mutex> guard (lock);
        return left.size();
    }

    double sampleRate()
    {
        std::lock_guard<std::mutex> guard (lock);
        return rate;
    }

    int callCount()
    {
        std::lock_guard<std::mutex> guard (lock);
        return calls;
    }

    /** The amplitude of that frequency over the last second of the left channel. */
    double sineAmplitude (double frequency)
    {
        std::lock_guard<std::mutex> guard (lock);
        const auto fit = fitSine (frequency);
        // Over whole cycles a sine of amplitude A sums to A * n / 2, so 2 / n gives A back: 0.5
        // over 48000 frames sums to 12000, and 2 * 12000 / 48000 is 0.5. Taking sine and cosine
        // together makes the result independent of the phase.
        return fit.n == 0 ? 0.0 : 2.0 * std::sqrt (fit.s * fit.s + fit.c * fit.c) / static_cast<double> (fit.n);
    }

    /** How well the last second of the left channel matches a sine of that frequency (0..1). */
    double sineCorrelation (double frequency)
    {
        std::lock_guard<std::mutex> guard (lock);
        const auto fit = fitSine (frequency);
        if (fit.n == 0)
            return 0.0;
        // Turns the two sums into the sine that fits best, then compares it with the samples one
        // by one.
        const size_t n = fit.n, start = fit.start;
        const double s = fit.s * (2.0 / static_cast<double> (n));
        const double c = fit.c * (2.0 / static_cast<double> (n));
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            // Must be the same phase as in fitSine, counted from the start of the window, or the
            // two factors would describe another wave.
            const double phase = juce::MathConstants<double>::twoPi * frequency * static_cast<double> (i) / rate;
            const double fitted = s * std::sin (phase) + c * std::cos (phase);
            xy += left[start + i] * fitted;
            xx += left[start + i] * left[start + i];
            yy += fitted * fitted;
        }
        // Dividing by both energies takes the loudness out: a pure tone gives 1 at any level,
        // while two equally loud tones, or a tone in only half of the window, give about 0.71.
        // Silence gives 0 instead of a division by zero.
        return xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
    }

private:
    struct SineFit
    {
        size_t n = 0, start = 0; // n is 0 while less than 1000 frames came
        double s = 0.0, c = 0.0;
    };

    /** The sine and cosine sums of that frequency over the last second of the left channel; the
        caller holds the lock. */
    SineFit fitSine (double frequency) const
    {
        SineFit fit;
        // Before the first delivery the rate is 0, so n is 0 and the empty fit comes back.
        const size_t n = juce::jmin<size_t> (left.size(), static_cast<size_t> (rate));
        if (n < 1000)
            return fit;
        fit.n = n;
        fit.start = left.size() - n;
        for (size_t i = 0; i < n; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequency * static_cast<double> (i) / rate;
            fit.s += left[fit.start + i] * std::sin (phase);
            fit.c += left[fit.start + i] * std::cos (phase);
        }
        return fit;
    }
};

// Counts threads by name: Linux has one directory per thread under /proc/self/task, with the name
// in comm. That name ends in a line break, hence the trim, and is cut after 15 characters; the 14
// used here fit.
int captureThreadCount()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == "OrvaneLoopback")
            ++count;
    return count;
}


// Polls because the capture thread sets the status some time after the start. False means the text
// did not come in time, or came and was replaced between two polls.
bool waitForStatus (Audio::LoopbackCapturer& capturer, const juce::String& status)
{
    return testsupport::runUntil ([&] { return capturer.getStatusText() == status; }, 30000);
}

// A macro and not a function, because ASSERT_TRUE returns only from the function it stands in; in
// a helper the test would run on without a server.
#define REQUIRE_SERVER(server) \
    ASSERT_TRUE ((server).isReady()) << (server).failure().toStdString()
} // namespace

TEST (LoopbackCapturer, RefusesBadStartsWithTheirTexts)
{
    Received received;
    Audio::LoopbackCapturer capturer;
    EXPECT_EQ (capturer.getStatusText(), "Idle");

    // The callback is checked before anything is started, so the failure shows in the return
    // value.
    EXPECT_FALSE (capturer.startSystemLoopback ({}));
    EXPECT_EQ (capturer.getStatusText(), "Error");
    EXPECT_EQ (capturer.getDetailText(), "No sample callback provided");

    // Process ID 0 is refused only when one application is to be recorded; with false as the
    // second argument it is used further down for everything but this program.
    EXPECT_FALSE (capturer.startProcessLoopback (0, true, {}, received.callback()));
    EXPECT_EQ (capturer.getStatusText(), "Error");
    EXPECT_EQ (capturer.getDetailText(), "Invalid application process ID.");
    EXPECT_FALSE (capturer.isRunning());

    // Stopping clears an error as well, even though no capture was running.
    capturer.stop();
    EXPECT_EQ (capturer.getStatusText(), "Idle");
    EXPECT_EQ (capturer.getDetailText(), "");
}

TEST (LoopbackCapturer, AnExitedApplicationIsNotRunningAndNoServerIsAsked)
{
    // No server exists at this address: reaching it would say "Loopback unavailable" instead.
    testsupport::TempFolder folder;
    ::setenv ("PULSE_SERVER", ("unix:" + folder.getChildFile ("none").getFullPathName()).toRawUTF8(), 1);

    Received received;
    Audio::LoopbackCapturer capturer;
    const int pid = testsupport::exitedProcessId();
    // The start itself succeeds, as the process is looked up later; the failure arrives as a
    // status.
    ASSERT_TRUE (capturer.startProcessLoopback (pid, true, {}, received.callback()));
    EXPECT_TRUE (waitForStatus (capturer, "App not running")) << capturer.getStatusText();
    EXPECT_EQ (capturer.getDetailText(),
               juce::String::fromUTF8 ("Selected application is no longer running \xe2\x80\x94 click Scan to refresh."));
    // After an error the capture ends by itself, without a call to stop.
    EXPECT_TRUE (testsupport::runUntil ([&] { return ! capturer.isRunning(); }, 30000));

    // Starts again on the same capturer. This one does need the server, which proves that the
    // address leads nowhere and that the first message came without asking it.
    ASSERT_TRUE (capturer.startSystemLoopback (received.callback()));
    EXPECT_TRUE (waitForStatus (capturer, "Loopback unavailable")) << capturer.getStatusText();
    EXPECT_EQ (capturer.getDetailText(), "Failed to connect to the PulseAudio server.");
    ::unsetenv ("PULSE_SERVER");
}

TEST (LoopbackCapturer, SystemCaptureHearsWhatPlaysAtTheSinksRate)
{
    // Two rates show that the capture takes over the server's rate and does not deliver a fixed
    // one.
    for (const int rate : { 48000, 44100 })
    {
        testsupport::SoundServer server (rate);
        REQUIRE_SERVER (server);
        ASSERT_NE (server.playTone (1000.0, 60.0), 0);

        Received received;
        Audio::LoopbackCapturer capturer;
        ASSERT_TRUE (capturer.startSystemLoopback (received.callback()));
        EXPECT_TRUE (capturer.isRunning());
        const auto expected = rate == 48000 ? juce::String ("System Audio (48 kHz)") : juce::String ("System Audio (44.1 kHz)");
        ASSERT_TRUE (waitForStatus (capturer, expected)) << capturer.getStatusText() << " / " << capturer.getDetailText();

        // More than two seconds must have come, so the second being measured does not include the
        // first moments of the capture.
        ASSERT_TRUE (testsupport::runUntil (
            [&] { return received.frames() > static_cast<size_t> (rate) * 2 && received.sineCorrelation (1000.0) > 0.9; },
            60000))
            << "correlation " << received.sineCorrelation (1000.0);
        EXPECT_EQ (received.sampleRate(), static_cast<double> (rate));

        capturer.stop();
        EXPECT_EQ (capturer.getStatusText(), "Idle");
        EXPECT_FALSE (capturer.isRunning());
    }
}

TEST (LoopbackCapturer, StartingTwiceLeavesOneThreadAndStopJoinsIt)
{
    testsupport::SoundServer server;
    REQUIRE_SERVER (server);
    // Two receivers, to tell which of the two starts a delivery belongs to.
    Received first, second;
    Audio::LoopbackCapturer capturer;
    ASSERT_TRUE (capturer.startSystemLoopback (first.callback()));
    ASSERT_TRUE (capturer.startSystemLoopback (second.callback()));
    ASSERT_TRUE (waitForStatus (capturer, "System Audio (48 kHz)"));
    EXPECT_EQ (captureThreadCount(), 1);
    ASSERT_TRUE (testsupport::runUntil ([&] { return second.frames() > 0; }, 30000));
    // Read only after the second capture has delivered, so any later call from the first would
    // change the count.
    const auto callsBefore = first.callCount();

    capturer.stop();
    // Checked without waiting, because stop returns only after the thread has ended.
    EXPECT_EQ (captureThreadCount(), 0);
    EXPECT_EQ (capturer.getStatusText(), "Idle");
    EXPECT_EQ (capturer.getDetailText(), "");
    EXPECT_EQ (first.callCount(), callsBefore) << "the replaced capture delivers nothing more";
}

TEST (LoopbackCapturer, OneApplicationAndEverythingButThisOne)
{
    testsupport::SoundServer server;
    REQUIRE_SERVER (server);
    // The player's process ID, or 0 if it could not be started.
    const int player = server.playTone (440.0, 60.0);
    ASSERT_NE (player, 0);

    std::vector<Audio::LoopbackCaptureTarget> targets;
    // The player needs a moment to open its stream, so the listing is repeated until something
    // shows up.
    ASSERT_TRUE (testsupport::runUntil (
        [&] {
            targets = Audio::LoopbackCapturer::listCaptureTargets();
            return ! targets.empty();
        },
        30000));
    const auto found = std::find_if (targets.begin(), targets.end(), [player] (const auto& t) { return t.processId == player; });
    // Must stop the test here, as the lines below read through the iterator.
    ASSERT_NE (found, targets.end());
    EXPECT_TRUE (found->active);
    // paplay is a link to pacat: the listing names the executable that really runs.
    EXPECT_EQ (found->executableName, Audio::CaptureTargets::imageFileName (player));
    EXPECT_TRUE (found->displayName.startsWith (Audio::CaptureTargets::friendlyAppName (found->executableName)))
        << found->displayName;
    for (const auto& target : targets)
        EXPECT_NE (target.processId, static_cast<int> (::getpid()));

    Received app, rest;
    Audio::LoopbackCapturer capturer;
    ASSERT_TRUE (capturer.startProcessLoopback (found->processId, true, {}, app.callback()));
    // No name was passed for the application, so the status shows its process ID.
    const auto expected = "App PID " + juce::String (player) + " (48 kHz)";
    ASSERT_TRUE (waitForStatus (capturer, expected)) << capturer.getStatusText() << " / " << capturer.getDetailText();
    ASSERT_TRUE (testsupport::runUntil (
        [&] { return app.frames() > 96000 && app.sineCorrelation (440.0) > 0.9; }, 60000))
        << "correlation " << app.sineCorrelation (440.0);

    // Everything but this process and its children: the player is one of those.
    ASSERT_TRUE (capturer.startProcessLoopback (0, false, {}, rest.callback()));
    EXPECT_TRUE (waitForStatus (capturer, "System Audio (Excl. Orvane) (48 kHz)")) << capturer.getStatusText();
    // Waits for two seconds of frames, since silence cannot be told from a capture that has
    // delivered nothing.
    ASSERT_TRUE (testsupport::runUntil ([&] { return rest.frames() > 96000; }, 60000));
    EXPECT_LT (rest.sineAmplitude (440.0), 0.01);
}

// Everything but this application records every other one's stream, one that starts playing
// later too, and nothing of what this process plays, while the whole mix carries both.
TEST (LoopbackCapturer, EverythingButThisOneRecordsEveryOtherApplicationOnly)
{
    testsupport::SoundServer server;
    REQUIRE_SERVER (server);
    // The tone comes from this very process, so a capture that leaves this process out must not
    // contain it.
    testsupport::OwnProcessTone own (server, 1000.0);
    ASSERT_TRUE (testsupport::runUntil ([&] { return own.isPlaying(); }, 30000));

    Received others, all;
    // The other tone starts only after a while. With the usual four seconds the buffer could fill
    // up with silence first, and the tone would never reach the measured second.
    others.limit = 48000 * 60;
    Audio::LoopbackCapturer capturer;
    ASSERT_TRUE (capturer.startProcessLoopback (0, false, {}, others.callback()));
    ASSERT_TRUE (waitForStatus (capturer, "System Audio (Excl. Orvane) (48 kHz)")) << capturer.getStatusText() << " / "
                                                                                  << capturer.getDetailText();
    // Nothing else plays yet: the take runs on in silence.
    ASSERT_TRUE (testsupport::runUntil ([&] { return others.frames() > 48000; }, 60000));
    EXPECT_LT (others.sineAmplitude (1000.0), 0.01);

    // Played from outside this process's tree, unlike playTone, whose player is a child and would
    // be left out as well.
    ASSERT_NE (server.playToneApart (440.0, 60.0), 0);
    // A whole second of the other tone, and nothing else.
    ASSERT_TRUE (testsupport::runUntil ([&] { return others.sineCorrelation (440.0) > 0.99; }, 60000))
        << "440 Hz at " << others.sineAmplitude (440.0) << ", correlation " << others.sineCorrelation (440.0);
    // The correlation says nothing about loudness, so the level is checked too.
    EXPECT_GT (others.sineAmplitude (440.0), 0.45);
    EXPECT_LT (others.sineAmplitude (1000.0), 0.01) << "none of this process's tone";
    capturer.stop();

    ASSERT_TRUE (capturer.startSystemLoopback (all.callback()));
    ASSERT_TRUE (testsupport::runUntil ([&] { return all.frames() > 96000; }, 60000));
    // Both frequencies have whole cycles in one second, so neither adds to the other's figure and
    // each tone can be measured within the mix.
    EXPECT_GT (all.sineAmplitude (440.0), 0.4);
    EXPECT_GT (all.sineAmplitude (1000.0), 0.4);
}

TEST (LoopbackCapturer, ALostServerEndsTheCaptureAsDisconnected)
{
    testsupport::SoundServer server;
    REQUIRE_SERVER (server);
    Received received;
    Audio::LoopbackCapturer capturer;
    ASSERT_TRUE (capturer.startSystemLoopback (received.callback()));
    // The capture must be connected before the server is killed; otherwise the status would report
    // a failed connection, not a lost one.
    ASSERT_TRUE (waitForStatus (capturer, "System Audio (48 kHz)"));

    server.kill();
    EXPECT_TRUE (waitForStatus (capturer, "Device disconnected")) << capturer.getStatusText();
    EXPECT_EQ (capturer.getDetailText(), "PulseAudio stream ended or server disconnected.");
    EXPECT_TRUE (testsupport::runUntil ([&] { return ! capturer.isRunning(); }, 30000));
}

TEST (LoopbackCapturer, AnApplicationWithNoPlaybackCannotBeAttached)
{
    testsupport::SoundServer server;
    REQUIRE_SERVER (server);
    Received received;
    Audio::LoopbackCapturer capturer;
    // The test process runs but plays nothing.
    ASSERT_TRUE (capturer.startProcessLoopback (static_cast<int> (::getppid()), true, "Shell", received.callback()));
    // The ID belongs to the parent of this process. It exists, so the capture gets past the check
    // for an exited application and fails only when it looks for a stream.
    EXPECT_TRUE (waitForStatus (capturer, "App loopback failed")) << capturer.getStatusText();
    EXPECT_EQ (capturer.getDetailText(), "Could not attach to selected application (no playback stream found for it).");
}

TEST (LoopbackCapturer, RateFigures)
{
    // Shown in kHz to one decimal, and without it when it is zero: 96000.6 is 96.0006 and becomes
    // "96", while 88200 keeps its "88.2".
    EXPECT_EQ (Audio::LoopbackCapturer::formatStatusWithRate ("System Audio", 48000.0), "System Audio (48 kHz)");
    EXPECT_EQ (Audio::LoopbackCapturer::formatStatusWithRate ("System Audio", 44100.0), "System Audio (44.1 kHz)");
    EXPECT_EQ (Audio::LoopbackCapturer::formatStatusWithRate ("X", 96000.6), "X (96 kHz)");
    EXPECT_EQ (Audio::LoopbackCapturer::formatStatusWithRate ("X", 88200.0), "X (88.2 kHz)");
}
