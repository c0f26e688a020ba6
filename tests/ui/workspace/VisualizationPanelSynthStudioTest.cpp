/*
 * Drives the synth inspector's studio panel through its knobs, buttons and combo boxes, then
 * compares three places that have to agree: the track's properties in the project, the sound
 * settings in the engine slot, and the undo history. The fixture assigns one bass preset to a slot
 * and opens the inspector on that track, so the tests start from the preset's own values. Most
 * tests record the number of undo steps or the current settings just before a gesture, make the
 * gesture, and check the difference. Several then undo it and expect the slot to follow the
 * project back.
 */
#include "ui/workspace/VisualizationPanelFixture.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/BuiltInSynthPresets.h"
#include "project/Identifiers.h"
#include "project/SynthMacros.h"
#include "project/Track.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/window/FloatingToolWindow.h"
#include "util/Json.h"

namespace IDs = Project::IDs;
using workspacetest::VisualizationPanelTest;

namespace
{
// Used for the track's property, the slot assignment and the macro defaults the tests compare
// with; the three must name the same preset or the expected values no longer fit what is loaded.
const juce::String bassPreset = "analog:moog_sub_bass";

/** A preset track with the preset loaded in its slot, selected and shown in the inspector. */
class SynthStudioTest : public VisualizationPanelTest
{
protected:
    // The project and the engine are set up separately here: the property names the preset and
    // assignInstrument loads it into the slot. Both come before the track is selected and its
    // controls toggled, so the inspector opens on a track whose preset is already in place.
    void SetUp() override
    {
        addTracks();
        auto& project = appState.getProjectState();
        // The null undo manager keeps this write out of the undo history. The tests prepare other
        // properties the same way, so setup does not add to the step counts they compare.
        project.getTracks().getTrack (firstMidi + 1).setProperty (IDs::instrumentId, bassPreset, nullptr);
        slot = Project::Track (project.getTracks().getTrack (firstMidi + 1)).getMidiChannel();
        ASSERT_TRUE (engine.getInstruments().assignInstrument (slot, bassPreset, {}, {}));
        selectTrackByClick (firstMidi + 1);
        panel.getArrangementView()->onSynthControlsToggled (firstMidi + 1);
        inspector = panel.getSynthInspector();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // visible inspector in the studio layout.
        ASSERT_TRUE (inspector->isVisible());
        ASSERT_FALSE (inspector->isBasicLayout());
    }

    // Fetched anew on each call. A ValueTree is a handle to shared data, so writing through the
    // returned value changes the project's track.
    juce::ValueTree track() { return appState.getProjectState().getTracks().getTrack (firstMidi + 1); }
    juce::UndoManager& undo() { return appState.getProjectState().getUndoManager(); }
    UI::SynthStudioPanel& studio() { return inspector->getStudioPanel(); }

    // Starts a gesture and leaves it open, so a test can look at the state in mid-drag. The caller
    // ends it with onDragEnd(). The synchronous notification runs the knob's listeners before
    // setValue returns, which is why checks can follow directly without a wait.
    static void drag (juce::Slider& knob, double value)
    {
        knob.onDragStart();
        knob.setValue (value, juce::sendNotificationSync);
    }

    // As a member it is built after the base fixture's temp folder and before SetUp runs, and it
    // lasts for the whole test. The user preset test checks that the preset file lands under that
    // folder.
    testsupport::ScopedHome home { temp.getChildFile ("home") };
    // Taken from the panel and not owned here; null until SetUp has run.
    UI::OrvaneSynthInspector* inspector = nullptr;
    // The track's MIDI channel, which is also the index used to reach its slot in the engine.
    int slot = 0;
};
} // namespace

