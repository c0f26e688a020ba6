/*
 * Drives the panel's synth inspector and compares three places that must agree: what the inspector
 * shows, the properties in the project tree, and the voice held by the track's engine slot. Every
 * test adds the fixture's tracks first and selects by a click, and the ones that need an open
 * inspector then call the arrangement's synth toggle. Edits enter through a control or straight
 * through the tree, and are read back from the slot. The window and preview tests rely on queued
 * work, so they run the message loop until a condition holds.
 */
#include "ui/workspace/VisualizationPanelFixture.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/Track.h"
#include "ui/arrangement/ArrangementView.h"
#include "support/UserInput.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/PostedMessages.h"

namespace IDs = Project::IDs;
using workspacetest::VisualizationPanelTest;

// The default voice's knobs write the project while they move, in one undo step for the gesture,
// and the track's slot plays each value from there.
TEST_F (VisualizationPanelTest, DefaultVoiceKnobsReachTheProjectAndTheSlotAtOnceInOneStep)
{
    addTracks();
    auto& project = appState.getProjectState();
    auto track = project.getTracks().getTrack (firstMidi);
    // Stored above what the knob can show: the tree holds 5.0 while the knob reads 2.0, so the
    // check below proves that the display is limited.
    track.setProperty (IDs::defaultSynthAttack, 5.0, nullptr);
    selectTrackByClick (firstMidi);
    panel.getArrangementView()->onSynthControlsToggled (firstMidi);

    auto* inspector = panel.getSynthInspector();
    ASSERT_TRUE (inspector->isBasicLayout());
    EXPECT_DOUBLE_EQ (inspector->getBasicKnob (0).getValue(), 2.0) << "shown within its range";

    const int slot = Project::Track (track).getMidiChannel();
    auto& release = inspector->getBasicKnob (3);
    // Counted before the drag starts, so that the "+ 1" below measures this gesture alone,
    // whatever steps the setup left behind.
    const int stepsBefore = project.getUndoManager().getUndoDescriptions().size();
    release.onDragStart();
    // The synchronous notification runs the knob's listeners inside this call, which is why the
    // slot, the tree and the undo list can be read straight after it.
    release.setValue (1.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine.getSlots().getDefaultSynthParameter (slot, 3), 1.5f);
    EXPECT_DOUBLE_EQ ((double) project.getTracks().getTrack (firstMidi)[IDs::defaultSynthRelease], 1.5);
    EXPECT_EQ (project.getUndoManager().getUndoDescriptions().size(), stepsBefore + 1) << "the gesture's one step is open";
    // Ending the drag closes the open step and must not add another: the count stays at
    // stepsBefore + 1.
    release.onDragEnd();
    EXPECT_DOUBLE_EQ ((double) project.getTracks().getTrack (firstMidi)[IDs::defaultSynthRelease], 1.5);
    EXPECT_EQ (project.getUndoManager().getUndoDescriptions().size(), stepsBefore + 1);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Set Default Synth Parameter");

    // The choice's ids start at 1 and the engine's waveforms at 0, so id 3 is stored in the
    // project as 3 and reaches the slot as 2.
    inspector->getWaveformChoice().setSelectedId (3, juce::sendNotificationSync); // Saw
    EXPECT_EQ (engine.getSlots().getDefaultSynthWaveform (slot), 2);
    EXPECT_EQ ((int) project.getTracks().getTrack (firstMidi)[IDs::defaultSynthWaveform], 3);
    testsupport::writeSnapshot (panel, "synth_inspector_default_voice_1100x700");
}

// Which tracks get an inspector: the default voice and the built-in presets, nothing else.
TEST_F (VisualizationPanelTest, SynthInspectorShowsOnlyForItsOwnTrackKinds)
{
    addTracks();
    auto& project = appState.getProjectState();
    auto* inspector = panel.getSynthInspector();

    // The basic flag is compared only where shown is true; for a hidden inspector it is just a
    // filler.
    struct Case
    {
        int track;
        juce::String instrument;
        bool shown, basic;
    };

    // An empty instrument id counts as the default voice, so the first two rows expect the same
    // result.
    const Case cases[] = {
        { firstMidi, "default_sine", true, true },
        { firstMidi, "", true, true },
        { firstMidi + 1, "analog:moog_sub_bass", true, false },
        { firstMidi + 1, "gm_program:5", false, false },
        { audioTrack, "", false, false },
    };

    for (const auto& c : cases)
    {
        // The audio track keeps whatever instrument it has: its row is about the kind of track,
        // not the id.
        if (!project.getTracks().isAudioTrackIndex (c.track))
            project.getTracks().getTrack (c.track).setProperty (IDs::instrumentId, c.instrument, nullptr);

        selectTrackByClick (c.track);
        // Called for the refused tracks too, so a hidden inspector means the request was turned
        // down and not that nobody asked. Rows one and two use the same track and must both end
        // with it open.
        panel.getArrangementView()->onSynthControlsToggled (c.track);
        EXPECT_EQ (inspector->isVisible(), c.shown) << c.track << " " << c.instrument;

        if (c.shown)
        {
            EXPECT_EQ (inspector->isBasicLayout(), c.basic) << c.instrument;
        }
    }

    // Popped out, an audio track still takes the inspector away and docks it back.
    project.getTracks().getTrack (firstMidi).setProperty (IDs::instrumentId, "default_sine", nullptr);
    selectTrackByClick (firstMidi);
    panel.setSynthInspectorPoppedOut (true);
    // Without a real window here, the null check after the next click would pass for the wrong
    // reason.
    ASSERT_NE (panel.getSynthWindow(), nullptr);
    selectTrackByClick (audioTrack);
    EXPECT_EQ (panel.getSynthWindow(), nullptr);
    EXPECT_FALSE (inspector->isPoppedOut());
    EXPECT_FALSE (inspector->isVisible());
    EXPECT_EQ (inspector->getParentComponent(), &panel);

    // The closed window is freed by a call it posted; the message loop runs it before the test ends.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
}

