/*
 * Drives the capture bar by clicks and calls, first against a test sound server that plays a tone,
 * then with PULSE_SERVER pointing at a socket nobody listens on. A start that returns true says
 * nothing yet about the outcome, so the tests wait with runUntil for the take or for the end of
 * the capture before they read the status text.
 */
#include "ui/pads/LiveCaptureBar.h"

#include "support/SoundServer.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

TEST (LiveCaptureBar, RecordsThePlayingApplicationIntoATakeAndAFile)
{
    testsupport::SoundServer server;
    ASSERT_TRUE (server.isReady()) << server.failure();
    const int player = server.playTone (660.0, 60.0);
    // Zero must be ruled out here, because selectSource takes 0 as everything but this application
    // and the test would record the wrong source.
    ASSERT_NE (player, 0);
    testsupport::TempFolder output;

    LiveCaptureBar bar;
    bar.setSize (720, 28);
    bar.getSession().setOutputFolder (output.getFolder());
    bar.setGrabLengthSeconds (2.0);
    testsupport::UserInput::showOnDesktop (bar);
    // The player may not be heard yet: a user presses Scan again until it shows.
    ASSERT_TRUE (testsupport::runUntil (
        [&]
        {
            testsupport::UserInput::click (bar.getScanButton());
            return ! bar.getTargets().empty();
        },
        30000));
    EXPECT_EQ (bar.getSourceChoice().getItemText (0), "All System Audio (excl. Orvane)");
    bar.selectSource (player);
    ASSERT_EQ (bar.getSelectedProcessId(), player);

    MpcSampleCaptureSession::Take take;
    bar.onTakeReady = [&take] (const MpcSampleCaptureSession::Take& t) { take = t; };
    testsupport::UserInput::click (bar.getRecordButton());
    EXPECT_TRUE (testsupport::runUntil ([&] { return bar.isRecording(); }));
    EXPECT_EQ (bar.getRecordButton().getButtonText(), "Stop");
    testsupport::writeSnapshot (bar, "live_capture_bar_recording");

    ASSERT_TRUE (testsupport::runUntil ([&] { return take.audio != nullptr; }, 60000)) << bar.getStatusText();
    EXPECT_EQ (bar.getRecordButton().getButtonText(), "Rec");
    EXPECT_EQ (take.sampleRate, 48000.0);
    // 2.0 s at 48000 samples per second is 96000 samples.
    EXPECT_EQ (take.audio->getNumSamples(), 96000) << "the grab ends at its length";
    // Looks at the second half of channel 0, samples 48000 to 95999, so silence before the tone
    // reaches the capture does not matter.
    EXPECT_GT (take.audio->getMagnitude (0, 48000, 48000), 0.2f) << "the tone arrived";
    ASSERT_TRUE (take.file.existsAsFile());
    EXPECT_TRUE (take.file.isAChildOf (output.getFolder()));
    EXPECT_TRUE (bar.getStatusText().startsWith ("Recorded 2.0 s from ")) << bar.getStatusText();
}

TEST (LiveCaptureBar, ACaptureThatCannotRunSaysWhy)
{
    // The folder is new and empty, so the socket path below it cannot lead to a running server.
    testsupport::TempFolder folder;
    ::setenv ("PULSE_SERVER", ("unix:" + folder.getChildFile ("none").getFullPathName()).toRawUTF8(), 1);
    LiveCaptureBar bar;
    bar.setSize (720, 28);

    // Everything but this application, with no sound server to ask.
    bar.selectSource (0);
    ASSERT_TRUE (bar.startRecording());
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! bar.isRecording(); }, 30000));
    EXPECT_EQ (bar.getStatusText(), "Loopback unavailable: Failed to connect to the PulseAudio server.");

    // An application that has gone since the last scan.
    MpcSampleCaptureSession session;
    // PULSE_SERVER still names the missing socket, yet the status expected is about the process
    // and not about the connection.
    ASSERT_TRUE (session.start (testsupport::exitedProcessId(), "Gone", 5.0));
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! session.isCapturing(); }, 30000));
    EXPECT_EQ (session.getStatusText(), "App not running");
    EXPECT_EQ (session.stop().audio, nullptr);
    ::unsetenv ("PULSE_SERVER");
}