TEST_F (SynthStudioTest, AMacroPlaysFromTheProjectWhileItMovesAndIsOneUndoStep)
{
    const auto defaults = hxv::getPresetMacroDefaults (bassPreset);
    EXPECT_FALSE (studio().isModified()) << "no macro property and the preset's values";
    EXPECT_FLOAT_EQ ((float) studio().getMacroKnob (0).getValue(), defaults[0]);

    // A user's move on an AI sound turns the source from "ai" into "ai+user", while "user" stays
    // as it is. The second pass can expect the same defaults because the first ends with an undo.
    for (const auto& [before, after] : { std::pair<juce::String, juce::String> { "ai", "ai+user" }, { "user", "user" } })
    {
        track().setProperty (IDs::synthMacroSource, before, nullptr);
        // Counted after the source is set and before the drag, so the later steps + 1 measures the
        // gesture alone.
        const int steps = undo().getUndoDescriptions().size();
        auto& tone = studio().getMacroKnob (0);
        drag (tone, 0.9);
        EXPECT_NEAR (engine.getSlots().getTrackSlot (slot)->getMacros()[0], 0.9f, 1.0e-4f) << "from the project";
        EXPECT_NEAR ((double) track()[Project::synthMacroIds()[0]], 0.9, 1.0e-4) << "the project holds it at once";
        EXPECT_EQ (undo().getUndoDescriptions().size(), steps + 1) << "the gesture's one step is open";

        tone.onDragEnd();
        // Ending the drag must neither change the value nor open a second step; it is checked
        // again because the same value and count already held in mid-drag.
        EXPECT_NEAR ((double) track()[Project::synthMacroIds()[0]], 0.9, 1.0e-4);
        EXPECT_EQ (track()[IDs::synthMacroSource].toString(), after);
        EXPECT_EQ (undo().getUndoDescriptions().size(), steps + 1);
        EXPECT_EQ (undo().getUndoDescription(), "Set Synth Macro");
        EXPECT_TRUE (studio().isModified());

        ASSERT_TRUE (undo().undo());
        EXPECT_EQ (track()[IDs::synthMacroSource].toString(), before) << "the source change undoes with the macro";
        EXPECT_NEAR (engine.getSlots().getTrackSlot (slot)->getMacros()[0], defaults[0], 1.0e-4f) << "the slot follows the undo";
    }
    testsupport::writeSnapshot (panel, "synth_inspector_studio_1100x700");
}

TEST_F (SynthStudioTest, ResetAndPresetChoiceClearTheTracksOwnSound)
{
    auto& project = appState.getProjectState();
    project.getSynthSettings().setSynthMacro (firstMidi + 1, 2, 0.95f, true);
    // The baseline alone is not enough: the panel reports one only when the source also names AI,
    // so both properties are set before the sync.
    track().setProperty (IDs::synthMacroAiBaseline, "{\"tone\": 0.2}", nullptr);
    track().setProperty (IDs::synthMacroSource, "ai", nullptr);
    panel.syncSynthPanelToSelectedTrack();
    EXPECT_TRUE (studio().hasAiBaseline());

    click (studio().getResetButton());
    EXPECT_TRUE (testsupport::runUntil ([&] { return undo().getUndoDescription() == "Reset Synth Macros"; }));
    EXPECT_FALSE (project.getSynthSettings().hasSynthMacroValues (firstMidi + 1));
    EXPECT_FALSE (track().hasProperty (IDs::synthMacroAiBaseline));
    EXPECT_FALSE (studio().hasAiBaseline());

    project.getSynthSettings().setSynthMacro (firstMidi + 1, 2, 0.95f, true);
    project.getSynthSettings().setSynthDeepParams (firstMidi + 1, "{\"params\":{\"chorusMix\":0.7}}", true);
    // Both edits above are already in the history, so the one extra step expected below belongs to
    // the preset choice. That step has to cover the new instrument id, the cleared macros and the
    // cleared deep parameters, or a single undo could not bring all three back.
    const int steps = undo().getUndoDescriptions().size();
    const auto presetBefore = track()[IDs::instrumentId].toString();
    const auto other = hxv::getBuiltInSynthPresetInfo (3).id;
    studio().onPresetChosen (other);
    EXPECT_FALSE (project.getSynthSettings().hasSynthMacroValues (firstMidi + 1));
    EXPECT_TRUE (project.getSynthSettings().getSynthDeepParamsJson (firstMidi + 1).isEmpty());
    EXPECT_EQ (undo().getUndoDescriptions().size(), steps + 1) << "the choice with what it clears is one step";
    EXPECT_EQ (undo().getUndoDescription(), "Change Instrument");

    // Its undo gives back the preset and the track's own sound with it.
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (track()[IDs::instrumentId].toString(), presetBefore);
    EXPECT_TRUE (project.getSynthSettings().hasSynthMacroValues (firstMidi + 1));
    EXPECT_FALSE (project.getSynthSettings().getSynthDeepParamsJson (firstMidi + 1).isEmpty());
}

