/*
 * Checks how a kit of 16 pads is turned into value tree nodes and back, and how kits are stored on
 * tracks and on the project. The first tests work on bare nodes and look at field order, types,
 * gain limits and missing pads. The later ones go through ProjectState, where a chop writes the
 * project kit and a track's kit together, and they call settle before the part whose undo history
 * they measure.
 */
#include "engine/pads/MpcPadSettings.h"
#include "project/Identifiers.h"
#include "project/PadNodes.h"
#include "project/ProjectState.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace IDs = Project::IDs;
using PadKit = std::array<hxv::MpcPadSettings, 16>;

// Pad i gets note 36 + i and the prefix with i + 1, so pad 0 of makeKit ("A") is "A1" on note 36
// and pad 15 is "A16" on note 51.
PadKit makeKit (const juce::String& prefix)
{
    PadKit kit;

    for (int i = 0; i < 16; ++i)
    {
        kit[(size_t) i] = hxv::MpcPadSettings::forNote (36 + i);
        kit[(size_t) i].name = prefix + juce::String (i + 1);
    }

    return kit;
}

using projecttest::settle;

TEST (PadKit, PadNodeMirrorsEveryField)
{
    hxv::MpcPadSettings pad;
    pad.name = "Snare";
    pad.midiNote = 38;
    pad.keyCode = 'W';
    pad.sourceType = hxv::MpcPadSettings::libraryInstrument;
    pad.samplePath = "/samples/snare.wav";
    pad.instrumentId = "lib:snare";
    pad.rootNote = 40;
    // The float fields hold values that are exact in binary, such as 1.25 and -0.5, so after
    // widening they equal the double literals in the table. A value like 0.8f would not.
    pad.volume = 1.25f;
    pad.pan = -0.5f;
    pad.tune = 3.5f;
    pad.muteGroup = 7;
    pad.playMode = hxv::MpcPadSettings::noteOn;
    pad.polyphonyMode = hxv::MpcPadSettings::mono;
    pad.padMuted = true;
    pad.reverse = true;
    // Both positions lie above 4294967295, so a 32-bit store on the way would change them.
    pad.sliceStartSample = 5000000000LL;
    pad.sliceEndSample = 5000044100LL;
    pad.sampleStartFrac = 0.25f;
    pad.sampleEndFrac = 0.75f;
    pad.attackMs = 10.0f;
    pad.decayMs = 200.0f;
    pad.releaseMs = 300.0f;
    pad.filterCutoffHz = 8000.0f;
    pad.muteTargets = { 1, 2, -1, 15 };
    pad.gainDb = -6.0f;

    juce::ValueTree node (IDs::PAD);
    Project::writePadNode (node, 3, pad, nullptr);

    struct Expected
    {
        const juce::Identifier& property;
        juce::var value;
    };
    // The rows stand in the order writePadNode sets the properties, because the loop below
    // compares names by position as well as values.
    const Expected expected[] = {
        { IDs::index, 3 },
        { IDs::name, "Snare" },
        { IDs::midiNote, 38 },
        { IDs::keyCode, (int) 'W' },
        { IDs::sourceType, 2 },
        { IDs::samplePath, "/samples/snare.wav" },
        { IDs::instrumentId, "lib:snare" },
        { IDs::rootNote, 40 },
        { IDs::volume, 1.25 },
        { IDs::pan, -0.5 },
        { IDs::tune, 3.5 },
        { IDs::muteGroup, 7 },
        { IDs::playMode, 1 },
        { IDs::polyphonyMode, 1 },
        { IDs::padMuted, true },
        { IDs::padReverse, true },
        { IDs::sliceStartSample, (juce::int64) 5000000000LL },
        { IDs::sliceEndSample, (juce::int64) 5000044100LL },
        { IDs::sampleStartFrac, 0.25 },
        { IDs::sampleEndFrac, 0.75 },
        { IDs::attackMs, 10.0 },
        { IDs::decayMs, 200.0 },
        { IDs::releaseMs, 300.0 },
        { IDs::filterCutoffHz, 8000.0 },
        { IDs::muteTarget0, 1 },
        { IDs::muteTarget1, 2 },
        { IDs::muteTarget2, -1 },
        { IDs::muteTarget3, 15 },
        { IDs::gainDb, -6.0 },
    };

    // This must stop the test on a mismatch: the loop runs to the node's property count and
    // indexes the table with it, so an extra property would read past the end.
    ASSERT_EQ (node.getNumProperties(), (int) std::size (expected));

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.property.toString());
        EXPECT_EQ (node.getPropertyName (i), e.property);
        EXPECT_EQ (node[e.property], e.value);
    }

    // Equality of juce::var converts between number types, so the comparison above cannot tell a
    // 64-bit integer or a double from another numeric type. The stored types are checked
    // separately.
    EXPECT_TRUE (node[IDs::sliceEndSample].isInt64());
    EXPECT_TRUE (node[IDs::volume].isDouble());
}

