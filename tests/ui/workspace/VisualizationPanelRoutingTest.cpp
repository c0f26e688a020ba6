/*
 * Checks how the workspace panel carries changes between the project, the audio engine, its
 * inspectors and the main window. The tests edit the project, call a child's callback or click a
 * control, and then read what arrived: the fixture's recorder collects listener calls, and lambdas
 * stand in for the main window's callbacks. Refreshes caused by project edits are posted, so the
 * message queue has to be run before a refresh count or generation means anything. The two
 * VisualizationPanelLifetime tests build their own engine and panels, because they destroy panels
 * in the middle of the test.
 */
#include "VisualizationPanelFixture.h"

#include "project/Identifiers.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/workspace/NeuralStemDialog.h"
#include "ui/PostedMessages.h"

#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

using workspacetest::VisualizationPanelTest;
namespace IDs = Project::IDs;

namespace
{
/** Counts the render blocks the engine hands to it. */
struct ProbeListener : hxv::AudioEngine::VisualizationListener
{
    // Atomic because the rendering thread counts up while the test thread reads.
    std::atomic<int> blocks{ 0 };
    void outputBlockRendered (const float*, const float*, int) override { ++blocks; }
};

// A 440 Hz tone at half of full scale, starting at phase 0.
std::vector<float> sine (int numSamples, double rate)
{
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate);

    return samples;
}

// The type also serves as the display name. Tests choose the ids themselves, so that they can find
// the same units again after a trip through the project.
FXUnit makeUnit (const juce::String& type, const juce::String& id)
{
    FXUnit unit;
    unit.id = id;
    unit.type = type;
    unit.displayName = type;
    // 0.25 is exact in binary, so it can be compared without a tolerance after being written to
    // JSON and read back.
    unit.parameters["mix"] = 0.25f;
    return unit;
}
} // namespace

// Feeds the same tone twice, first with the master bus as the analysis source and then with an
// outside one, and expects only the first feed to give the analyser new input.
TEST_F (VisualizationPanelTest, AudioFeedReachesTheSpectrumAnalyserOnlyForTheMasterBus)
{
    // The rate given here is the one the spectrum must report after the feed.
    engine.prepareToPlay (256, 48000.0);
    auto* spectrum = panel.getSpectrumView();
    // Odd and uneven block sizes, as a device may deliver them, over one buffer that holds them all.
    const std::vector<int> sizes { 64, 1024, 333, 1024, 1024, 511, 1024, 1024, 1024, 1024, 1040 };
    // The sizes add up to 9116 samples, so the blocks cut from this buffer form one unbroken tone.
    const auto block = sine (std::accumulate (sizes.begin(), sizes.end(), 0), 48000.0);

    // Plays the part of the audio device: the feed runs on a thread of its own, and the join makes
    // its results readable when the lambda returns.
    const auto feedFromAudioThread = [&]
    {
        std::thread audio (
            [&]
            {
                int done = 0;
                for (int size : sizes)
                {
                    // The same samples go to left and right; done is the offset of the next block
                    // in the buffer.
                    panel.feedVisualization (block.data() + done, block.data() + done, size);
                    done += size;
                }
            });
        audio.join();
    };

    feedFromAudioThread();
    EXPECT_DOUBLE_EQ (spectrum->getAnalysisSampleRate(), 48000.0);
    EXPECT_GE (spectrum->getLevel(), 0.0f);
    EXPECT_TRUE (spectrum->getAnalyser().update());

    // An outside capture is analysed elsewhere: the master feed is not passed and the level is 0.
    spectrum->getAnalyser().discardInput();
    // What the first feed left behind has just been discarded, so a later update() could only
    // report input from the second feed.
    spectrum->setAnalysisSource (1);
    // A level other than 0, so that the 0 expected below must have been set by the feed.
    spectrum->setLevel (0.7f);
    feedFromAudioThread();
    EXPECT_FLOAT_EQ (spectrum->getLevel(), 0.0f);
    EXPECT_FALSE (spectrum->getAnalyser().update());
    engine.releaseResources();
}