TEST_F (SynthStudioTest, AnAiBaselineNeedsOneUsableMember)
{
    // One known macro name with a number is enough, even with a value above 1 such as 1.7, and the
    // source matches in any letter case ("AI+User"). Text that is not JSON, an array, or an object
    // with only unknown names gives no baseline. The last row has a usable object but a "user"
    // source, so it is refused for the source alone.
    const struct
    {
        const char* source;
        const char* baseline;
        bool shown;
    } cases[] = {
        { "ai", "{\"drive\": 1.7}", true },      { "AI+User", "{\"space\": 0.3}", true }, { "ai", "not json", false },
        { "ai", "[0.1, 0.2]", false },           { "ai", "{\"other\": 1}", false },      { "user", "{\"tone\": 0.3}", false },
    };
    for (const auto& c : cases)
    {
        track().setProperty (IDs::synthMacroSource, c.source, nullptr);
        track().setProperty (IDs::synthMacroAiBaseline, c.baseline, nullptr);
        panel.syncSynthPanelToSelectedTrack();
        EXPECT_EQ (studio().hasAiBaseline(), c.shown) << c.source << " " << c.baseline;
    }
}

TEST_F (SynthStudioTest, DeepParametersAndDrumVoicesReachTheSlotAndTheProjectText)
{
    click (inspector->getStudioPanel().getDeepButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return inspector->isTallLayout(); }));
    panel.setSize (1100, 700);
    // setSize calls resized() only when the size changes, so the explicit call lays the panel out
    // even if it already measured 1100 by 700.
    panel.resized();

    auto* chorus = studio().getDeepKnob ("chorusMix");
    ASSERT_NE (chorus, nullptr);
    drag (*chorus, 0.66);
    // Read before onDragEnd(), so the slot has to follow the knob during the drag and not just at
    // its end.
    EXPECT_NEAR (engine.getSlots().getTrackSynthParameter (slot, hxv::chorusMixParam), 0.66f, 1.0e-4f);
    chorus->onDragEnd();
    const auto stored = util::parseJson (appState.getProjectState().getSynthSettings().getSynthDeepParamsJson (firstMidi + 1));
    EXPECT_NEAR ((double) stored["params"]["chorusMix"], 0.66, 1.0e-3);

    // An unknown name changes neither the sound nor the project's text.
    const auto before = engine.getSlots().getTrackSynthDeepParamsJson (slot);
    const auto storedBefore = appState.getProjectState().getSynthSettings().getSynthDeepParamsJson (firstMidi + 1);
    // Calls the inspector's callback directly, since no knob exists for a name the synth does not
    // know.
    inspector->onDeepParamChanged (firstMidi + 1, "noSuchParam", 0.5f);
    EXPECT_EQ (engine.getSlots().getTrackSynthDeepParamsJson (slot), before);
    EXPECT_EQ (appState.getProjectState().getSynthSettings().getSynthDeepParamsJson (firstMidi + 1), storedBefore);

    click (studio().getDrumPageButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return studio().isDrumPageShown(); }));
    testsupport::writeSnapshot (panel, "synth_inspector_studio_drums_1100x700");
    // Combo box ids start at 1 because JUCE keeps 0 for no selection, while voices count from 0.
    // Id 2 is therefore voice 1, which the checks below read as getDrumVoiceSettings (1) and as
    // "snare" in the stored text.
    studio().getDrumVoiceChoice().setSelectedId (2, juce::sendNotificationSync); // snare
    auto& tune = studio().getDrumKnob (0);
    drag (tune, 5.0);
    tune.onDragEnd();
    EXPECT_NEAR (engine.getSlots().getTrackSlot (slot)->getDrumVoiceSettings (1).tuneSemi, 5.0f, 1.0e-4f);
    const auto withDrums = util::parseJson (appState.getProjectState().getSynthSettings().getSynthDeepParamsJson (firstMidi + 1));
    EXPECT_NEAR ((double) withDrums["drums"]["snare"]["tuneSemi"], 5.0, 1.0e-3);
    EXPECT_EQ (undo().getUndoDescriptions().size() > 0, true);

    EXPECT_EQ (inspector->getHeight(), 186) << "the docked inspector grows with DEEP";
    testsupport::writeSnapshot (panel, "synth_inspector_studio_deep_1100x700");
    panel.setSize (1920, 1080);
    testsupport::writeSnapshot (panel, "synth_inspector_studio_deep_1920x1080");

    // A reselection shows the stored overrides again.
    panel.syncSynthPanelToSelectedTrack();
    EXPECT_NEAR (studio().getDeepKnob ("chorusMix")->getValue(), 0.66, 1.0e-3);
    EXPECT_NEAR (studio().getDrumVoice (1).tuneSemi, 5.0f, 1.0e-4f);
}

