/*
 * Tests recording through the real main window: count-in, audio takes, MIDI recording, transport
 * settings, and the refusal when there is no sound device. The fixture shows a MainComponent on
 * the desktop over an engine without hardware, and its tests act through clicks, key presses or
 * direct calls, then read the status text, engine state and project tree. Audio time passes only
 * when feedBlock renders a block, while window timers and posted messages run inside the wait
 * helpers, so a test that needs both must feed blocks within its wait. Two tests stand outside the
 * fixture: one drives RecordingCommands with a stub host, the other builds an engine whose device
 * type offers no devices.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "engine/SyntheticAudioDevice.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "main/MainComponentTestSupport.h"
#include "main/recording/RecordingCommands.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/PostedMessages.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;
using testsupport::UserInput;

// Samples per device block. The engine is prepared with this size and feedBlock renders exactly
// this many, so sample counts in the tests move in steps of 512.
constexpr int block = 512;

/** The real window on the display, its engine driven block by block through the device callback
    with a known input, as a sound card would. */
class MainComponentRecordingTest : public ::testing::Test
{
protected:
    // The engine is prepared before the window is built on it. The undo history is cleared after
    // newProject so that a test's undo meets only its own steps, and the posted messages are
    // handled last so that a test starts with a settled window.
    void SetUp() override
    {
        enginetest::prepareHeadless (engine, 48000.0, block);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        project().newProject();
        project().getUndoManager().clearUndoHistory();
        UserInput::showOnDesktop (*window);
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    // Recording is stopped while the window still exists, then the window goes before the engine
    // and the app state it was built on.
    void TearDown() override
    {
        engine.getPlayback().stopRecording (false);
        window.reset();
    }

    Project::ProjectState& project() { return appState.getProjectState(); }

    // Walks the tracks until the first invalid one and returns the first with this name, or -1.
    // Add the track before calling it in a wait such as getNumTracks() > indexOf (name): with -1
    // that condition holds at once and waits for nothing.
    int indexOf (const juce::String& name)
    {
        for (int i = 0; project().getTracks().getTrack (i).isValid(); ++i)
            if (project().getTracks().getTrack (i)[IDs::name].toString() == name)
                return i;
        return -1;
    }

    TransportComponent& transport() { return *window->getTransportBar(); }
    UI::TrackListComponent& trackList() { return window->getWorkspace()->getArrangementView()->getTrackList(); }

    bool statusIs (const juce::String& text) { return window->getStatusText() == text; }

    /** One device block whose input channel 0 carries the running sample counter as a ramp. */
    void feedBlock()
    {
        std::vector<float> input ((size_t) block), left ((size_t) block), right ((size_t) block);
        for (int i = 0; i < block; ++i)
            input[(size_t) i] = inputValue (fed + i);

        // Both input channels point at the same buffer, so a take holds the same ramp whichever of
        // the two its track records.
        const float* inputs[] = { input.data(), input.data() };
        float* outputs[] = { left.data(), right.data() };
        engine.getLiveRender().renderDeviceBlock (inputs, 2, outputs, 2, block);
        // Advanced only after the render, so between calls it is the index of the next sample to
        // be fed. The take comparison relies on that.
        fed += block;
    }

    // A ramp that repeats every 1000 samples: n = 0 gives -0.5, n = 500 gives 0 and n = 999 gives
    // 0.499. Neighbouring samples differ by 0.001, so a shift of one sample shows. A lost block
    // shows too, because 512 is not a multiple of the period.
    static float inputValue (juce::int64 n) { return (float) ((n % 1000) - 500) / 1000.0f; }

    // Adds up the clips of all the mixer's tracks. A track without a clip list counts as none.
    int countClips()
    {
        int clips = 0;
        for (const auto& track : project().getMixerNode())
            if (auto list = track.getChildWithName (IDs::AUDIO_CLIPS); list.isValid())
                clips += list.getNumChildren();
        return clips;
    }

    // Declaration order matters: the folder comes first because the settings file lives in it, and
    // members are destroyed in reverse, so the folder outlasts the app state, engine and window.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    juce::int64 fed = 0;
};

TEST_F (MainComponentRecordingTest, CountInThenTwoArmedTracksRecordTheInputAsOneUndoableStep)
{
    project().getTracks().addAudioTrack ("Vox", false);
    project().getTracks().addAudioTrack ("Gtr", false);
    // Arms by index every track the project has, not just the two added above. The later status
    // and clip count of 2 show that exactly two of them recorded.
    for (int i = 0; project().getTracks().getTrack (i).isValid(); ++i)
        project().getAudioClips().setAudioTrackParameter (i, IDs::armed, true);
    // Adding and arming tracks must not stay in the history, or the single undo at the end could
    // not be pinned to the take.
    project().getUndoManager().clearUndoHistory();
    engine.getPlayback().setBpm (120.0);

    // The count-in pill cycles Off, 1 bar, 2 bars.
    UserInput::click (transport().countInButton);
    UserInput::click (transport().countInButton);
    EXPECT_EQ (engine.getTransport().getCountInBars(), 2);
    EXPECT_EQ (window->getStatusText(), "Count-In: 2 Bars");

    UserInput::press (*window, juce::KeyPress ('r'));
    EXPECT_EQ (window->getStatusText(), "Count-In (2 bars)...");
    auto& tracks = engine.getAudioTrackEngine();
    EXPECT_TRUE (tracks.countInActive.load());
    // Two bars of four beats each.
    EXPECT_DOUBLE_EQ (tracks.countInLengthBeats.load(), 8.0);
    EXPECT_FALSE (engine.getPlayback().isRecordingAudio()) << "nothing records during the count-in";

    // Eight beats at 120 BPM are four seconds of audio; the window's timer starts the takes.
    ASSERT_TRUE (testsupport::runUntil ([&] { feedBlock(); return ! tracks.countInActive.load(); }, 60000));
    // Four seconds at 48000 Hz are 192000 samples, exactly 375 blocks of 512. The upper bound
    // allows one block more for the engine to notice the end.
    EXPECT_GE (fed, 4 * 48000);
    EXPECT_LE (fed, 4 * 48000 + block);
    // No block is fed during this wait, so the sample counter stands still while the window's
    // timer starts the takes.
    ASSERT_TRUE (testsupport::runUntil ([&] { return engine.getPlayback().isRecordingAudio(); }));
    EXPECT_EQ (window->getStatusText(), "Recording Audio Track(s)...");

    // The next sample fed is the first one recorded, which makes this the offset of sample 0 of
    // each take.
    const auto firstRecorded = fed;
    // 40 blocks are 20480 samples. Only the first 20 blocks are compared below, so the exact end
    // of a take does not matter.
    for (int i = 0; i < 40; ++i)
        feedBlock();

    UserInput::click (transport().recordButton);
    // The clips are reported some time after the click, so the status is polled before anything is
    // counted.
    ASSERT_TRUE (testsupport::runUntil ([this] { return statusIs ("Recorded 2 audio clips"); }, 20000))
        << window->getStatusText();
    EXPECT_FALSE (engine.getPlayback().isRecordingAudio());
    EXPECT_EQ (countClips(), 2);
    testsupport::writeSnapshot (*window, "MainComponentRecording_takes_1100x700");
    window->setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "MainComponentRecording_takes_1920x1080");