// Panels are built and destroyed while another thread renders without pause. The table of
// visualisation listeners has eight slots, and this test fills it, overfills it and then checks
// that a slot comes back.
TEST (VisualizationPanelLifetime, DestroyedPanelFreesItsSlotAndTheFeedSkipsAFullTable)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    engine.prepareToPlay (256, 44100.0);

    // Seven probes leave exactly one slot free for the first panel.
    std::array<ProbeListener, 7> others;
    for (auto& probe : others)
        engine.getNotices().addVisualizationListener (&probe);

    ProbeListener late;
    std::atomic<bool> running{ true };
    // Renders for the whole life of both panels, so that joining and leaving the listener table
    // happens between or during blocks, as with a running device.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            // The flag is atomic because the test thread clears it to end the loop.
            while (running.load())
            {
                juce::AudioSourceChannelInfo info (&buffer, 0, 256);
                engine.getNextAudioBlock (info);
            }
        });

    {
        // The eighth slot goes to the first panel; the second finds the table full and still works.
        VisualizationPanel first (appState, engine);
        VisualizationPanel second (appState, engine);
        second.setSize (800, 500);
        second.setViewMode (2);
        // The table is still full, so this registration takes no slot; that is why the same probe
        // is added again after the panels are gone.
        engine.getNotices().addVisualizationListener (&late);
        // Twenty more blocks on a registered probe show that the render really ran, without which
        // the 0 for the late probe would prove nothing.
        ASSERT_TRUE (testsupport::runUntil ([&] { return others[0].blocks.load() > 20; }));
        EXPECT_EQ (late.blocks.load(), 0);
    }

    // Both panels are gone while the render runs: the slot is free again for the next listener.
    engine.getNotices().addVisualizationListener (&late);
    // Blocks can reach the late probe only if the first panel gave its slot back when it was
    // destroyed.
    EXPECT_TRUE (testsupport::runUntil ([&] { return late.blocks.load() > 20; }));

    // The render thread is stopped and joined before anything it uses is taken apart.
    running = false;
    audio.join();

    // The probes are locals that are destroyed before the engine, so the engine must not keep
    // pointers to them.
    for (auto& probe : others)
        engine.getNotices().removeVisualizationListener (&probe);

    engine.getNotices().removeVisualizationListener (&late);
    engine.releaseResources();
}

// Selecting an audio track shows the stem inspector and starts its timer; selecting a MIDI track
// hides it and stops the timer.
TEST_F (VisualizationPanelTest, StemInspectorTimerFollowsTheSelectedAudioClip)
{
    addTracks();
    auto& project = appState.getProjectState();
    // The test writes no such file, so the 2.5 s that the inspector shows later come from the
    // clip's data in the project.
    project.getAudioClips().addAudioClip (audioTrack, "clip-a", "Vocal take", "/tmp/none.wav", 4.0, 120.0, 0.0, 2.5, 0.0f, 0.0,
                          0.0, false, 0xff00d4aa, false);
    auto* stem = panel.getStemInspector();
    EXPECT_FALSE (stem->isVisible());
    EXPECT_FALSE (panel.isStemTimerRunning());

    selectTrackByClick (audioTrack);
    EXPECT_EQ (panel.getSelectedTrackIndex(), audioTrack);
    EXPECT_TRUE (stem->isVisible());
    EXPECT_TRUE (panel.isStemTimerRunning());
    // The inspector is docked at the lower edge of the panel.
    EXPECT_EQ (stem->getBottom(), panel.getHeight());

    // The first waveform is waited for here, so that the count taken afterwards can only grow by a
    // needless rebuild.
    ASSERT_TRUE (testsupport::runUntil ([stem] { return stem->getWaveformRebuildCount() > 0; }));
    EXPECT_DOUBLE_EQ (stem->getClipDuration(), 2.5);
    EXPECT_DOUBLE_EQ (stem->getPlayhead(), engine.getPlayback().getCurrentPosition());
    const int rebuilds = stem->getWaveformRebuildCount();
    // Two or three ticks of the inspector's 50 ms timer.
    ASSERT_TRUE (testsupport::runTimersDueWithin (150));
    EXPECT_EQ (stem->getWaveformRebuildCount(), rebuilds) << "an unchanged clip length rebuilds nothing";

    // A MIDI track hides the inspector, and the next tick stops the timer.
    selectTrackByClick (firstMidi);
    EXPECT_FALSE (stem->isVisible());
    EXPECT_FALSE (panel.isStemTimerRunning());
}

