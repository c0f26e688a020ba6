/*
 * Checks the synth settings stored as properties on a track: default synth parameters, the deep
 * parameter text and the numbered macros. Writes go through getSynthSettings, and the results are
 * read back from the track node, the undo manager and the dirty flag. The common rule is that a
 * write which changes nothing, or is refused, adds no undo step. The history is cleared between
 * stages of a test so that canUndo answers for the latest call.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/SynthMacros.h"

#include <gtest/gtest.h>

#include <limits>

namespace IDs = Project::IDs;

namespace
{
// Adds an audio track straight to the mixer node, without the undo manager. The returned ValueTree
// shares its data with the project, so a test can watch the track through it. Undo history and
// dirty flag are reset last, so whatever they show later comes from the calls under test.
juce::ValueTree addAudioTrack (Project::ProjectState& state, int index)
{
    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::index, index, nullptr);
    track.setProperty (IDs::trackType, "audio", nullptr);
    state.getTracks().applyTrackDefaults (track);
    state.getMixerNode().appendChild (track, nullptr);
    state.undoManager.clearUndoHistory();
    state.dirty = false;
    return track;
}

TEST (ProjectStateSynth, DefaultSynthParameterIsOneUndoStepOnlyWhenItChanges)
{
    Project::ProjectState state;

    // 16000 is already the value of a new track, as the undo further down confirms, so nothing is
    // recorded.
    state.getSynthSettings().setDefaultSynthParameter (0, IDs::defaultSynthCutoff, 16000.0);
    EXPECT_FALSE (state.undoManager.canUndo());

    state.getSynthSettings().setDefaultSynthParameter (0, IDs::defaultSynthCutoff, 900.0);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Set Default Synth Parameter");
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (0).getProperty (IDs::defaultSynthCutoff), 900.0);

    EXPECT_TRUE (state.undoManager.undo());
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (0).getProperty (IDs::defaultSynthCutoff), 16000.0);

    state.undoManager.clearUndoHistory();
    // Three refused writes: a property that is not a synth parameter, a negative track index and a
    // value that is not a number.
    state.getSynthSettings().setDefaultSynthParameter (0, IDs::volume, 0.1);
    state.getSynthSettings().setDefaultSynthParameter (-1, IDs::defaultSynthCutoff, 100.0);
    state.getSynthSettings().setDefaultSynthParameter (0, IDs::defaultSynthCutoff, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE (state.undoManager.canUndo());
    // The expected value goes through float because 0.8f widened to double is not equal to the
    // double 0.8.
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (0).getProperty (IDs::volume), (double) 0.8f);

    // Track 8 must exist after the write, with the value on it.
    state.getSynthSettings().setDefaultSynthParameter (8, IDs::defaultSynthWaveform, 3);
    ASSERT_TRUE (state.getTracks().getTrack (8).isValid());
    EXPECT_EQ ((int) state.getTracks().getTrack (8).getProperty (IDs::defaultSynthWaveform), 3);
}

TEST (ProjectStateSynth, DeepParams)
{
    Project::ProjectState state;

    // Blank text has nothing to store, so it must not bring track 6 into being either.
    state.getSynthSettings().setSynthDeepParams (6, "   ", true);
    EXPECT_FALSE (state.getTracks().getTrack (6).isValid());
    EXPECT_FALSE (state.undoManager.canUndo());

    // Outer spaces are trimmed before storing, while the space inside the braces stays.
    state.getSynthSettings().setSynthDeepParams (1, "  {\"osc\": 2}  ", true);
    EXPECT_EQ (state.getSynthSettings().getSynthDeepParamsJson (1), "{\"osc\": 2}");
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Set Synth Deep Params");

    state.undoManager.clearUndoHistory();
    // Equals the stored text once that was trimmed, so there is no change to record.
    state.getSynthSettings().setSynthDeepParams (1, "{\"osc\": 2}", true);
    EXPECT_FALSE (state.undoManager.canUndo());

    // The text is stored as given, without a check that it is JSON. Passing false as the last
    // argument stores it without an undo step.
    state.getSynthSettings().setSynthDeepParams (1, "not json", false);
    EXPECT_EQ (state.getSynthSettings().getSynthDeepParamsJson (1), "not json");
    EXPECT_FALSE (state.undoManager.canUndo());

    // Empty text removes the property instead of storing an empty string, and the step gets its
    // own description.
    state.getSynthSettings().setSynthDeepParams (1, "", true);
    EXPECT_FALSE (state.getTracks().getTrack (1).hasProperty (IDs::synthDeepParamsJson));
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Reset Synth Deep Params");
    EXPECT_TRUE (state.undoManager.undo());
    EXPECT_EQ (state.getSynthSettings().getSynthDeepParamsJson (1), "not json");
}

TEST (ProjectStateSynth, MacroValuesAreClampedAndMarkTheSource)
{
    // Values are clamped to 0..1, so 1.7 becomes 1.0 and -0.3 becomes 0.0. NaN can't be clamped by
    // comparison and is stored as the middle, 0.5. 0.25 is exact in both float and double, so the
    // strict comparison holds.
    const std::pair<float, double> cases[] = { { 1.7f, 1.0 },
                                               { -0.3f, 0.0 },
                                               { std::numeric_limits<float>::quiet_NaN(), 0.5 },
                                               { 0.25f, 0.25 } };

    for (auto [input, stored] : cases)
    {
        SCOPED_TRACE (input);
        // A new project for each case, so the undo description can't come from the case before.
        Project::ProjectState state;
        state.getSynthSettings().setSynthMacro (0, 2, input, true);
        const auto track = state.getTracks().getTrack (0);
        EXPECT_DOUBLE_EQ ((double) track.getProperty (IDs::synthMacroDrive), stored);
        EXPECT_EQ (track.getProperty (IDs::synthMacroSource).toString(), "user");
        EXPECT_EQ (state.undoManager.getUndoDescription(), "Set Synth Macro");
    }

    Project::ProjectState state;
    state.getTracks().getTrack (1).setProperty (IDs::synthMacroSource, "ai", nullptr);
    // With false the value counts as not set by the user: the source stays "ai" and no undo step
    // is made.
    state.getSynthSettings().setSynthMacro (1, 0, 0.4f, false);
    EXPECT_EQ (state.getTracks().getTrack (1).getProperty (IDs::synthMacroSource).toString(), "ai");
    EXPECT_FALSE (state.undoManager.canUndo());
}

TEST (ProjectStateSynth, MacroReadsFallBack)
{
    Project::ProjectState state;
    addAudioTrack (state, 5);
    // Written directly to the track to get past the clamping in setSynthMacro, so the reading side
    // has to cope with the values itself.
    state.getTracks().getTrack (0).setProperty (IDs::synthMacroTone, 1.25, nullptr);
    state.getTracks().getTrack (0).setProperty (IDs::synthMacroSpace, "nan", nullptr);

    // The stored 1.25 is clamped on reading and gives 1.0, not the fallback of 0.3.
    EXPECT_EQ (state.getSynthSettings().getSynthMacro (0, 0, 0.3f), 1.0f);
    // The fallback comes back for, in turn, a stored "nan", a macro number past the last one, a
    // macro with no value, an audio track and a negative track index.
    EXPECT_EQ (state.getSynthSettings().getSynthMacro (0, 7, 0.3f), 0.3f);
    EXPECT_EQ (state.getSynthSettings().getSynthMacro (0, 8, 0.3f), 0.3f);
    EXPECT_EQ (state.getSynthSettings().getSynthMacro (0, 1, 0.3f), 0.3f);
    EXPECT_EQ (state.getSynthSettings().getSynthMacro (5, 0, 0.3f), 0.3f);
    EXPECT_EQ (state.getSynthSettings().getSynthMacro (-1, 0, 0.3f), 0.3f);
    EXPECT_TRUE (state.getSynthSettings().hasSynthMacro (0, 0));
    EXPECT_FALSE (state.getSynthSettings().hasSynthMacro (0, 8));
    EXPECT_TRUE (state.getSynthSettings().hasSynthMacroValues (0));
    EXPECT_FALSE (state.getSynthSettings().hasSynthMacroValues (1));
}

TEST (ProjectStateSynth, ResetMacrosKeepsTheAiBaseline)
{
    Project::ProjectState state;
    state.getSynthSettings().setSynthMacro (2, 0, 0.4f, true);
    state.getSynthSettings().setSynthMacro (2, 5, 0.6f, true);
    auto track = state.getTracks().getTrack (2);
    track.setProperty (IDs::synthUserPresetId, "preset_1", nullptr);
    // The baseline and the deep parameters are put here to prove that the reset leaves them alone.
    track.setProperty (IDs::synthMacroAiBaseline, "{...}", nullptr);
    track.setProperty (IDs::synthDeepParamsJson, "{}", nullptr);

    state.getSynthSettings().resetSynthMacros (2, true);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Reset Synth Macros");
    // The track handle shares its data with the project, so it shows the state after the reset
    // without being fetched again.
    for (auto& id : Project::synthMacroIds())
        EXPECT_FALSE (track.hasProperty (id));
    EXPECT_FALSE (track.hasProperty (IDs::synthMacroSource));
    EXPECT_FALSE (track.hasProperty (IDs::synthUserPresetId));
    EXPECT_TRUE (track.hasProperty (IDs::synthMacroAiBaseline));
    EXPECT_TRUE (track.hasProperty (IDs::synthDeepParamsJson));

    state.undoManager.clearUndoHistory();
    // Nothing is left to remove the second time, so no step is added.
    state.getSynthSettings().resetSynthMacros (2, true);
    EXPECT_FALSE (state.undoManager.canUndo());
}

TEST (ProjectStateSynth, AudioTracksAreNeverChanged)
{
    Project::ProjectState state;
    auto audio = addAudioTrack (state, 5);
    const auto before = audio.createCopy();

    // Each call here would change a MIDI track or could do so; on an audio track they must leave
    // the node and the dirty flag untouched.
    state.getSynthSettings().setDefaultSynthParameter (5, IDs::defaultSynthCutoff, 100.0);
    state.getSynthSettings().setSynthDeepParams (5, "{}", true);
    state.getSynthSettings().setSynthMacro (5, 0, 0.5f, true);
    state.getSynthSettings().resetSynthMacros (5, true);

    EXPECT_TRUE (audio.isEquivalentTo (before));
    EXPECT_FALSE (state.dirty);
    EXPECT_TRUE (state.getSynthSettings().getSynthDeepParamsJson (5).isEmpty());
}

TEST (ProjectStateSynth, MacroPropertyTest)
{
    for (auto& id : Project::synthMacroIds())
        EXPECT_TRUE (Project::isSynthMacroProperty (id));

    // The baseline and the preset id count as macro properties although a reset treats them
    // differently: it removes the preset id and keeps the baseline.
    EXPECT_TRUE (Project::isSynthMacroProperty (IDs::synthMacroAiBaseline));
    EXPECT_TRUE (Project::isSynthMacroProperty (IDs::synthUserPresetId));
    EXPECT_FALSE (Project::isSynthMacroProperty (IDs::synthDeepParamsJson));
    // The order of the list matters, and place 4 must stay the release macro.
    EXPECT_EQ (Project::synthMacroIds()[4], IDs::synthMacroRelease);
}
} // namespace
