/*
 * Drives a MixerComponent joined to a real project and a real engine, and checks that edits, track
 * changes and levels travel correctly between them. A control writes to the project, the road
 * member carries the change on to the engine, and changes made in the project come back to the
 * strips through its tree. Strip rebuilds after tree changes are posted, so a test flushes them
 * before it looks at the new strips. Levels run the other way: a test feeds samples to an engine
 * slot and a meter step brings the reading to the strip. Clicks and painting need the component on
 * the desktop and messages running.
 */
#include "ui/mixer/MixerComponent.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/EngineRoad.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

// Writes a stereo, 24-bit, 440 Hz tone at 44.1 kHz with a peak of 0.3; 0.5 seconds makes 22050
// samples per channel. Returns false when no writer can be made or the samples cannot be written.
bool writeSineWav (const juce::File& file, double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * 44100.0));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 44100.0));

    // An output stream on an existing file appends to it, so an old file has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 24, {}, 0));

    if (writer == nullptr)
        return false;

    // A writer that was created owns the stream and deletes it, so the pointer must let go here or
    // the stream would be deleted twice. On the failed path above, the pointer still owns the
    // stream and frees it.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Gives each test a fresh project, engine and mixer, already connected, with the project's four
// starting tracks matched by engine slots.
class MixerComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.prepareToPlay (512, 44100.0);

        // Adds only the slots that are missing, so that strips 0 to 3 each have a slot with the
        // same index to drive.
        while (engine.getSlots().getTrackSlotCount() < 4)
            engine.getSlots().addTrackSlot ("Track " + juce::String (engine.getSlots().getTrackSlotCount() + 1));

        // The strips for the starting tracks must exist once SetUp returns: the first test reads
        // their names without flushing a rebuild.
        mixer.setProjectState (&project);
        mixer.setAudioEngine (&engine);
        mixer.setSize (1100, 420);
    }

    /** A hand's click on a control of the mixer, on the desktop at its real size. */
    void click (juce::Component& control)
    {
        // Only the first click puts the mixer on the desktop; later clicks in the same test use
        // the window that is already there. The effect of a click may arrive with later messages,
        // so tests wait for a change they expect.
        if (! mixer.isOnDesktop())
            testsupport::UserInput::showOnDesktop (mixer);

        testsupport::UserInput::click (control);
    }

    void TearDown() override
    {
        // Detaches the mixer while engine and project are both still alive, in the reverse of the
        // order used in SetUp.
        mixer.setAudioEngine (nullptr);
        mixer.setProjectState (nullptr);
    }

    // Swaps the whole track list for the given index and name pairs, then waits for the strips to
    // be rebuilt. Tracks are appended in the order given, which need not be the order of their
    // indices, and children of other types stay in the node.
    void replaceTracks (std::initializer_list<std::pair<int, const char*>> tracks)
    {
        auto node = project.getMixerNode();

        // Counts down so that removing a child does not shift the ones still to be visited.
        for (int i = node.getNumChildren(); --i >= 0;)
            if (node.getChild (i).hasType (IDs::TRACK))
                node.removeChild (i, nullptr);

        for (auto [index, name] : tracks)
        {
            juce::ValueTree track (IDs::TRACK);
            // The null undo manager keeps this preparation out of the undo history.
            track.setProperty (IDs::index, index, nullptr);
            track.setProperty (IDs::name, name, nullptr);
            node.appendChild (track, nullptr);
        }

        flushRebuild();
    }

    // A failed assertion here returns only from this function; the calling test records the
    // failure and carries on.
    void flushRebuild() { ASSERT_TRUE (testsupport::runUntil ([this] { return ! mixer.isRebuildPending(); }, 10000)); }

    // Members are destroyed from last to first: the mixer and the road go before the engine and
    // the project they are tied to, and the folder goes last, after the engine that may have
    // loaded files from it.
    testsupport::TempFolder temp;
    Project::ProjectState project;
    hxv::AudioEngine engine;
    testsupport::EngineRoad road { project, engine }; // the strips' edits reach the engine through it
    UI::MixerComponent mixer;
};
} // namespace