// Follows the preview's generation number. A short preview has a note-off waiting, and a stop
// raises the generation so that this old note-off finds itself out of date and leaves a newer
// preview alone.
TEST_F (VisualizationPanelTest, TransportStopEndsPreviewAndAudition)
{
    // The inspector's preview callbacks are called directly, as its own controls would call them.
    auto* synth = panel.getSynthInspector();
    // Tells the engine's listeners of a stop without any transport running. The checks read the
    // result straight after it, with no messages run in between.
    const auto stopTransport = [this]
    { engine.getNotices().postToListeners ([] (hxv::AudioEngine::Listener* l) { l->transportStateChanged (hxv::TransportState::stopped); }); };

    // A short preview: its delayed note-off is made a no-op by the stop.
    synth->onPreviewNoteOn (0, 60, false, false);
    EXPECT_TRUE (synth->isPreviewIndicatorOn());
    EXPECT_EQ (panel.getPreviewedSynthSlot(), 0);
    // Taken after the note-on, so the difference of one below belongs to the stop alone.
    const int generation = panel.getPreviewGeneration();

    engine.getNotices().postToListeners ([] (hxv::AudioEngine::Listener* l) { l->transportStateChanged (hxv::TransportState::playing); });
    EXPECT_TRUE (synth->isPreviewIndicatorOn()) << "only a stop acts";

    stopTransport();
    EXPECT_FALSE (synth->isPreviewIndicatorOn());
    // -1 means that no slot is being previewed.
    EXPECT_EQ (panel.getPreviewedSynthSlot(), -1);
    EXPECT_EQ (panel.getPreviewGeneration(), generation + 1);

    // A new held preview after the stop must survive the old note-off's time.
    synth->onPreviewNoteOn (0, 64, true, true);
    // Runs the timers due within a second, which covers the first preview's delayed note-off.
    // Without the generation check it would end the held note 64.
    ASSERT_TRUE (testsupport::runTimersDueWithin (1000));
    EXPECT_TRUE (synth->isPreviewIndicatorOn());
    synth->onPreviewNoteOff (0);
    EXPECT_FALSE (synth->isPreviewIndicatorOn());

    // A stem audition is ended by the same stop message as a synth preview.
    panel.startStemAudition (2);
    stopTransport();
    EXPECT_FALSE (panel.isStemAuditionRunning());
}

// Each part follows one pattern: let the queue run empty, note a counter, make several edits, run
// the queue, and compare the counter.
TEST_F (VisualizationPanelTest, ProjectChangesCoalesceIntoOneRefreshEach)
{
    addTracks();
    auto& project = appState.getProjectState();
    auto* deck = panel.getPadDeck();
    // Clears the refreshes that adding the tracks has posted, which would otherwise be counted
    // below.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());

    // Pads: three edits, one refresh.
    const int before = deck->getProjectRefreshCount();
    // No undo manager is passed: the edits matter here only for the change messages they send.
    auto pads = project.getTree().getOrCreateChildWithName (IDs::MPC_PADS, nullptr);
    pads.appendChild (juce::ValueTree (IDs::PAD), nullptr);
    pads.appendChild (juce::ValueTree (IDs::PAD), nullptr);
    pads.getChild (0).setProperty (IDs::name, "Kick", nullptr);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (deck->getProjectRefreshCount(), before + 1);

    // MIDI clips: the engine takes them from the project's one road to it (the window's follower),
    // never from the panel as well.
    project.getNotes().addNote (60, 0.0, 1.0, 100, firstMidi);
    project.getNotes().addNote (64, 1.0, 1.0, 100, firstMidi);
    // The two notes have given the track at least one clip, whose id the edits below need.
    const auto clips = project.getNotes().getMidiClips (firstMidi);
    ASSERT_FALSE (clips.empty());
    // Taken after the notes are added, so that only the duplicated and the muted clip could raise
    // it.
    const int engineUpdates = engine.getPlayback().getLiveMidiUpdateCount();
    ASSERT_TRUE (project.getNotes().duplicateMidiClip (firstMidi, clips.front().clipId).isNotEmpty());
    ASSERT_TRUE (project.getNotes().setMidiClipMuted (firstMidi, clips.front().clipId, true));
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (engine.getPlayback().getLiveMidiUpdateCount(), engineUpdates) << "the panel loaded the engine itself";

    // FX: a burst of unit changes gives one device-strip reload.
    project.getFxChains().setFxChainFromJson ("drums", "[{\"id\":\"u1\",\"type\":\"eq\"},{\"id\":\"u2\",\"type\":\"comp\"}]");
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    int generation = panel.getFxRefreshGeneration();
    auto bus = project.getTree().getChildWithName (IDs::FX_CHAINS).getChild (0);
    ASSERT_TRUE (bus.isValid());
    // The values differ on purpose: a ValueTree reports a property change only when the value
    // really changes.
    bus.setProperty (IDs::name, "a", nullptr);
    bus.setProperty (IDs::name, "b", nullptr);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (panel.getFxRefreshGeneration(), generation + 1);

    // A direct refresh (a track change) in between makes the posted one stale.
    generation = panel.getFxRefreshGeneration();
    bus.setProperty (IDs::name, "c", nullptr);
    // Selecting another track refreshes the strip at once and raises the generation. The refresh
    // posted for "c" belongs to the older generation, so it must not raise the number again when
    // it runs.
    selectTrackByClick (firstMidi + 1);
    const int afterSelect = panel.getFxRefreshGeneration();
    EXPECT_GT (afterSelect, generation);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (panel.getFxRefreshGeneration(), afterSelect);
}