    // Each take holds the input, sample for sample, from where recording began.
    for (const auto& track : project().getMixerNode())
    {
        const auto clips = track.getChildWithName (IDs::AUDIO_CLIPS);
        // Tracks without a take are passed over. The clip count checked above keeps this loop from
        // passing without having compared a file.
        if (! clips.isValid() || clips.getNumChildren() == 0)
            continue;

        const juce::File file (clips.getChild (0)[IDs::path].toString());
        SCOPED_TRACE (file.getFullPathName());
        const auto audio = testsupport::readAudioFile (file);
        ASSERT_GE (audio.getNumSamples(), 20 * block);

        int mismatches = 0;
        // The tolerance is a tenth of the ramp's step, so rounding passes but a sample out of
        // place does not. Mismatches are counted to give one failure per file rather than
        // thousands.
        for (int i = 0; i < 20 * block; ++i)
            if (std::abs (audio.getSample (0, i) - inputValue (firstRecorded + i)) > 1.0e-4f)
                ++mismatches;
        EXPECT_EQ (mismatches, 0);
    }

    EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Record Audio Take");
    project().getUndoManager().undo();
    EXPECT_EQ (countClips(), 0) << "one undo takes both clips back";
}

TEST_F (MainComponentRecordingTest, StopDuringTheCountInCancelsItAndRecordsNothing)
{
    project().getTracks().addAudioTrack ("Vox", false);
    ASSERT_TRUE (project().getAudioClips().setAudioTrackParameter (indexOf ("Vox"), IDs::armed, true));
    engine.getTransport().setCountInBars (1);

    UserInput::click (transport().recordButton);
    EXPECT_EQ (window->getStatusText(), "Count-In (1 bar)...");
    EXPECT_TRUE (window->getRecording().isCountInRunning());

    UserInput::click (transport().stopButton);
    EXPECT_EQ (window->getStatusText(), "Count-In cancelled");
    EXPECT_FALSE (window->getRecording().isCountInRunning());

    // 200 blocks are 102400 samples, about 2.1 seconds, which is longer than one bar of four beats
    // at 120 BPM (96000 samples).
    for (int i = 0; i < 200; ++i)
        feedBlock();
    // The window's own tick, which starts the takes once a count-in ends, has run since (twice).
    for (int tick = 0; tick < 2; ++tick)
        ASSERT_TRUE (testsupport::runTimersDueWithin (40));
    EXPECT_FALSE (engine.getPlayback().isRecordingAudio()) << "a cancelled count-in never starts the takes";
}