TEST_F (MixerComponentTest, StripsFollowTheTrackIndicesAndRebuildOnceAfterTreeChanges)
{
    EXPECT_EQ (mixer.getStripNames(), juce::StringArray ({ "Track 1", "Track 2", "Track 3", "Track 4" }));

    // The tracks are stored as 2, 0, 1, so the expected names prove that strips are ordered by
    // index and not by place in the tree.
    replaceTracks ({ { 2, "Two" }, { 0, "Zero" }, { 1, "One" } });
    EXPECT_EQ (mixer.getStripNames(), juce::StringArray ({ "Zero", "One", "Two" }));

    // Many changes before the posted rebuild runs cause one rebuild.
    replaceTracks ({});
    EXPECT_EQ (mixer.getStripCount(), 0);
    EXPECT_TRUE (mixer.getReturnStrip (0).isVisible());
    EXPECT_TRUE (mixer.getMasterStrip().isVisible());

    project.getTracks().addMidiTrack ("Bass", "default_sine", true);
    project.getTracks().addMidiTrack ("Keys", "default_sine", true);
    EXPECT_TRUE (mixer.isRebuildPending());
    // Still 0 after two added tracks: the change has only marked a rebuild as pending, and no
    // strip appears until messages run.
    EXPECT_EQ (mixer.getStripCount(), 0);
    flushRebuild();
    EXPECT_EQ (mixer.getStripNames(), juce::StringArray ({ "Bass", "Keys" }));
}

TEST_F (MixerComponentTest, SubtitlesAndAudioModeComeFromTheTracks)
{
    auto pads = project.getTracks().getTrack (0);
    pads.setProperty (IDs::instrumentId, "mpc_pads", nullptr);
    // With the instrument name removed, the subtitle has to come from the instrument id; track 1
    // below has a name, which is shown as it is.
    pads.removeProperty (IDs::midiInstrumentName, nullptr);
    project.getTracks().getTrack (1).setProperty (IDs::midiInstrumentName, "Grand Piano", nullptr);
    project.getTracks().addAudioTrack ("Vox", false);
    flushRebuild();

    ASSERT_EQ (mixer.getStripCount(), 5);
    EXPECT_EQ (mixer.getStrip (0)->getSubtitleLabel().getText(), "Sample Pads");
    EXPECT_EQ (mixer.getStrip (1)->getSubtitleLabel().getText(), "Grand Piano");
    EXPECT_TRUE (mixer.getStrip (4)->isAudioTrackMode());
    EXPECT_TRUE (mixer.getStrip (4)->getFxButton().isVisible());
    EXPECT_EQ (mixer.getStrip (4)->getSubtitleLabel().getText(), "");

    // The FX button selects the strip and asks for its chain.
    int asked = -1, selected = -1;
    mixer.onTrackFxRequested = [&asked] (int index) { asked = index; };
    mixer.onStripSelected = [&selected] (int index) { selected = index; };
    click (mixer.getStrip (4)->getFxButton());
    // The wait watches only the FX request, yet the selection is checked straight afterwards, so
    // the strip must be selected by the time its chain is asked for.
    EXPECT_TRUE (testsupport::runUntil ([&asked] { return asked >= 0; }));
    EXPECT_EQ (asked, 4);
    EXPECT_EQ (selected, 4);
    EXPECT_TRUE (mixer.getStrip (4)->isSelected());
    EXPECT_FALSE (mixer.getStrip (0)->isSelected());
}