// The pad and note edits leave refreshes in the queue, and the panel is destroyed before they run.
// Getting through the queue without touching the dead panel is the whole check.
TEST (VisualizationPanelLifetime, APostedRefreshForADeletedPanelDoesNothing)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;

    {
        VisualizationPanel panel (appState, engine);
        auto pads = appState.getProjectState().getTree().getOrCreateChildWithName (IDs::MPC_PADS, nullptr);
        pads.appendChild (juce::ValueTree (IDs::PAD), nullptr);
        appState.getProjectState().getNotes().addNote (60, 0.0, 1.0, 100, 0);
    }

    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    SUCCEED();
}

// Calls the strip's callbacks as its controls would and follows an edit into the project, the undo
// history and the main window's callback.
TEST_F (VisualizationPanelTest, DeviceStripChainEditsReachProjectEngineAndMainWindow)
{
    auto& project = appState.getProjectState();
    auto* strip = panel.getDeviceStrip();
    juce::StringArray edited, targets;
    // Stands in for the main window and notes each edit as the chain's key and its number of
    // units.
    panel.onFxChainEdited = [&edited] (const juce::String& key, const juce::Array<FXUnit>& units)
    { edited.add (key + " " + juce::String (units.size())); };

    juce::Array<FXUnit> units;
    units.add (makeUnit ("eq", "unit-one"));
    units.add (makeUnit ("comp", "unit-two"));
    // The strip already shows what it has just written, so this number must stay the same after
    // the edit.
    const int generation = panel.getFxRefreshGeneration();
    strip->onChainEdited ("drums", units);
    EXPECT_EQ (edited.joinIntoString ("|"), "drums 2");

    // The units keep their ids through the project.
    const auto stored = parseFxChain (project.getFxChains().fxBusToJson ("drums"));
    ASSERT_EQ (stored.size(), 2);
    EXPECT_EQ (stored[0].id, "unit-one");
    EXPECT_EQ (stored[1].id, "unit-two");
    EXPECT_EQ (stored[0].parameters.at ("mix"), 0.25f);
    EXPECT_TRUE (project.getUndoManager().canUndo());

    // Its own write posts no reload of the strip.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (panel.getFxRefreshGeneration(), generation);

    // A knob's moves go into the project in one step, which the gesture's commit joins, and the
    // next gesture opens a step of its own.
    project.getUndoManager().clearUndoHistory();
    // The history has just been cleared, so the number of undo steps can be compared directly with
    // the number of gestures.
    strip->onParameterGestureStarted();
    strip->onParameterChanged ("drums", "unit-one", "mix", 0.5f);
    strip->onParameterChanged ("drums", "unit-one", "mix", 0.6f);
    EXPECT_EQ (parseFxChain (project.getFxChains().fxBusToJson ("drums"))[0].parameters.at ("mix"), 0.6f);
    // The commit sends the whole chain, so the test's own copy has to hold the last knob value;
    // otherwise it would write 0.25 back over 0.6.
    units.getReference (0).parameters["mix"] = 0.6f;
    strip->onChainEdited ("drums", units);
    EXPECT_EQ (project.getUndoManager().getUndoDescriptions().size(), 1);
    strip->onParameterGestureStarted();
    strip->onParameterChanged ("drums", "unit-one", "mix", 0.7f);
    EXPECT_EQ (project.getUndoManager().getUndoDescriptions().size(), 2);
    // Two undos for two gestures: the first takes 0.7 back to 0.6, the second goes past 0.5 and
    // 0.6 to the 0.25 from before the first gesture.
    ASSERT_TRUE (project.getUndoManager().undo());
    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_EQ (parseFxChain (project.getFxChains().fxBusToJson ("drums"))[0].parameters.at ("mix"), 0.25f);

    // The target chooser shows the project's chain for the key, empty when none is stored.
    strip->onChainKeySelected ("bass");
    EXPECT_EQ (strip->getChainKey(), "bass");
    EXPECT_TRUE (strip->getChain().isEmpty());
    strip->onChainKeySelected ("drums");
    EXPECT_EQ (strip->getChain().size(), 2);

    // Opening the chain editor: the main window's callback, else slot 9 with the track.
    strip->onOpenChainEditor ("drums");
    // The recorder writes selectedTrackChanged as "9" and the track, so "9 0" is a single call for
    // track 0.
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "9 0");
    panel.onFxTargetSelected = [&targets] (const juce::String& key) { targets.add (key); };
    strip->onOpenChainEditor ("master");
    EXPECT_EQ (targets.joinIntoString ("|"), "master");
}