// A track's default voice plays as the project tree gives it, by the rule a load uses; selecting
// the track, or another one, changes nothing of it.
TEST_F (VisualizationPanelTest, SelectingATrackLeavesItsDefaultVoiceAsTheProjectGivesIt)
{
    addTracks();
    auto& project = appState.getProjectState();
    const juce::Identifier voiceKeys[] = { IDs::defaultSynthWaveform, IDs::defaultSynthAttack, IDs::defaultSynthDecay,
                                           IDs::defaultSynthSustain,  IDs::defaultSynthRelease, IDs::defaultSynthCutoff,
                                           IDs::defaultSynthLfoRate,  IDs::defaultSynthLfoDepth };

    // Both tracks start with no stored voice, so what the slots play comes from the defaults plus
    // the edits made below.
    for (int t : { firstMidi, firstMidi + 1 })
        for (const auto& key : voiceKeys)
            project.getTracks().getTrack (t).removeProperty (key, nullptr);

    auto first = project.getTracks().getTrack (firstMidi);
    first.setProperty (IDs::defaultSynthAttack, 5.0, nullptr);
    // The fraction is deliberate for the check: a cutoff rounded to a whole number would fail the
    // comparison with 1234.6f.
    first.setProperty (IDs::defaultSynthCutoff, 1234.6, nullptr);
    first.setProperty (IDs::defaultSynthWaveform, 7, nullptr); // no waveform of the four: the sine
    const int firstSlot = panel.trackSlotIndex (firstMidi), secondSlot = panel.trackSlotIndex (firstMidi + 1);
    ASSERT_GE (firstSlot, 0);
    ASSERT_GE (secondSlot, 0);
    // With a shared slot, the second track's checks would only read the first track's voice again.
    ASSERT_NE (firstSlot, secondSlot);

    struct Voice
    {
        int waveform;
        float attack, decay, sustain, cutoff;
    };
    // Reads the engine anew on each call. Parameter indices 0, 1, 2 and 4 are attack, decay,
    // sustain and cutoff; index 3, the release, is checked separately at the end.
    const auto voiceOf = [&] (int slot)
    {
        return Voice { engine.getSlots().getDefaultSynthWaveform (slot), engine.getSlots().getDefaultSynthParameter (slot, 0),
                       engine.getSlots().getDefaultSynthParameter (slot, 1), engine.getSlots().getDefaultSynthParameter (slot, 2),
                       engine.getSlots().getDefaultSynthParameter (slot, 4) };
    };
    const auto expectVoice = [&] (int slot, Voice expected, const char* when)
    {
        // Failures inside the lambda report the same lines for each call, so the trace label tells
        // which stage went wrong.
        SCOPED_TRACE (when);
        const auto v = voiceOf (slot);
        EXPECT_EQ (v.waveform, expected.waveform);
        EXPECT_FLOAT_EQ (v.attack, expected.attack);
        EXPECT_FLOAT_EQ (v.decay, expected.decay);
        EXPECT_FLOAT_EQ (v.sustain, expected.sustain);
        EXPECT_FLOAT_EQ (v.cutoff, expected.cutoff);
    };

    // Attack arrives as the full 5.0, although the knob would show 2.0; waveform 7 becomes 0;
    // decay 0 and sustain 1 are the defaults for the removed keys.
    const Voice firstVoice { 0, 5.0f, 0.0f, 1.0f, 1234.6f };
    expectVoice (firstSlot, firstVoice, "after the project edits");

    selectTrackByClick (firstMidi);
    expectVoice (firstSlot, firstVoice, "after selecting it");

    // The other track's slot keeps its own voice, the stored values' defaults.
    const auto secondVoice = voiceOf (secondSlot);
    // The reference voice has to be read before this click, or a change made by the selection
    // would be compared with itself.
    selectTrackByClick (firstMidi + 1);
    expectVoice (secondSlot, secondVoice, "after selecting the other track");
    expectVoice (firstSlot, firstVoice, "the first track after selecting the other");

    // A waveform of 0 or less is the sine; a project edit reaches the slot at once.
    project.getTracks().getTrack (firstMidi + 1).setProperty (IDs::defaultSynthWaveform, -2, nullptr);
    EXPECT_EQ (engine.getSlots().getDefaultSynthWaveform (secondSlot), 0);
    project.getTracks().getTrack (firstMidi + 1).setProperty (IDs::defaultSynthRelease, 3.25, nullptr);
    EXPECT_FLOAT_EQ (engine.getSlots().getDefaultSynthParameter (secondSlot, 3), 3.25f);
}