TEST_F (MixerComponentTest, EditsGoToTheProjectAndThroughItToTheEngine)
{
    auto* strip = mixer.getStrip (1);
    auto* slot = engine.getSlots().getTrackSlot (1);
    ASSERT_NE (strip, nullptr);
    ASSERT_NE (slot, nullptr);
    const auto track = project.getTracks().getTrack (1);

    // A synchronous notification runs the whole path inside setValue, so project and engine can be
    // read on the next line. Position 0.875 means +6 dB, and 10^(6/20) is 1.9952623.
    strip->getFader().setValue (0.875, juce::sendNotificationSync);
    EXPECT_NEAR ((float) (double) track.getProperty (IDs::volume), 1.9952623f, 1.0e-4f);
    EXPECT_NEAR (slot->getVolume(), 1.9952623f, 1.0e-4f);
    EXPECT_EQ (strip->getVolumeLabel().getText(), "+6.0 dB");

    strip->getSendKnob (0).setValue (0.4, juce::sendNotificationSync);
    strip->getSendKnob (1).setValue (0.7, juce::sendNotificationSync);
    strip->getPanKnob().setValue (-0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (slot->getSendALevel(), 0.4f);
    EXPECT_FLOAT_EQ (slot->getSendBLevel(), 0.7f);
    EXPECT_FLOAT_EQ (slot->getPan(), -0.5f);
    EXPECT_NEAR ((double) track.getProperty (IDs::sendB), 0.7, 1.0e-6);

    // Width reaches only the project.
    const float panBefore = slot->getPan();
    strip->getWidthKnob().setValue (1.6, juce::sendNotificationSync);
    EXPECT_NEAR ((double) track.getProperty (IDs::stereoWidth), 1.6, 1.0e-6);
    EXPECT_EQ (slot->getPan(), panBefore);

    click (strip->getMuteButton());
    click (strip->getSoloButton());
    // Real clicks arrive through messages, so the test waits until both have reached the engine.
    ASSERT_TRUE (testsupport::runUntil ([slot] { return slot->isMuted() && slot->isSoloed(); }));
    EXPECT_TRUE ((bool) track.getProperty (IDs::mute));
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Toggle Solo");

    // Undo reaches the engine and the strip through the tree.
    project.getUndoManager().undo();
    // The two clicks made two undo steps: the first undo takes back the solo, this one the mute.
    project.getUndoManager().undo();
    EXPECT_FALSE (slot->isSoloed());
    EXPECT_FALSE (slot->isMuted());
    EXPECT_FALSE (strip->getMuteButton().getToggleState());

    // A volume written by another view reaches the engine and the strip.
    project.getMixer().setTrackVolume (1, 0.5f);
    EXPECT_FLOAT_EQ (slot->getVolume(), 0.5f);
    EXPECT_EQ (strip->getVolumeLabel().getText(), "-6.0 dB");

    // An audio track's strip drives the audio-track engine by its id.
    const auto vox = project.getTracks().addAudioTrack ("Vox", false);
    const int id = vox.getProperty (IDs::audioTrackId);
    // The engine's audio track is added by hand and must carry the id the project gave it, because
    // the strip's edits find it by that id. Under another id the state read below would not be the
    // one the strip changes.
    engine.getAudioTrackEngine().addTrack ("Vox", id);
    flushRebuild();
    auto* audioStrip = mixer.getStrip ((int) vox.getProperty (IDs::index));
    ASSERT_NE (audioStrip, nullptr);
    audioStrip->getFader().setValue (1.0, juce::sendNotificationSync);
    audioStrip->getSendKnob (1).setValue (0.25, juce::sendNotificationSync);
    hxv::AudioTrackState state;
    ASSERT_TRUE (engine.getAudioTrackEngine().getTrackState (id, state));
    // The top of the fader is +12 dB, and 10^(12/20) is 3.9810717.
    EXPECT_FLOAT_EQ (state.volume, 3.9810717f);
    EXPECT_FLOAT_EQ (state.sendB, 0.25f);
}

TEST_F (MixerComponentTest, ReturnAndMasterStripsWriteProjectAndEngine)
{
    mixer.getReturnStrip (0).getFader().setValue (1.0, juce::sendNotificationSync);
    EXPECT_NEAR (project.getMixer().getAuxReturnLevel (0), 3.9810717f, 1.0e-5f);
    EXPECT_NEAR (engine.getSends().getSendReturnGain (0), 3.9810717f, 1.0e-5f);

    click (mixer.getReturnStrip (1).getMuteButton());
    ASSERT_TRUE (testsupport::runUntil ([this] { return engine.getSends().isSendReturnMuted (1); }));
    EXPECT_TRUE (project.getMixer().isAuxReturnMuted (1));

    // The fader is not linear in gain: half its travel gives 0.0938864, about -20.5 dB.
    mixer.getMasterStrip().getFader().setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (project.getMixer().getMasterVolume(), 0.0938864f, 1.0e-5f);
    EXPECT_NEAR (engine.getLiveRender().getMasterGain(), 0.0938864f, 1.0e-5f);

    click (mixer.getMasterStrip().getMuteButton());
    ASSERT_TRUE (testsupport::runUntil ([this] { return engine.getLiveRender().isMasterMuted(); }));
    EXPECT_TRUE (project.getMixer().isMasterMuted());
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Toggle Master Mute");

    // A level changed in the project elsewhere comes back to the strip and the engine.
    project.getMixer().setAuxReturnLevel (0, 0.5f);
    EXPECT_FLOAT_EQ (engine.getSends().getSendReturnGain (0), 0.5f);
    EXPECT_EQ (mixer.getReturnStrip (0).getVolumeLabel().getText(), "-6.0 dB");
}

TEST_F (MixerComponentTest, TheModeButtonNeedsBothRenditions)
{
    const auto wav = temp.getChildFile ("master.wav");
    ASSERT_TRUE (writeSineWav (wav, 1.0));
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (wav));
    // A meter step comes after the load so that the mixer takes in the engine's new playback state
    // before its mode is checked.
    mixer.updateMeters (1.0f / 30.0f);

    EXPECT_TRUE (mixer.isMasterReferenceMode());
    EXPECT_FALSE (mixer.getModeButton().isEnabled());
    EXPECT_EQ (mixer.getModeButton().getButtonText(), "Master WAV (Ref)");
    EXPECT_TRUE (mixer.getStrip (0)->isReferenceDimmed());
    click (mixer.getModeButton()); // the hand's click has been read when this returns
    EXPECT_TRUE (mixer.isMasterReferenceMode());

    // With a MIDI sequence too the button switches the engine itself when nobody else does.
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
    const auto mid = temp.getChildFile ("song.mid");
    ASSERT_TRUE (testsupport::writeMidiFile (mid, { &notes }));
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (mid)); // which unloads the master file
    // The master has to be loaded after the MIDI file; in the opposite order the MIDI load would
    // leave only itself, and the button would lack its second rendition.
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (wav));
    engine.getPlayback().setMidiSequenceMode (false);
    mixer.updateMeters (1.0f / 30.0f);
    ASSERT_TRUE (mixer.getModeButton().isEnabled());
    ASSERT_TRUE (mixer.isMasterReferenceMode());

    click (mixer.getModeButton());
    ASSERT_TRUE (testsupport::runUntil ([this] { return ! mixer.isMasterReferenceMode(); }));
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode());
    EXPECT_EQ (mixer.getModeButton().getButtonText(), "Live Mix");
    EXPECT_EQ (mixer.getTitleLabel().getText(),
               "Live Mix active - real-time per-track faders, stereo meters, Aux Sends & Master");
    EXPECT_FALSE (mixer.getStrip (0)->isReferenceDimmed());

    // Starts as true so that only the callback can make it false. The click leaves the live mix,
    // so the handler is asked for false, and the engine stays in sequence mode because this
    // handler does nothing.
    bool requested = true;
    mixer.onLiveMixToggleRequested = [&requested] (bool liveMix) { requested = liveMix; };
    click (mixer.getModeButton());
    ASSERT_TRUE (testsupport::runUntil ([&requested] { return ! requested; }));
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode()); // the callback does the switching
}