// Checks which tracks get drum lanes. The first four cases share channel 4 with Bass, so only
// their names can make the difference, in capitals or not; Lead has a plain name and gets the
// lanes through channel 9.
TEST_F (VisualizationPanelTest, PianoRollLanesFollowTheTrackKind)
{
    auto& project = appState.getProjectState();
    // Case i becomes track base + i, after the tracks the project starts with.
    const int base = project.getMixerNode().getNumChildren();
    const struct
    {
        const char* name;
        int channel;
        bool drumLanes;
    } cases[] = {
        { "Big DRUM loop", 4, true }, { "Perc", 4, true },  { "kit 2", 4, true },   { "Sampled keys", 4, true },
        { "Bass", 4, false },         { "Lead", 9, true },
    };

    for (const auto& c : cases)
    {
        auto track = project.getTracks().addMidiTrack (c.name, "default_sine", false);
        // Replaces the channel that the new track was given, so that each case tests exactly the
        // one in the table.
        track.setProperty (IDs::midiChannel, c.channel, nullptr);
    }

    ASSERT_TRUE (testsupport::runUntil (
        [&] { return panel.getArrangementView()->getTrackCount() == base + (int) std::size (cases); }));
    panel.setViewMode (1);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        // The roll's track is set first, because the lane update works on whichever track is
        // active there.
        panel.getPianoRoll()->setActiveTrack (base + i);
        panel.updatePianoRollLanes();
        EXPECT_EQ (panel.getPianoRoll()->isDrumLaneMode(), cases[i].drumLanes);
        EXPECT_FALSE (panel.getPianoRoll()->isPadLaneMode());
    }

    // A lookup of a track the project does not have adds none.
    const int tracks = project.getMixerNode().getNumChildren();
    panel.getPianoRoll()->setActiveTrack (40);
    panel.updatePianoRollLanes();
    EXPECT_EQ (project.getMixerNode().getNumChildren(), tracks);

    // The pad deck is bound to the roll's track with its channel and name.
    panel.getPianoRoll()->setActiveTrack (base);
    panel.bindPadDeckToTrack();
    EXPECT_EQ (panel.getPadDeck()->getBoundTrack(), base);
    EXPECT_EQ (panel.getPadDeck()->getBoundChannel(), 4);
    EXPECT_EQ (panel.getPadDeck()->getBoundTrackName(), "Big DRUM loop");
}