// A pad read back from its node, as written and as a saved file gives it back, is the pad written.
TEST (PadKit, PadNodeReadsBackThePadItHolds)
{
    auto pad = hxv::MpcPadSettings::forNote (41);
    pad.name = "Slice 6";
    pad.sourceType = hxv::MpcPadSettings::sampleFile;
    pad.samplePath = "/clips/Hit.wav";
    pad.volume = 0.8f;
    pad.gainDb = 4.5f;
    pad.tune = -2.0f;
    pad.muteGroup = 1;
    pad.playMode = hxv::MpcPadSettings::noteOn;
    pad.polyphonyMode = hxv::MpcPadSettings::mono;
    pad.reverse = true;
    pad.sliceStartSample = 22050;
    pad.sliceEndSample = 5000044100LL;
    pad.muteTargets = { 3, -1, -1, 9 };

    juce::ValueTree node (IDs::PAD);
    Project::writePadNode (node, 5, pad, nullptr);
    // Going through XML text turns the numbers and flags into strings, so this copy tests that
    // readPadNode converts text as well as typed values.
    const auto saved = juce::ValueTree::fromXml (node.toXmlString());

    for (const auto& source : { node, saved })
    {
        const auto read = Project::readPadNode (source);
        juce::ValueTree again (IDs::PAD);
        Project::writePadNode (again, 5, read, nullptr);
        EXPECT_TRUE (again.isEquivalentTo (node)) << again.toXmlString() << node.toXmlString();
        EXPECT_EQ (read.sliceEndSample, 5000044100LL);
        EXPECT_EQ (read.samplePath, "/clips/Hit.wav");
    }

    // A node that lacks fields keeps the fresh pad's values for them.
    juce::ValueTree sparse (IDs::PAD);
    // Only the note is given. The root note follows it to 40 because the starting pad is the one
    // forNote makes for that note, not one fixed default.
    sparse.setProperty (IDs::midiNote, 40, nullptr);
    const auto read = Project::readPadNode (sparse);
    EXPECT_EQ (read.rootNote, 40);
    EXPECT_FLOAT_EQ (read.releaseMs, hxv::MpcPadSettings::forNote (40).releaseMs);
    EXPECT_EQ (read.sliceEndSample, 0);
}

TEST (PadKit, GainIsClampedAndOnlyKeptWhenNotZero)
{
    struct GainCase
    {
        float gainDb;
        bool stored;
        double expected;
    };
    // Gain is limited to -24..24, so 30 is stored as 24. A value as small as 0.00005 counts as
    // zero, and NaN and infinity are treated as zero too rather than clamped.
    const GainCase cases[] = {
        { 0.00005f, false, 0.0 }, { 0.0f, false, 0.0 }, { 30.0f, true, 24.0 },
        { -30.0f, true, -24.0 },  { 6.0f, true, 6.0 },  { std::nanf (""), false, 0.0 },
        { INFINITY, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gainDb);
        juce::ValueTree node (IDs::PAD);
        node.setProperty (IDs::gainDb, 12.0, nullptr); // an earlier value goes when the new one is 0

        auto pad = hxv::MpcPadSettings::forNote (36);
        pad.gainDb = c.gainDb;
        Project::writePadNode (node, 0, pad, nullptr);

        EXPECT_EQ (node.hasProperty (IDs::gainDb), c.stored);
        if (c.stored)
        {
            EXPECT_DOUBLE_EQ ((double) node[IDs::gainDb], c.expected);
        }
    }
}