TEST_F (MixerComponentTest, MetersShowOnlySoloedMidiTracksAndNothingUnderTheReference)
{
    juce::AudioBuffer<float> loud (2, 256);
    loud.clear();

    // Alternating between +0.5 and -0.5 gives a signal whose peak and RMS are both 0.5, so the
    // expected level is the same for either measure.
    for (int i = 0; i < 256; ++i)
        loud.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f), loud.setSample (1, i, i % 2 == 0 ? 0.5f : -0.5f);

    // The slots are measured once, without running any audio. The 0.5 expected on strip 1 after
    // 100 more steps relies on the slot keeping its last reading.
    for (int i = 0; i < 2; ++i)
        engine.getSlots().getTrackSlot (i)->measureLevels (loud, 256);

    mixer.updateMeters (1.0f / 30.0f);
    EXPECT_NEAR (mixer.getStrip (0)->getMeter().getDisplayedLevel (0), 0.5f, 1.0e-4f);

    engine.getSlots().getTrackSlot (1)->setSolo (true);

    // Three seconds of meter time let the silenced strip fall the whole 60 dB.
    for (int i = 0; i < 100; ++i)
        mixer.updateMeters (1.0f / 30.0f);

    // 100 steps of 1/30 s are 3.33 s, which at 20 dB per second is a fall of about 67 dB. That
    // takes 0.5 down to roughly 0.0002, which the meter shows as exactly 0.
    EXPECT_EQ (mixer.getStrip (0)->getMeter().getDisplayedLevel (0), 0.0f);
    EXPECT_NEAR (mixer.getStrip (1)->getMeter().getDisplayedLevel (0), 0.5f, 1.0e-4f);

    // Under the master reference no MIDI track is heard, so none shows a level.
    engine.getSlots().getTrackSlot (1)->setSolo (false);
    const auto wav = temp.getChildFile ("master.wav");
    ASSERT_TRUE (writeSineWav (wav, 0.5));
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (wav));

    for (int i = 0; i < 100; ++i)
        mixer.updateMeters (1.0f / 30.0f);

    EXPECT_TRUE (mixer.isMasterReferenceMode());
    // No track is soloed any more, so a solo elsewhere cannot be what silences this strip.
    EXPECT_EQ (mixer.getStrip (1)->getMeter().getDisplayedLevel (0), 0.0f);
    EXPECT_TRUE (mixer.getStrip (1)->isReferenceDimmed());
}