// The deck shows the reloaded project's pads; the slots' pad mode comes from the project's follower,
// never from the panel.
TEST_F (VisualizationPanelTest, ReloadRefreshesThePadDeckAndLeavesTheSlotsToTheProject)
{
    auto& project = appState.getProjectState();
    auto track = project.getTracks().addMidiTrack ("Pads", "mpc_pads", false);
    track.setProperty (IDs::midiChannel, 3, nullptr);

    // Read after the track is added. The comparison follows the reload directly, with no messages
    // run, so the reload has to refresh the deck at once.
    const int refreshes = panel.getPadDeck()->getProjectRefreshCount();
    panel.reloadFromProject();
    EXPECT_EQ (panel.getPadDeck()->getProjectRefreshCount(), refreshes + 1);
    EXPECT_FALSE (engine.getSlots().isTrackPadMode (3));
}

TEST_F (VisualizationPanelTest, LiveSamplerTakesOnlyAnAddressAndOpensTheChopEditor)
{
    StudioBrowserComponent::SamplerCaptureSelection selection;
    // An address made only of spaces counts as none: the call returns false, the view stays as it
    // was, and no listener hears of it.
    selection.url = "   ";
    selection.startSeconds = 12.0;
    EXPECT_FALSE (panel.sendToLiveSampler (selection));
    EXPECT_EQ (panel.getViewMode(), 0);
    EXPECT_FALSE (panel.isPadDeckShowing());
    EXPECT_TRUE (recorder.calls.isEmpty());

    // The browser's button goes the same way and readies the deck's live sampler.
    ASSERT_TRUE (panel.getPadDeck()->hasChopEditor());
    selection.url = "https://example.com/beat";
    // With a length of 0 the end comes from the source's duration, so a start of 12 s and a
    // duration of 20 s give the range 0:12.0 to 0:20.0 in the message below.
    selection.lengthSeconds = 0.0;
    selection.durationSeconds = 20.0;
    panel.getStudioBrowser()->onSendToSampler (selection);
    EXPECT_EQ (panel.getViewMode(), 1);
    EXPECT_TRUE (panel.isPadDeckShowing());
    EXPECT_TRUE (panel.getPadDeck()->isChopEditorOpen());
    EXPECT_EQ (panel.getPadDeck()->getChopEditor().getUrlGrabAddress(), "https://example.com/beat");
    // In the recorder's form, "16" marks a status message and the closing 0 says that it is not an
    // error.
    EXPECT_TRUE (recorder.calls.contains ("16 Sent to Live Sampler: 0:12.0 - 0:20.0 -> https://example.com/beat 0"))
        << recorder.calls.joinIntoString ("\n");
}

TEST_F (VisualizationPanelTest, SynthInspectorAsksForLiveMix)
{
    auto* synth = panel.getSynthInspector();
    // The reference display is switched on first, so that the request for the live mix has
    // something to switch off.
    panel.setMasterReferenceMode (true);

    // Without the main window the panel switches the engine and the display itself.
    synth->onLiveMixRequested();
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode());
    EXPECT_FALSE (panel.isArrangementShowingMasterReference());

    int asked = 0;
    // A call with true adds 1 and one with false adds 100, so a total of 1 proves a single call
    // that asked for the live mix.
    panel.onLiveMixModeRequested = [&asked] (bool liveMix) { asked += liveMix ? 1 : 100; };
    synth->onLiveMixRequested();
    EXPECT_EQ (asked, 1);

    // Its layout change lays the dock out again.
    synth->setVisible (true);
    synth->setLayoutForms (false);
    synth->getStudioPanel().setDeepOpen (true);
    panel.setSize (800, 1000);
    synth->onLayoutChanged (true);
    EXPECT_EQ (synth->getHeight(), 186);
}