// The inspector's own window: its title, size and limits, and its close button docking it.
TEST_F (VisualizationPanelTest, SynthInspectorPopsOutIntoItsWindowAndDocksBack)
{
    addTracks();
    auto& project = appState.getProjectState();
    project.getTracks().getTrack (firstMidi).setProperty (IDs::instrumentId, "default_sine", nullptr);
    // A JUCE component counts as showing only when it sits in a window on the desktop, so
    // isShowing() below needs this.
    testsupport::UserInput::showOnDesktop (panel);
    selectTrackByClick (firstMidi);
    panel.getArrangementView()->onSynthControlsToggled (firstMidi);
    auto* inspector = panel.getSynthInspector();
    ASSERT_TRUE (inspector->isShowing());

    testsupport::UserInput::click (inspector->getPopOutButton());
    // The click takes effect through the message loop, so the window is awaited before its pointer
    // is fetched.
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getSynthWindow() != nullptr; }));
    auto* window = panel.getSynthWindow();
    EXPECT_TRUE (inspector->isPoppedOut());
    EXPECT_EQ (inspector->getTopLevelComponent(), window);
    EXPECT_EQ (window->getName(), "Orvane Basic Synth - Drums");
    ASSERT_NE (window->getContentComponent(), nullptr);
    EXPECT_EQ (window->getContentComponent()->getWidth(), 620);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 260);
    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    // A rectangle serves as a plain group of four numbers here: the minimum size sits in x and y,
    // the maximum in width and height, so one comparison reports all four limits.
    EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight(), limits->getMaximumWidth(),
                                     limits->getMaximumHeight()),
               juce::Rectangle<int> (480, 210, 1280, 720));
    ASSERT_TRUE (testsupport::runUntil ([&] { return window->isShowing(); }));
    testsupport::writeSnapshot (*window, "synth_inspector_window_620x260");

    // A preset track retitles the open window.
    project.getTracks()
        .getTrack (firstMidi + 1)
        .setProperty (IDs::instrumentId, "analog:moog_sub_bass", nullptr);
    selectTrackByClick (firstMidi + 1);
    // Read through the same pointer as before: selecting another track keeps the window and
    // changes its title.
    EXPECT_EQ (window->getName(), "Orvane Studio Synth - Bass");

    // A held preview note stops when the window closes.
    inspector->onPreviewNoteOn (firstMidi + 1, 60, false, true);
    // The last argument marks the note as held, so no timed stop can end it and the -1 below must
    // come from closing the window.
    EXPECT_GE (panel.getPreviewedSynthSlot(), 0);
    window->closeButtonPressed();
    EXPECT_EQ (panel.getSynthWindow(), nullptr);
    EXPECT_EQ (panel.getPreviewedSynthSlot(), -1);
    EXPECT_FALSE (inspector->isPoppedOut());
    EXPECT_EQ (inspector->getParentComponent(), &panel);
    EXPECT_TRUE (inspector->isVisible());
    // The closed window's deferred deletion runs here, so the window pointer must not be used from
    // this point on.
    testsupport::runMessagesPostedSoFar();
    testsupport::writeSnapshot (panel, "synth_inspector_docked_again_1100x700");
}

// Only the newest preview's delayed stop acts.
TEST_F (VisualizationPanelTest, ASecondPreviewMakesTheFirstDelayedStopANoOp)
{
    addTracks();
    auto* inspector = panel.getSynthInspector();
    const int slot = panel.trackSlotIndex (firstMidi);
    selectTrackByClick (firstMidi);

    inspector->onPreviewNoteOn (firstMidi, 60, false, false);
    bool firstStopDue = false;
    // Marks the time by which the first preview's stop has come due. Checking sooner would pass
    // without that stop ever having had its chance to act.
    juce::Timer::callAfterDelay (900, [&firstStopDue] { firstStopDue = true; });
    inspector->onPreviewNoteOn (firstMidi, 64, false, true); // held: no delayed stop of its own
    ASSERT_TRUE (testsupport::runUntil ([&] { return firstStopDue; }, 10000));
    EXPECT_EQ (panel.getPreviewedSynthSlot(), slot);
    EXPECT_TRUE (inspector->isPreviewIndicatorOn());

    // A held note has no timer, so it lasts until this explicit call; -1 is enough to end it.
    inspector->onPreviewNoteOff (-1);
    EXPECT_EQ (panel.getPreviewedSynthSlot(), -1);
    EXPECT_FALSE (inspector->isPreviewIndicatorOn());
}
