/*
 * Checks the mixer's setters and getters on a ProjectState: limits on the values, bad track and
 * return indices, and the undo steps that the changes make. The tests change the state through
 * getMixer and then read the tree directly, so they see what is stored and not just what a getter
 * reports. The undo tests rely on actions gathering in the open transaction until a new one
 * begins: toggles open one, while volume changes join the one that is open.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

#include <gtest/gtest.h>

#include <limits>

namespace IDs = Project::IDs;

namespace
{
// The upper limit for gains, as a float. GainsAreClamped widens it to double, because the tree
// holds the clamped float in that form and the exact decimal would differ.
constexpr float maxGain = 3.9810717f;

TEST (ProjectStateMixer, WithoutMixerGettersReadDefaultsAndSettersDoNothing)
{
    Project::ProjectState state;
    // Removes the mixer without an undo step; the history and flag are then reset, so the checks
    // at the end see the setters alone.
    state.tree.removeChild (state.getMixerNode(), nullptr);
    state.undoManager.clearUndoHistory();
    state.dirty = false;

    EXPECT_FALSE (state.getMixer().isMasterMuted());
    EXPECT_EQ (state.getMixer().getMasterVolume(), 1.0f);
    EXPECT_FALSE (state.getMixer().isAuxReturnMuted (0));
    EXPECT_EQ (state.getMixer().getAuxReturnLevel (1), 1.0f);

    state.getMixer().setMasterMuted (true);
    state.getMixer().setMasterVolume (0.5f);
    state.getMixer().setAuxReturnMuted (0, true);
    state.getMixer().setAuxReturnLevel (1, 0.5f);
    state.getMixer().setTrackMute (0, true);
    // The setters must not build a new mixer in order to store their value.
    EXPECT_FALSE (state.tree.getChildWithName (IDs::MIXER).isValid());
    EXPECT_FALSE (state.dirty);
    EXPECT_FALSE (state.undoManager.canUndo());
}

TEST (ProjectStateMixer, GainsAreClamped)
{
    // The input is a float and the tree holds a double, so the value inside the limits is 0.5,
    // which both types hold exactly.
    struct GainCase
    {
        float input;
        double stored;
    };
    const GainCase cases[] = { { 5.0f, (double) maxGain }, { -1.0f, 0.0 }, { 0.5f, 0.5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        // A new state for each case, so a setter that did nothing could not pass on the value of
        // the case before.
        Project::ProjectState state;
        state.getMixer().setMasterVolume (c.input);
        state.getMixer().setAuxReturnLevel (0, c.input);
        state.getMixer().setAuxReturnLevel (1, c.input);
        state.getMixer().setTrackVolume (2, c.input);

        const auto mixer = state.getMixerNode();
        EXPECT_DOUBLE_EQ ((double) mixer.getProperty (IDs::masterVolume), c.stored);
        EXPECT_DOUBLE_EQ ((double) mixer.getProperty (IDs::returnALevel), c.stored);
        EXPECT_DOUBLE_EQ ((double) mixer.getProperty (IDs::returnBLevel), c.stored);
        EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (2).getProperty (IDs::volume), c.stored);
    }
}

TEST (ProjectStateMixer, StoredValuesAboveTheLimitReadClamped)
{
    Project::ProjectState state;
    // Written straight into the tree, past the clamping setters. The text "9.5" must be read as a
    // number and then limited, so the getters have to clamp as well.
    state.getMixerNode().setProperty (IDs::masterVolume, "9.5", nullptr); // as a file holds it
    state.getMixerNode().setProperty (IDs::returnBLevel, 7.0, nullptr);
    EXPECT_FLOAT_EQ (state.getMixer().getMasterVolume(), maxGain);
    EXPECT_FLOAT_EQ (state.getMixer().getAuxReturnLevel (1), maxGain);
    // There is no return 2, so the getter gives the default of 1.0.
    EXPECT_EQ (state.getMixer().getAuxReturnLevel (2), 1.0f);
}

TEST (ProjectStateMixer, AuxReturnsOutsideZeroAndOneAreIgnored)
{
    Project::ProjectState state;
    state.getMixer().setAuxReturnMuted (2, true);
    state.getMixer().setAuxReturnLevel (-1, 0.2f);
    // The track exists but the send does not: nothing is stored, and no empty undo step is left
    // behind.
    state.getMixer().setTrackSend (0, 2, 0.5f);
    EXPECT_FALSE (state.getMixer().isAuxReturnMuted (2));
    EXPECT_FALSE (state.dirty);
    EXPECT_FALSE (state.undoManager.canUndo());

    state.getMixer().setAuxReturnMuted (1, true);
    EXPECT_TRUE (state.getMixer().isAuxReturnMuted (1));
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Toggle Aux Return Mute");
}

TEST (ProjectStateMixer, TogglesAreNamedUndoSteps)
{
    // A toggle with the name of its undo step and a way to read it back, from the mixer or from
    // the track's own node.
    struct ToggleCase
    {
        const char* name;
        std::function<void (Project::ProjectState&)> toggle;
        std::function<bool (Project::ProjectState&)> read;
    };

    const ToggleCase cases[] = {
        { "Toggle Master Mute", [] (auto& s) { s.getMixer().setMasterMuted (true); }, [] (auto& s) { return s.getMixer().isMasterMuted(); } },
        { "Toggle Mute", [] (auto& s) { s.getMixer().setTrackMute (1, true); },
          [] (auto& s) { return (bool) s.getTracks().getTrack (1).getProperty (IDs::mute); } },
        { "Toggle Solo", [] (auto& s) { s.getMixer().setTrackSolo (1, true); },
          [] (auto& s) { return (bool) s.getTracks().getTrack (1).getProperty (IDs::solo); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Project::ProjectState state;
        c.toggle (state);
        EXPECT_TRUE (c.read (state));
        EXPECT_EQ (state.undoManager.getUndoDescription(), juce::String (c.name));
        // One undo must take the toggle back, which shows that its change is in the step that
        // carries the name.
        EXPECT_TRUE (state.undoManager.undo());
        EXPECT_FALSE (c.read (state));
    }
}

// A new project has four tracks, so track 9 has to be made first. Its creation lies outside the
// solo step: one undo clears the solo and leaves the track in place.
TEST (ProjectStateMixer, SoloOnAMissingTrackCreatesItInThePreviousStep)
{
    Project::ProjectState state;
    state.getMixer().setTrackSolo (9, true);
    ASSERT_TRUE (state.getTracks().getTrack (9).isValid());
    EXPECT_TRUE ((bool) state.getTracks().getTrack (9).getProperty (IDs::solo));

    EXPECT_TRUE (state.undoManager.undo());
    ASSERT_TRUE (state.getTracks().getTrack (9).isValid());
    EXPECT_FALSE ((bool) state.getTracks().getTrack (9).getProperty (IDs::solo));
}

TEST (ProjectStateMixer, FaderDragJoinsTheOpenStepAsOneAction)
{
    Project::ProjectState state;
    state.getMixer().setTrackMute (0, true);

    // No transaction begins here, so the volumes join the mute's step. Successive changes of one
    // property in a transaction merge, so 0.1, 0.2, 0.3 and 0.4 become one action from the default
    // to 0.4.
    for (float gain : { 0.1f, 0.2f, 0.3f, 0.4f })
        state.getMixer().setTrackVolume (0, gain);

    EXPECT_EQ (state.undoManager.getUndoDescription(), "Toggle Mute");
    EXPECT_EQ (state.undoManager.getNumActionsInCurrentTransaction(), 2); // mute, then one merged volume change

    // Since both actions share a step, one undo takes back the volume and the mute together.
    EXPECT_TRUE (state.undoManager.undo());
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (0).getProperty (IDs::volume),
                      Project::defaultTrackVolume);
    EXPECT_FALSE ((bool) state.getTracks().getTrack (0).getProperty (IDs::mute));
}

TEST (ProjectStateMixer, PanWidthAndSends)
{
    Project::ProjectState state;
    // Kept to the range the engine plays, as volume and sends are.
    state.getMixer().setTrackPan (1, 1.5f);
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (1).getProperty (IDs::pan), 1.0);

    state.getMixer().setTrackStereoWidth (1, 2.5f);
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (1).getProperty (IDs::stereoWidth), 2.0);

    // Unlike solo, setting the width of a missing track does not create it.
    state.getMixer().setTrackStereoWidth (12, 0.5f);
    EXPECT_FALSE (state.getTracks().getTrack (12).isValid());

    // Sends are kept from 0 to 1: 1.4 is stored as 1 and -0.5 as 0.
    state.getMixer().setTrackSend (2, 0, 1.4f);
    state.getMixer().setTrackSend (2, 1, -0.5f);
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (2).getProperty (IDs::sendA), 1.0);
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (2).getProperty (IDs::sendB), 0.0);
}

// NaN needs a check of its own, because comparisons with it are false and a plain clamp can let it
// through. Infinity is dropped too, not cut to the upper limit, so the volume stays at its
// default.
TEST (ProjectStateMixer, NonFiniteValuesNeverReachTheTree)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Project::ProjectState state;
    state.getMixer().setMasterVolume (nan);
    state.getMixer().setTrackVolume (0, std::numeric_limits<float>::infinity());
    state.getMixer().setTrackPan (0, nan);
    state.getMixer().setTrackSend (0, 0, nan);
    state.getMixer().setTrackStereoWidth (0, nan);
    state.getMixer().setAuxReturnLevel (0, nan);

    EXPECT_FALSE (state.dirty);
    EXPECT_DOUBLE_EQ ((double) state.getTracks().getTrack (0).getProperty (IDs::volume),
                      Project::defaultTrackVolume);
}

TEST (ProjectStateMixer, NegativeTrackIndexDoesNothing)
{
    Project::ProjectState state;
    state.getMixer().setTrackMute (-1, true);
    state.getMixer().setTrackVolume (-1, 0.3f);
    state.getMixer().setTrackSolo (-2, true);
    EXPECT_FALSE (state.dirty);
    // Still the four tracks of a new project: a negative index must not create a track, as a
    // missing positive one can.
    EXPECT_EQ (state.getMixerNode().getNumChildren(), 4);
}
} // namespace


// The history keeps a bounded number of steps, each fader gesture one of them whatever its size:
// past the bound the oldest gestures go, and the state says once that it is full, until the history
// starts over with a load or an import.
TEST (ProjectStateMixer, TheHistoryKeepsItsNumberOfGesturesAndSaysWhenItIsFull)
{
    Project::ProjectState state;
    int told = 0;
    state.getUndoHistory().onFull = [&told] { ++told; };
    constexpr int kept = Project::UndoHistory::stepsKept;
    // Gives 0.005 to 0.5, below the gain limit, so nothing is clamped. It repeats every 100
    // gestures, but neighbours differ: gesture 99 ends at 0.5 and gesture 100 at 0.005. An undo
    // that took back too much or too little would therefore show.
    const auto gain = [] (int g) { return (float) (g % 100 + 1) / 200.0f; };
    const auto gesture = [&] (int g)
    {
        // A new transaction for each gesture; without it all of them would merge into one step.
        // The 20 changes inside it merge into one action that ends at gain (g).
        state.undoManager.beginNewTransaction ("Volume Track 1");

        for (int step = 1; step <= 20; ++step)
            state.getMixer().setTrackVolume (0, gain (g) * (float) step / 20.0f);

        // What the message loop does between two gestures.
        state.undoManager.dispatchPendingMessages();
    };

    // One gesture short of the limit, so the next one must be what fills the history.
    for (int g = 0; g < kept - 1; ++g)
        gesture (g);

    EXPECT_FALSE (state.getUndoHistory().isFull());
    EXPECT_EQ (told, 0);
    gesture (kept - 1);
    EXPECT_TRUE (state.getUndoHistory().isFull());

    // After these, gestures 0 to kept + 499 have been made and the oldest 500 are gone, so the
    // history holds 500 to kept + 499.
    for (int g = kept; g < kept + 500; ++g)
        gesture (g);

    EXPECT_EQ (state.undoManager.getUndoDescriptions().size(), kept);
    EXPECT_EQ (state.undoManager.getNumActionsInCurrentTransaction(), 1) << "a gesture is one action";
    EXPECT_EQ (told, 1);

    // Each kept step takes back exactly one gesture, back to the oldest kept one.
    for (int g = kept + 499; g > 500; --g)
    {
        ASSERT_TRUE (state.undoManager.undo());
        ASSERT_FLOAT_EQ ((float) (double) state.getTracks().getTrack (0).getProperty (IDs::volume),
                         gain (g - 1))
            << g;
    }

    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_FALSE (state.undoManager.canUndo());
    // Gesture 500 is undone and 499 can no longer be, so the volume rests at gain (499), which is
    // (99 + 1) / 200 = 0.5, and not at the default of a new track.
    EXPECT_FLOAT_EQ ((float) (double) state.getTracks().getTrack (0).getProperty (IDs::volume), gain (499));

    state.getUndoHistory().startOver();
    EXPECT_FALSE (state.getUndoHistory().isFull());
}