// Goes through the dialog as a user would, once to Generate and once to Settings, and checks the
// request that comes out of the fields.
TEST_F (VisualizationPanelTest, StemButtonOpensTheNeuralStemDialog)
{
    std::vector<VisualizationPanel::NeuralStemUiRequest> requests;
    int settings = 0;
    // The request is copied into the vector, so it can still be read after the dialog has closed.
    panel.onNeuralStemRequested = [&requests] (const VisualizationPanel::NeuralStemUiRequest& r)
    { requests.push_back (r); };
    panel.onOpenNeuralStemSettings = [&settings] { ++settings; };

    auto& stemButton = panel.getStemButton();
    EXPECT_EQ (stemButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff009577u);
    EXPECT_EQ (stemButton.getTooltip(), "Generate Audio-Native Neural Stem onto a synced Audio Track");

    click (stemButton);
    // The dialog may appear only after the click's messages have run, so it is waited for.
    ASSERT_TRUE (testsupport::runUntil ([this] { return panel.getNeuralStemDialog() != nullptr; }));
    auto* dialog = panel.getNeuralStemDialog();
    EXPECT_EQ (dialog->getWidth(), 488);
    EXPECT_EQ (dialog->getHeight(), 408);
    EXPECT_EQ (dialog->getRoleChoice().getText(), "Strings");
    EXPECT_FALSE (dialog->getBedFollowChoice().isEnabled()) << "Prompt Only has no bed to follow";
    testsupport::writeSnapshot (*dialog, "workspace_neural_stem_dialog");

    dialog->getRoleChoice().setSelectedId (1, juce::sendNotificationSync);
    // Leaving Prompt Only gives the request something to follow, which enables the bed choice; id
    // 1 arrives in the request as "drums_bass_only".
    dialog->getConditioningChoice().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (dialog->getBedFollowChoice().isEnabled());
    dialog->getBedFollowChoice().setSelectedId (3, juce::sendNotificationSync);
    // The blanks at both ends are there to be trimmed: the request must hold "airy synth lead".
    dialog->getPromptEditor().setText ("  airy synth lead  ");
    dialog->getStartBarEditor().setText ("5");
    // Longer than the dialog allows: 99 bars arrive in the request as 32, while the start bar 5 is
    // taken as typed.
    dialog->getLengthEditor().setText ("99");
    click (dialog->getGenerateButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return requests.size() == 1; }));
    const auto& request = requests.front();
    EXPECT_EQ (request.role, "lead");
    EXPECT_EQ (request.prompt, "airy synth lead");
    EXPECT_EQ (request.startBar, 5);
    EXPECT_EQ (request.bars, 32);
    EXPECT_EQ (request.conditioningMode, "drums_bass_only");
    EXPECT_EQ (request.bedFollow, "tight");
    // Neither a target track nor a seed was chosen in the dialog, so the request carries -1 and 0.
    EXPECT_EQ (request.targetTrackIndex, -1);
    EXPECT_EQ (request.seed, 0);
    EXPECT_TRUE (testsupport::runUntil ([this] { return panel.getNeuralStemDialog() == nullptr; }));

    // Settings closes it too; a second open replaces nothing that is still shown.
    click (stemButton);
    ASSERT_TRUE (testsupport::runUntil ([this] { return panel.getNeuralStemDialog() != nullptr; }));
    click (panel.getNeuralStemDialog()->getSettingsButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return settings == 1; }));
    EXPECT_TRUE (testsupport::runUntil ([this] { return panel.getNeuralStemDialog() == nullptr; }));
    // Still the one request from Generate: leaving through Settings sends none.
    EXPECT_EQ (requests.size(), 1u);
}