TEST_F (MixerComponentTest, TheStripHolderLeavesRoomForTheScrollBar)
{
    replaceTracks ({ { 0, "A" }, { 1, "B" }, { 2, "C" }, { 3, "D" }, { 4, "E" }, { 5, "F" } });

    struct Case
    {
        // The holder is 42 px lower than the mixer until it meets its floor: 430 gives 388 and 200
        // gives 158, while 160 would give 118 and is held at 130.
        int mixerHeight, holderHeight;
    };

    // 500 px of viewport beside returns and master (4 + 74 + 74 + 4 + 108).
    // Below 190 px a strip is compact (its four knobs in one row); below 130 the strips scroll.
    for (const auto& c : { Case { 430, 388 }, Case { 240, 198 }, Case { 200, 158 }, Case { 160, 130 } })
    {
        mixer.setSize (764, c.mixerHeight);
        SCOPED_TRACE (c.mixerHeight);
        EXPECT_EQ (mixer.getViewport().getWidth(), 500);
        // Six strips of 90 px need 540, which is more than the 500 px viewport, so the horizontal
        // bar takes its share of the height.
        EXPECT_EQ (mixer.getStripHolder().getWidth(), 540);
        EXPECT_EQ (mixer.getStripHolder().getHeight(), c.holderHeight);
        auto& strip = *mixer.getStrip (5);
        EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (450, 0, 90, c.holderHeight));

        // 388 and 198 are full layouts, 158 and 130 compact ones. Pan and the first send share a
        // row only when compact, so equal tops tell the two layouts apart.
        const bool compact = c.holderHeight < UI::ChannelStrip::compactBelowHeight;
        EXPECT_EQ (strip.getPanKnob().getY() == strip.getSendKnob (0).getY(), compact);
        EXPECT_TRUE (strip.getLocalBounds().contains (strip.getNameLabel().getBounds()));
        EXPECT_GE (strip.getFader().getY(), strip.getMuteButton().getBottom());
        EXPECT_LE (strip.getFader().getBottom(), strip.getVolumeLabel().getY());
        // Even in the lowest strip the fader keeps a usable height between the mute button and the
        // volume label.
        EXPECT_GE (strip.getFader().getHeight(), 24);
    }

    mixer.setSize (1100, 430);
    // At 1100 px the viewport is 836 wide and the strips still need 540, so no bar is shown and
    // the holder fills the full height.
    EXPECT_EQ (mixer.getStripHolder().getHeight(), mixer.getViewport().getHeight());
    EXPECT_EQ (mixer.getModeButton().getBounds(), juce::Rectangle<int> (1100 - 8 - 126, 3, 126, 20));
    EXPECT_EQ (mixer.getMasterStrip().getBounds(), juce::Rectangle<int> (992, 30, 108, 400));
}

namespace
{
/** A window's content that counts the frames the window paints. */
struct PaintCountingHost : juce::Component
{
    // JUCE calls this after the children have painted, even where opaque children cover the host's
    // own paint, so a repaint of one meter is counted too.
    void paintOverChildren (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
} // namespace

TEST_F (MixerComponentTest, NewLevelsArePaintedInTheStepThatReadThemNotAtTheWindowsNextRepaintTick)
{
    replaceTracks ({ { 0, "Bass" }, { 1, "Keys" }, { 2, "Pad" }, { 3, "Lead" } });
    PaintCountingHost host;
    host.setOpaque (true);
    host.setBounds (0, 0, 1100, 420);
    mixer.setBounds (host.getLocalBounds());
    host.addAndMakeVisible (mixer);
    host.addToDesktop (0);
    host.setVisible (true);
    // Waits for the first frame, so that the window's opening paint is not taken for one caused by
    // a step.
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.isShowing() && host.paints > 0; }, 30000));

    juce::AudioBuffer<float> signal (2, 256);
    int paintedInStep = 0;

    // A step finds the display still holding the last frame now and then, and the window paints
    // nothing then; most steps find it free.
    for (int step = 0; step < 40; ++step)
    {
        testsupport::pumpMessages (20);
        // The level climbs from 0.1 to 0.88 in steps of 0.02, so each step has something new to
        // show.
        const float level = 0.1f + 0.02f * (float) step;
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample (ch, i, i % 2 == 0 ? level : -level);
        for (int t = 0; t < 4; ++t)
            engine.getSlots().getTrackSlot (t)->measureLevels (signal, 256);

        // Read after the messages were pumped. No message loop runs between here and the second
        // reading, so a higher count means the paint happened inside updateMeters.
        const int before = host.paints;
        mixer.updateMeters (1.0f / 30.0f);
        paintedInStep += host.paints > before ? 1 : 0;
    }

    EXPECT_GE (paintedInStep, 1) << "every step's levels waited for the window's repaint tick";
    testsupport::writeSnapshot (host, "Mixer_MetersPaintedInTheirStep");
    host.removeFromDesktop();
}