TEST_F (MainComponentRecordingTest, RecordWithoutArmedTracksGoesByTheSelectedTrack)
{
    // A selected audio track is armed and recorded.
    project().getTracks().addAudioTrack ("Vox", false);
    // The list follows the project with a delay, so the new track's row must exist before it can
    // be selected.
    ASSERT_TRUE (testsupport::runUntil ([&] { return trackList().getNumTracks() > indexOf ("Vox"); }));
    window->getWorkspace()->getArrangementView()->getTrackList().selectTrack (indexOf ("Vox"));
    UserInput::press (*window, juce::KeyPress ('r'));
    // The key press itself armed the track, as nothing in the test did so before.
    EXPECT_TRUE ((bool) project().getTracks().getTrack (indexOf ("Vox"))[IDs::armed]);
    EXPECT_TRUE (engine.getPlayback().isRecordingAudio());
    EXPECT_EQ (window->getStatusText(), "Recording Audio Track(s)...");
    for (int i = 0; i < 10; ++i)
        feedBlock();
    UserInput::press (*window, juce::KeyPress ('r'));
    ASSERT_TRUE (testsupport::runUntil ([this] { return statusIs ("Recorded 1 audio clip"); }, 20000))
        << window->getStatusText();
    EXPECT_EQ (countClips(), 1);
}

TEST_F (MainComponentRecordingTest, MidiRecordingStopsTheTransportItStartedAndPunchesOutOfOneThatPlayed)
{
    project().getTracks().addMidiTrack ("Keys", {}, false);
    ASSERT_TRUE (testsupport::runUntil ([&] { return trackList().getNumTracks() > indexOf ("Keys"); }));
    window->getWorkspace()->getArrangementView()->getTrackList().selectTrack (indexOf ("Keys"));
    // Reads the engine's transport state, which the waits below poll while feeding blocks so that
    // the engine can act on a request.
    auto playing = [this] { return hxv::isRunning (engine.getTransport().getState()); };

    struct Case
    {
        bool playingBefore;
        juce::String stopText;
        bool playingAfter;
    };
    // A recording that started the transport also stops it. One that joined a running transport
    // ends alone and leaves it playing.
    const Case cases[] = { { false, "MIDI/Pad Recording stopped", false },
                           { true, "MIDI/Pad Recording punched out", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stopText);
        if (c.playingBefore)
        {
            engine.getPlayback().play();
            ASSERT_TRUE (testsupport::runUntil ([&] { feedBlock(); return playing(); }));
        }

        UserInput::press (*window, juce::KeyPress ('r'));
        EXPECT_EQ (window->getStatusText(), "Recording MIDI / Pads...");
        EXPECT_TRUE (engine.getTransport().isMidiRecordMode());
        ASSERT_TRUE (testsupport::runUntil ([&] { feedBlock(); return playing(); })) << "recording plays";

        UserInput::press (*window, juce::KeyPress ('r'));
        EXPECT_EQ (window->getStatusText(), c.stopText);
        EXPECT_FALSE (engine.getTransport().isMidiRecordMode());
        // Gives the engine one block in which to act on the key press before its state is read.
        feedBlock();
        EXPECT_EQ (playing(), c.playingAfter);
        // The punch-out case leaves the transport running, so each case ends by stopping it.
        engine.getPlayback().stop();
    }
}

TEST_F (MainComponentRecordingTest, TransportSettingsReportInTheStatus)
{
    // 300 is above the limit: the tempo is held to 240, and both the status and the app state show
    // the limited value.
    window->getRecording().setTempoFromTransport (300);
    EXPECT_EQ (window->getStatusText(), "Tempo: 240 BPM");
    EXPECT_EQ (appState.getBpm(), 240);

    // The synchronous notification runs the slider's listeners before setValue returns, so the
    // status can be read on the next line without a wait.
    transport().tempoSlider.setValue (90.0, juce::sendNotificationSync);
    EXPECT_EQ (window->getStatusText(), "Tempo: 90 BPM");

    UserInput::click (transport().metronomeButton);
    EXPECT_EQ (window->getStatusText(), "Metronome Click ON");
    UserInput::click (transport().metronomeButton);
    EXPECT_EQ (window->getStatusText(), "Metronome Click OFF");

    struct Case { int bars; const char* text; };
    // Covers the three wordings: Off for zero, the singular for one bar and the plural above it.
    for (const auto& c : { Case { 0, "Count-In: Off" }, Case { 1, "Count-In: 1 Bar" }, Case { 4, "Count-In: 4 Bars" } })
    {
        transport().setCountInBars (c.bars);
        EXPECT_EQ (window->getStatusText(), c.text);
    }
}