namespace
{
/** What a freshly opened synth makes of the project's text: the overrides a reopened copy plays. */
juce::String reopenedOverrides (const juce::String& projectText)
{
    // The text goes through a synth instead of being compared as it stands, so both sides of a
    // comparison are overrides as a synth writes them out, and a mere difference in how the
    // project words them does not count.
    hxv::BuiltInSynth synth;
    synth.applyDeepParamsJson (projectText);
    return synth.getDeepParamsJson();
}
} // namespace

TEST_F (SynthStudioTest, EachDeepOrDrumGestureIsOneNamedStepThatTheSlotPlaysUndoesAndRedoes)
{
    studio().setDeepOpen (true);
    auto& project = appState.getProjectState();
    // Reads the project again on each call, so the same helper gives the text before, during and
    // after a gesture.
    const auto stored = [&] { return project.getSynthSettings().getSynthDeepParamsJson (firstMidi + 1); };
    const auto knobDrag = [] (juce::Slider& knob, std::initializer_list<double> values, const std::function<void()>& midway)
    {
        // Sends the drag start now and the drag end when it leaves scope, so the values and the
        // midway checks all fall inside one open gesture.
        const juce::Slider::ScopedDragNotification gesture (knob);
        for (const auto value : values)
        {
            knob.setValue (value, juce::sendNotificationSync);
            midway();
        }
    };

    // The rows run in order and build on each other, since each case ends with its change redone.
    // The two chorusMix rows show that a second drag of the same knob gets a step of its own
    // instead of joining the first.
    const struct
    {
        const char* label;
        bool drumPage;
        std::function<void (const std::function<void()>&)> gesture;
        const char* stepName;
    } cases[] = {
        { "deep knob", false, [&] (auto& midway) { knobDrag (*studio().getDeepKnob ("chorusMix"), { 0.3, 0.66 }, midway); },
          "Set Synth Parameter" },
        { "second deep knob", false,
          [&] (auto& midway)
          {
              auto& knob = *studio().getDeepKnob ("chorusMix");
              // Both values are worked out before the drag begins: a knob at 0.66 goes to 0.33 and
              // then 0.165, not to a quarter of the halved value. Taking them from the current
              // value makes sure the drag really changes something.
              knobDrag (knob, { knob.getValue() * 0.5, knob.getValue() * 0.25 }, midway);
          },
          "Set Synth Parameter" },
        { "drum tune", true, [&] (auto& midway) { knobDrag (studio().getDrumKnob (0), { 3.0, 5.0 }, midway); }, "Set Drum Voice" },
        { "drum level", true, [&] (auto& midway) { knobDrag (studio().getDrumKnob (4), { -3.0, -6.0 }, midway); },
          "Set Drum Voice" },
        { "drum model", true,
          [&] (auto& midway)
          {
              // A combo box choice has no drag around it, so this single change must open and name
              // its step by itself; midway() runs once, after it.
              studio().getDrumModelChoice().setSelectedId (4, juce::sendNotificationSync); // FM
              midway();
          },
          "Set Drum Voice" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        if (c.drumPage)
        {
            click (studio().getDrumPageButton());
            ASSERT_TRUE (testsupport::runUntil ([&] { return studio().isDrumPageShown(); }));
            studio().getDrumVoiceChoice().setSelectedId (2, juce::sendNotificationSync); // snare
        }
        // Taken after the page and voice are chosen, so that moving around the panel is not
        // counted as part of the gesture.
        const auto heardBefore = engine.getSlots().getTrackSynthDeepParamsJson (slot);
        const auto storedBefore = stored();
        const int steps = undo().getUndoDescriptions().size();

        c.gesture ([&]
                   {
                       // Every value of the gesture is in the project and heard from there.
                       EXPECT_EQ (engine.getSlots().getTrackSynthDeepParamsJson (slot), reopenedOverrides (stored()));
                   });
        const auto heardAfter = engine.getSlots().getTrackSynthDeepParamsJson (slot);
        // Without this check, a gesture that did nothing could still pass the comparison with the
        // stored text.
        EXPECT_NE (heardAfter, heardBefore);
        EXPECT_EQ (heardAfter, reopenedOverrides (stored())) << "a reopened copy plays what was heard";
        EXPECT_EQ (undo().getUndoDescriptions().size(), steps + 1) << "the gesture is one step";
        EXPECT_EQ (undo().getUndoDescription(), juce::String (c.stepName));

        ASSERT_TRUE (undo().undo());
        EXPECT_EQ (stored(), storedBefore);
        EXPECT_EQ (engine.getSlots().getTrackSynthDeepParamsJson (slot), heardBefore) << "the undo is heard";
        // Redo also leaves the change in place for the next case.
        ASSERT_TRUE (undo().redo());
        EXPECT_EQ (engine.getSlots().getTrackSynthDeepParamsJson (slot), heardAfter) << "the redo is heard";
    }
}

TEST_F (SynthStudioTest, UndoingAUserPresetLoadGivesBackTheTracksOwnMacros)
{
    drag (studio().getMacroKnob (1), 0.8);
    studio().getMacroKnob (1).onDragEnd();
    juce::String error;
    ASSERT_TRUE (studio().saveUserPreset ("Bright", &error)) << error;

    auto& project = appState.getProjectState();
    // Moves macro 1 away from the saved 0.8 and gives macro 3 a value of its own, so loading the
    // preset has something to replace and the undo something to restore.
    project.getSynthSettings().setSynthMacro (firstMidi + 1, 1, 0.2f, true);
    project.getSynthSettings().setSynthMacro (firstMidi + 1, 3, 0.7f, true);
    const auto before = engine.getSlots().getTrackSlot (slot)->getMacros();
    // Confirms that the slot has taken the project's values; otherwise the comparison after the
    // undo would be with an outdated sound.
    ASSERT_NEAR (before[1], 0.2f, 1.0e-4f);

    studio().getUserPresetChoice().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (undo().getUndoDescription(), "Load Synth User Preset");
    EXPECT_NEAR (engine.getSlots().getTrackSlot (slot)->getMacros()[1], 0.8f, 1.0e-4f) << "heard from the project";

    ASSERT_TRUE (undo().undo());
    // The -1 passed in is far from both expected values, so it could not satisfy these checks if
    // it came back in place of a stored macro.
    EXPECT_NEAR (project.getSynthSettings().getSynthMacro (firstMidi + 1, 1, -1.0f), 0.2f, 1.0e-4f);
    EXPECT_NEAR (project.getSynthSettings().getSynthMacro (firstMidi + 1, 3, -1.0f), 0.7f, 1.0e-4f);
    // Covers the macros that were never set on the track as well as the two that were.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (engine.getSlots().getTrackSlot (slot)->getMacros()[i], before[i], 1.0e-4f) << "macro " << i;
    ASSERT_TRUE (undo().redo());
    EXPECT_NEAR (engine.getSlots().getTrackSlot (slot)->getMacros()[1], 0.8f, 1.0e-4f);
}

TEST_F (SynthStudioTest, UserPresetsAreSavedAndLoadedAsOneStep)
{
    drag (studio().getMacroKnob (1), 0.8);
    studio().getMacroKnob (1).onDragEnd();
    juce::String error;
    ASSERT_TRUE (studio().saveUserPreset ("Fat Sub", &error)) << error;
    const auto file = studio().getPresetStore().getFile();
    EXPECT_TRUE (file.getFullPathName().startsWith (temp.getFolder().getFullPathName())) << "never the user's own file";
    EXPECT_EQ (util::parseJsonFile (file)["format"].toString(), "synth_user_presets_v1");
    const auto saved = studio().getPresetStore().load();
    // Fatal because saved[0] is read further down.
    ASSERT_EQ (saved.size(), 1);

    // Clears the track's macros first, so the 0.8 found after loading must come from the preset
    // and not from the earlier drag.
    appState.getProjectState().getSynthSettings().resetSynthMacros (firstMidi + 1, true);
    studio().getUserPresetChoice().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (undo().getUndoDescription(), "Load Synth User Preset");
    EXPECT_NEAR ((double) track()[Project::synthMacroIds()[1]], 0.8, 1.0e-4);
    EXPECT_EQ (track()[IDs::synthMacroSource].toString(), "user");
    EXPECT_EQ (track()[IDs::synthUserPresetId].toString(), saved[0].id);
    EXPECT_NEAR (engine.getSlots().getTrackSlot (slot)->getMacros()[1], 0.8f, 1.0e-4f);
}

TEST_F (SynthStudioTest, ThePoppedOutStudioSynthGrowsWithDeepAndChoosingTheDefaultVoiceLeavesIt)
{
    click (inspector->getPopOutButton());
    // The click is given time to take effect: the window is looked up only once the panel reports
    // one.
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getSynthWindow() != nullptr; }));
    auto* window = panel.getSynthWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Orvane Studio Synth - Bass");
    // The content grows and shrinks; the window's close strip stays above it.
    const int titleBar = window->getTitleBarHeight() + FloatingToolWindow::closeStripHeight;
    ASSERT_NE (window->getContentComponent(), nullptr);
    studio().setDeepOpen (true);
    // Opening DEEP must resize the window and its content together: the content goes from 260 to
    // 340 and the window by the same 80, with the title bar and close strip added on top in both
    // states.
    EXPECT_EQ (window->getHeight(), titleBar + 340);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 340);
    testsupport::writeSnapshot (*window, "synth_window_studio_deep");
    studio().setDeepOpen (false);
    EXPECT_EQ (window->getHeight(), titleBar + 260);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 260);

    // Without a main component the choice is only recorded: the panel never loads a slot itself.
    panel.removeListener (&recorder);
    studio().getPresetChoice().setSelectedId (1, juce::sendNotificationSync); // the default voice
    EXPECT_EQ (track()[IDs::instrumentId].toString(), "default_sine") << "the panel records the choice";
    // The project now names the default voice while the slot still holds the bass preset, which
    // shows that the panel left the loading to its listener.
    EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (slot), bassPreset) << "the panel reached the engine beside the project";
    // Puts the fixture's listener back, so the panel is left with the listener it had before.
    panel.addListener (&recorder);
}