TEST_F (MixerComponentTest, TheMeterTickRunsAFrameApartWhileLevelsMoveAndPollsSlowlyWhenAllAreStill)
{
    replaceTracks ({ { 0, "Bass" }, { 1, "Keys" }, { 2, "Pad" }, { 3, "Lead" } });
    juce::AudioBuffer<float> block (2, 256);
    // Feeds one slot only, so a single moving meter has to be enough to keep the whole mixer at
    // its fast pace.
    auto feed = [&] (float level)
    {
        block.clear();
        for (int i = 0; i < 256; ++i)
            block.setSample (0, i, i % 2 == 0 ? level : -level), block.setSample (1, i, i % 2 == 0 ? level : -level);
        engine.getSlots().getTrackSlot (2)->measureLevels (block, 256);
    };

    mixer.updateMeters (1.0f / 60.0f);
    EXPECT_EQ (mixer.getMeterTickMs(), UI::MixerComponent::stillTickMs) << "nothing plays";

    feed (0.5f);
    mixer.updateMeters (1.0f / 60.0f);
    EXPECT_EQ (mixer.getMeterTickMs(), UI::MixerComponent::movingTickMs);
    // The division is on integers, so the limit is 16 ms, short enough for one tick per frame at
    // 60 Hz.
    EXPECT_LE (UI::MixerComponent::movingTickMs, 1000 / 60);

    // Silent again: the bar and its peak line still fall, so the tick keeps its pace until both rest.
    feed (0.0f);
    mixer.updateMeters (1.0f / 60.0f);
    EXPECT_EQ (mixer.getMeterTickMs(), UI::MixerComponent::movingTickMs);

    // 600 steps are 10 s of meter time. The peak line rests for 1.5 s and then needs about 3 s to
    // fall, so the loop should end long before the limit; if it does not, the check after it
    // fails.
    for (int i = 0; i < 600 && mixer.getMeterTickMs() != UI::MixerComponent::stillTickMs; ++i)
    {
        EXPECT_FALSE (mixer.getStrip (2)->getMeter().isStill());
        mixer.updateMeters (1.0f / 60.0f);
    }

    EXPECT_EQ (mixer.getMeterTickMs(), UI::MixerComponent::stillTickMs);
    EXPECT_EQ (mixer.getStrip (2)->getMeter().getDisplayedLevel (0), 0.0f);
    EXPECT_EQ (mixer.getStrip (2)->getMeter().getPeakHold (0), 0.0f);

    // The slow poll finds a level that comes back, on the message loop's own timer.
    juce::Component window;
    window.setSize (1100, 420);
    window.addAndMakeVisible (mixer);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (testsupport::runUntil ([&] { return mixer.isShowing(); }, 10000));
    // From here the test no longer calls updateMeters itself, so the mixer's own timer has to find
    // the new level.
    feed (0.5f);
    EXPECT_TRUE (testsupport::runUntil ([&] { return mixer.getMeterTickMs() == UI::MixerComponent::movingTickMs; }, 10000));
    EXPECT_NEAR (mixer.getStrip (2)->getMeter().getDisplayedLevel (0), 0.5f, 1.0e-4f);

    window.removeFromDesktop();
    // The slot was last fed 0.5, so the return to the slow pace comes from the mixer no longer
    // showing and not from silence.
    window.removeChildComponent (&mixer);
    EXPECT_TRUE (testsupport::runUntil ([&] { return mixer.getMeterTickMs() == UI::MixerComponent::stillTickMs; }, 10000))
        << "a hidden mixer only polls";
}