/** The window as the record command sees it, with no workspace and no track selected. */
struct BareHost : RecordingCommands::Host
{
    // Keeps only the latest text and ignores the second argument.
    void showRecordingStatus (const juce::String& text, juce::uint32) override { status = text; }
    int selectedTrackForRecording() override { return -1; }
    bool hasRecordingWorkspace() override { return false; }
    // Assigns false to the caller's overdub flag and returns that same false, so pads count as not
    // armed.
    bool isPadRecordArmed (bool& overdub) override { return overdub = false; }
    void setWorkspaceRecordSwitch (bool, bool) override {}
    void pushPendingTrackChanges() override {}
    void followRecordingForSandbox() override {}
    void refreshRecordButton() override {}
    void endSoloTakeAudition() override {}
    void repaintArrangement() override {}
    juce::File takeFolder() override { return {}; }
    void applyTransportTempo (int) override {}

    juce::String status;
};

TEST (RecordingCommands, WithNothingSelectedTheUserIsToldWhatToArm)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    Project::ProjectState project;
    BareHost host;
    bool pending = false;
    RecordingCommands commands (host, project, engine, pending);

    // With no track armed or selected the command only reports what to do, and neither kind of
    // recording starts.
    commands.toggleRecording();
    EXPECT_EQ (host.status, "Arm an Audio or MIDI/Sample Track [R] to record");
    EXPECT_FALSE (engine.getPlayback().isRecordingAudio());
    EXPECT_FALSE (engine.getTransport().isMidiRecordMode());

    // Without a workspace the engine's own MIDI recording switch is what a second press reads.
    engine.getPlayback().setMidiRecordMode (true);
    // The same call as before now starts MIDI recording, because the engine's switch was turned on
    // first, and it leaves the switch on.
    commands.toggleRecording();
    EXPECT_EQ (host.status, "Recording MIDI / Pads...");
    EXPECT_TRUE (engine.getTransport().isMidiRecordMode());
    engine.getPlayback().stop();
}
} // namespace

// On a machine without sound hardware Rec arms nothing and says which settings to open, and Test
// Tone says there is no output device instead of lighting up in silence.
TEST (MainComponentRecordingWithoutADevice, RecAndTestToneSayThereIsNoDevice)
{
    testsupport::TempFolder temp;
    // Declared before the engine because the device type registered below is built with it, so it
    // must outlive the engine.
    testsupport::SyntheticDeviceProbe probe;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine ([&probe] (juce::AudioDeviceManager& manager)
                             { manager.addAudioDeviceType (std::make_unique<testsupport::SyntheticAudioDeviceType> (
                                   testsupport::SyntheticAudioDeviceType::Devices::none, probe)); });
    // A non-empty result is the error text. The window is then built on an engine that failed to
    // open a device.
    EXPECT_NE (engine.initialise(), juce::String());
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    auto& bar = *window.getTransportBar();
    const int viewBefore = window.getWorkspace()->getViewMode();

    // Pressed twice to show that a refused press leaves nothing switched on: the second must be
    // refused like the first, not taken as a stop.
    for (int press = 0; press < 2; ++press)
    {
        SCOPED_TRACE (press);
        UserInput::click (bar.recordButton);
        ASSERT_TRUE (testsupport::runUntil ([&] { return bar.getStatusText() == "No device can record - open Audio Settings"; }))
            << bar.getStatusText();
        EXPECT_FALSE (engine.getTransport().isMidiRecordMode());
        EXPECT_FALSE (engine.getPlayback().isRecordingAudio());
        EXPECT_FALSE (engine.getAudioTrackEngine().hasArmedTracks());
        EXPECT_FALSE (bar.recordButton.getToggleState());
        EXPECT_EQ (window.getWorkspace()->getViewMode(), viewBefore);
    }

    testsupport::writeSnapshot (window, "rec_without_a_device_1100x700");

    UserInput::click (bar.testToneButton);
    ASSERT_TRUE (testsupport::runUntil ([&] { return bar.getStatusText() == "No output device - open Audio Settings"; }))
        << bar.getStatusText();
    EXPECT_FALSE (bar.testToneButton.getToggleState());
}