TEST (PadKit, WritingAKitKeepsForeignPadsAndAddsMissingOnes)
{
    juce::ValueTree full (IDs::MPC_PADS);
    for (int index : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20 })
    {
        juce::ValueTree pad (IDs::PAD);
        pad.setProperty (IDs::index, index, nullptr);
        pad.setProperty (IDs::name, "old", nullptr);
        full.appendChild (pad, nullptr);
    }

    Project::writePadNodes (full, makeKit ("New "), nullptr);
    // Still 17: pads 0 to 15 are rewritten in place, and the one with index 20, outside the 16
    // pads of a kit, keeps its old name.
    ASSERT_EQ (full.getNumChildren(), 17);
    EXPECT_EQ (full.getChild (0)[IDs::name].toString(), "New 1");
    EXPECT_EQ (full.getChild (15)[IDs::name].toString(), "New 16");
    EXPECT_EQ (full.getChild (16)[IDs::name].toString(), "old");

    juce::ValueTree half (IDs::MPC_PADS);
    for (int index = 0; index < 8; ++index)
    {
        juce::ValueTree pad (IDs::PAD);
        pad.setProperty (IDs::index, index, nullptr);
        half.appendChild (pad, nullptr);
    }

    // The eight missing pads are appended in index order after those already there. Pad 8 is new
    // and carries note 36 + 8 = 44.
    Project::writePadNodes (half, makeKit ("P"), nullptr);
    ASSERT_EQ (half.getNumChildren(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ ((int) half.getChild (i)[IDs::index], i);
    EXPECT_EQ ((int) half.getChild (8)[IDs::midiNote], 44);
}

TEST (PadKit, TrackKitStoreWithAndWithoutUndo)
{
    Project::ProjectState state;
    settle (state);

    // Name and path are stored trimmed. The undo manager is passed in, and a single undo has to
    // take back both the pads and the kit name.
    state.getPadKits().setTrackPadKit (1, makeKit ("A"), "  Boom Kit ", " /kits/boom ", &state.undoManager);
    auto track = state.getTracks().getTrack (1);
    EXPECT_EQ (track[IDs::mpcKitName].toString(), "Boom Kit");
    EXPECT_EQ (track[IDs::mpcKitPath].toString(), "/kits/boom");
    EXPECT_EQ (track.getChildWithName (IDs::MPC_PADS).getNumChildren(), 16);
    EXPECT_TRUE (state.undoManager.canUndo());
    state.undoManager.undo();
    // The track variable is a handle to the shared node, not a copy, so it shows the state after
    // the undo.
    EXPECT_FALSE (track.getChildWithName (IDs::MPC_PADS).isValid());
    EXPECT_FALSE (track.hasProperty (IDs::mpcKitName));

    // Settled again so that the canUndo check further down speaks only of the calls made with a
    // null undo manager.
    settle (state);
    state.getPadKits().setTrackPadKit (1, makeKit ("A"), "Boom", "/kits/boom", nullptr);
    // A blank name or an empty path removes what the call before stored, and the 16 pads are
    // overwritten rather than added to.
    state.getPadKits().setTrackPadKit (1, makeKit ("B"), " ", "", nullptr);
    EXPECT_FALSE (track.hasProperty (IDs::mpcKitName));
    EXPECT_FALSE (track.hasProperty (IDs::mpcKitPath));
    EXPECT_EQ (track.getChildWithName (IDs::MPC_PADS).getNumChildren(), 16);
    EXPECT_EQ (track.getChildWithName (IDs::MPC_PADS).getChild (0)[IDs::name].toString(), "B1");
    EXPECT_FALSE (state.undoManager.canUndo());

    // An index with no track is ignored and does not create one.
    state.getPadKits().setTrackPadKit (42, makeKit ("C"), "Nope", "", nullptr);
    EXPECT_FALSE (state.getTracks().getTrack (42).isValid());
}

TEST (PadKit, ChopOntoANewTrackIsOneStep)
{
    struct NewTrackCase
    {
        const char* trackName;
        const char* kitName;
        const char* expectedTrackName;
        const char* expectedKitName; // nullptr: none
    };
    // With no names at all the track becomes "Sample: Chop" and gets no kit name. Otherwise an
    // empty or blank kit name is taken from the text after "Sample:", so " Sample: Drum Loop "
    // gives "Drum Loop"; a kit name that was passed in wins.
    const NewTrackCase cases[] = {
        { "", "", "Sample: Chop", nullptr },
        { "Sample:Vox", "", "Sample:Vox", "Vox" },
        { " Sample: Drum Loop ", "  ", "Sample: Drum Loop", "Drum Loop" },
        { "Drums", "Stem", "Drums", "Stem" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.trackName);
        Project::ProjectState state;
        settle (state);
        const auto before = state.tree.createCopy();

        // The call writes both variables. Since a new track is asked for, the 2 must not select an
        // existing track and the 99 must be replaced.
        int trackIndex = 2;
        int channel = 99;
        ASSERT_TRUE (state.getPadKits().chopStemToPads (makeKit ("S"),
                                                        -1,
                                                        "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                                        true,
                                                        c.trackName,
                                                        trackIndex,
                                                        channel,
                                                        c.kitName,
                                                        ""));
        EXPECT_EQ (state.undoManager.getUndoDescription(), "Chop Stem to 16 Pads");

        const auto track = state.getTracks().getTrack (trackIndex);
        ASSERT_EQ (trackIndex, 4);
        EXPECT_EQ (track[IDs::name].toString(), c.expectedTrackName);
        EXPECT_EQ (track[IDs::instrumentId].toString(), "mpc_pads");
        EXPECT_EQ (channel, 4); // the first free channel, never the drum channel
        EXPECT_EQ ((int) track[IDs::midiChannel], 4);
        EXPECT_EQ (track.hasProperty (IDs::mpcKitName), c.expectedKitName != nullptr);
        if (c.expectedKitName != nullptr)
        {
            EXPECT_EQ (track[IDs::mpcKitName].toString(), c.expectedKitName);
        }
        EXPECT_FALSE (track.hasProperty (IDs::mpcKitPath));
        EXPECT_EQ (track.getChildWithName (IDs::MPC_PADS).getNumChildren(), 16);

        const auto projectKit = state.tree.getChildWithName (IDs::MPC_PADS);
        EXPECT_EQ ((int) projectKit[IDs::playbackTrack], 4);
        EXPECT_EQ (projectKit[IDs::trackMuteMasks].toString(), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
        EXPECT_EQ (projectKit.getChildWithName (IDs::PAD)[IDs::name].toString(), "S1");

        // One undo has to remove the new track, its kit and the project kit together. Nothing may
        // be left to undo, and the tree must match the copy taken at the start.
        ASSERT_TRUE (state.undoManager.undo());
        EXPECT_FALSE (state.undoManager.canUndo());
        EXPECT_TRUE (state.tree.isEquivalentTo (before));
    }
}

TEST (PadKit, ChopReusesATrack)
{
    Project::ProjectState state;
    auto plain = state.getTracks().addMidiTrack ("Keys", "default_sine", false);   // index 4
    auto pads = state.getTracks().addMidiTrack ("Sample: Vox", "mpc_pads", false); // index 5
    // Both tracks share channel 3 so that the lookup by slot has to choose between them.
    plain.setProperty (IDs::midiChannel, 3, nullptr);
    pads.setProperty (IDs::midiChannel, 3, nullptr);
    pads.setProperty (IDs::mpcKitName, "Old Kit", nullptr);
    settle (state);

    // By playback slot: the pad track on that channel, though another track on it comes first.
    int trackIndex = -1;
    int channel = -5;
    // A track index of -1 leaves the choice to playback slot 3. The call writes back the index it
    // found, 5, and that track's channel, 3.
    ASSERT_TRUE (
        state.getPadKits().chopStemToPads (makeKit ("V"), 3, "", false, "", trackIndex, channel, "", " /kits/vox "));
    EXPECT_EQ (trackIndex, 5);
    EXPECT_EQ (channel, 3);
    EXPECT_EQ (pads[IDs::mpcKitName].toString(), "Old Kit"); // an empty kit name leaves it alone
    EXPECT_EQ (pads[IDs::mpcKitPath].toString(), "/kits/vox");
    EXPECT_EQ (pads.getChildWithName (IDs::MPC_PADS).getNumChildren(), 16);
    EXPECT_FALSE (plain.getChildWithName (IDs::MPC_PADS).isValid());

    auto projectKit = state.tree.getChildWithName (IDs::MPC_PADS);
    // playbackTrack holds the channel, not the track index: here 3 against index 5.
    EXPECT_EQ ((int) projectKit[IDs::playbackTrack], 3);
    EXPECT_FALSE (projectKit.hasProperty (IDs::trackMuteMasks)); // empty masks create nothing

    // An existing mask text is overwritten, even with an empty one.
    projectKit.setProperty (IDs::trackMuteMasks, "1,0", nullptr);
    plain.setProperty (IDs::mpcKitPath, "/kits/old.xpm", nullptr);
    // An explicit index wins over the slot: slot 3 would lead to the pad track 5 again, yet track
    // 4 is used although it was made with another instrument.
    trackIndex = 4;
    ASSERT_TRUE (state.getPadKits().chopStemToPads (makeKit ("K"), 3, "", false, "", trackIndex, channel, "Keys Kit", ""));
    EXPECT_EQ (trackIndex, 4);
    EXPECT_EQ (plain[IDs::mpcKitName].toString(), "Keys Kit");
    EXPECT_FALSE (plain.hasProperty (IDs::mpcKitPath)) << "the chopped pads play, not the kit file read before";
    EXPECT_TRUE (projectKit.hasProperty (IDs::trackMuteMasks));
    EXPECT_EQ (projectKit[IDs::trackMuteMasks].toString(), "");
    EXPECT_EQ (projectKit.getChild (0)[IDs::name].toString(), "K1");

    // The old path was set without undo, so it comes back only because the chop removed it through
    // the undo manager.
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_EQ (plain[IDs::mpcKitPath].toString(), "/kits/old.xpm");
}

TEST (PadKit, ChopWithNoTrackStoresOnlyTheProjectKit)
{
    Project::ProjectState state;
    settle (state);
    const int tracksBefore = state.getMixerNode().getNumChildren();

    int trackIndex = -1;
    int channel = 0;
    ASSERT_TRUE (
        state.getPadKits().chopStemToPads (makeKit ("N"), -1, "", false, "Sample: Gone", trackIndex, channel, "", ""));
    EXPECT_EQ (trackIndex, -1);
    EXPECT_EQ (channel, -1);
    EXPECT_EQ (state.getMixerNode().getNumChildren(), tracksBefore);

    // The kit already exists at this point, so this call returns it and does not make an empty
    // one.
    const auto projectKit = state.getPadKits().getOrCreateProjectPadKit();
    EXPECT_EQ ((int) projectKit[IDs::playbackTrack], -1);
    EXPECT_EQ (projectKit.getNumChildren(), 16);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Chop Stem to 16 Pads");

    // Some of these indexes have no track. getTrack then gives an invalid tree, whose child lookup
    // is invalid as well, so the loop needs no tighter bound.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (state.getTracks().getTrack (i).getChildWithName (IDs::MPC_PADS).isValid());
}

TEST (PadKit, ProjectKitIsCreatedWithoutUndo)
{
    Project::ProjectState state;
    settle (state);
    auto kit = state.getPadKits().getOrCreateProjectPadKit();
    EXPECT_TRUE (kit.hasType (IDs::MPC_PADS));
    // ValueTree equality means the same shared node, not equal contents, so the second call must
    // return the first kit.
    EXPECT_EQ (kit, state.getPadKits().getOrCreateProjectPadKit());
    EXPECT_FALSE (state.undoManager.canUndo());
}
} // namespace