// The arrangement's loop region supplies the bars that the stem dialog starts with.
TEST_F (VisualizationPanelTest, ArrangementRegionQueriesAndTheDialogsBars)
{
    EXPECT_FALSE (panel.hasArrangementLoopRegion());

    panel.getArrangementView()->setLoopRegion (4, 12, false);
    EXPECT_TRUE (panel.hasArrangementLoopRegion());
    EXPECT_EQ (panel.getArrangementLoopStartBar(), 4);
    EXPECT_EQ (panel.getArrangementLoopEndBar(), 12);

    panel.openNeuralStemDialog();
    ASSERT_NE (panel.getNeuralStemDialog(), nullptr);
    // The arrangement counts bars from 0 and the dialog from 1, so a region from 4 to 12 opens as
    // start bar 5 with a length of 12 - 4 = 8.
    EXPECT_EQ (panel.getNeuralStemDialog()->getStartBarEditor().getText(), "5");
    EXPECT_EQ (panel.getNeuralStemDialog()->getLengthEditor().getText(), "8");

    // An end before the start is kept one bar after it.
    panel.getArrangementView()->setLoopRegion (12, 4, false);
    EXPECT_EQ (panel.getArrangementLoopStartBar(), 12);
    EXPECT_EQ (panel.getArrangementLoopEndBar(), 13);

    // Without a region: bar 1 and the song length, at most 16.
    panel.getArrangementView()->clearLoopRegion();
    EXPECT_FALSE (panel.hasArrangementLoopRegion());
    // Opened again because the bars are taken from the arrangement when the dialog opens.
    panel.openNeuralStemDialog();
    EXPECT_EQ (panel.getNeuralStemDialog()->getStartBarEditor().getText(), "1");
    // The song's length is kept between 1 and 16: a song of 40 bars would show 16, one of 10 bars
    // would show 10.
    EXPECT_EQ (panel.getNeuralStemDialog()->getLengthEditor().getText(),
               juce::String (juce::jlimit (1, 16, panel.getSongLengthBars())));
}

TEST_F (VisualizationPanelTest, SynthControlsFromATrackHeaderOpenTheInspectorOnThatTrack)
{
    addTracks();
    auto* synth = panel.getSynthInspector();
    // The inspector is collapsed and another view is showing, so the menu item has to change both,
    // as well as the selected track.
    synth->setCollapsed (true);
    panel.setViewMode (4);

    // Runs the menu item's action directly, without opening a menu on the screen.
    panel.getArrangementView()->performHeaderMenuItem (firstMidi + 1, UI::ArrangementView::toggleSynthControls);
    EXPECT_EQ (panel.getViewMode(), 0);
    EXPECT_EQ (panel.getSelectedTrackIndex(), firstMidi + 1);
    EXPECT_EQ (synth->getTrackIndex(), firstMidi + 1);
    EXPECT_TRUE (synth->isVisible());
    EXPECT_FALSE (synth->isCollapsed());
    EXPECT_EQ (synth->getBottom(), panel.getHeight());
}

// For MIDI tracks the instrument's id decides the label, for example "analog:" gives SYNTH and
// "gm:" gives MIDI. Audio tracks go by name: "Neural Strings" and "drum STEM" are labelled STEM,
// and Vocal is AUD.
TEST_F (VisualizationPanelTest, DeviceStripHeaderNamesTheTrackKind)
{
    auto& project = appState.getProjectState();
    const int base = project.getMixerNode().getNumChildren();
    const struct
    {
        const char* name;
        bool audio;
        const char* instrument;
        const char* kind;
        juce::uint32 colour;
    } cases[] = {
        { "Keys", false, "default_sine", "SINE", 0xff007acc },
        { "Lead", false, "analog:gfunk_whine_lead", "SYNTH", 0xffffb74d },
        { "Piano", false, "gm:0", "MIDI", 0xff1e90ff },
        { "Neural Strings", true, "", "STEM", 0xff00d4aa },
        { "drum STEM", true, "", "STEM", 0xff00d4aa },
        { "Vocal", true, "", "AUD", 0xff00d4aa },
    };

    for (const auto& c : cases)
    {
        if (c.audio)
            project.getTracks().addAudioTrack (c.name, true);
        else
            project.getTracks().addMidiTrack (c.name, c.instrument, false);
    }

    // The headers exist only once the view has taken in the new tracks, and the clicks below need
    // them.
    ASSERT_TRUE (testsupport::runUntil (
        [&] { return panel.getArrangementView()->getTrackCount() == base + (int) std::size (cases); }));
    auto* strip = panel.getDeviceStrip();

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        selectTrackByClick (base + i);
        EXPECT_EQ (strip->getTrackName(), cases[i].name);
        EXPECT_EQ (strip->getKindLabel(), cases[i].kind);
        EXPECT_EQ (strip->getKindColour().getARGB(), cases[i].colour);
        // Audio tracks keep their effects under a key with this prefix, and the MIDI tracks in the
        // table must not have it.
        EXPECT_EQ (strip->getChainKey().startsWith ("audio_track_"), cases[i].audio);
    }
}
