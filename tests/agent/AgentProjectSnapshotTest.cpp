/*
 * Bends a default project into awkward shapes and checks the snapshot that
 * buildAgentProjectSnapshot makes of it. The edits go straight into the tree without an undo
 * manager and must be in place before the snapshot is taken, since the later checks read that one
 * result. Tracks are picked by their sorted position, so the order is checked first.
 */
#include "agent/AgentProjectSnapshot.h"

#include "state/AppState.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/TestSupport.h"
#include "util/Json.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

TEST (AgentProjectSnapshot, DescribesTheProjectInTheUnitsTheActionsTakeBack)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    auto& project = appState.getProjectState();
    project.resetToDefaultProject();
    auto mixer = project.getMixerNode();

    // Tracks out of index order, one silent, one at half gain, one audio track with notes on its index.
    mixer.getChild (0).setProperty (IDs::index, 3, nullptr).setProperty (IDs::volume, 0.5, nullptr);
    // Gain 0 has no finite decibel value and must come out as the floor of -60, while pan 0.12345
    // must be rounded to 0.123.
    mixer.getChild (1).setProperty (IDs::volume, 0.0, nullptr).setProperty (IDs::pan, 0.12345, nullptr);
    mixer.getChild (1).removeProperty (IDs::midiChannel, nullptr);
    mixer.getChild (2).setProperty (IDs::trackType, "audio", nullptr);
    auto notes = project.getTree().getChildWithName (IDs::NOTES);

    // Two notes land on channel 1 and one on channel 2, the index of the audio track, which must
    // still count none.
    for (int channel : { 1, 1, 2 })
        notes.appendChild (Project::makeNoteNode (60, 0.0, 1.0, 100, channel), nullptr);

    juce::ValueTree bus (IDs::FX_BUS);
    bus.setProperty (IDs::bus, "master", nullptr);
    bus.appendChild (juce::ValueTree (IDs::FX_UNIT).setProperty (IDs::type, "limiter", nullptr), nullptr);
    project.getTree().getChildWithName (IDs::FX_CHAINS).appendChild (bus, nullptr);

    auto generation = project.getTree().getChildWithName (IDs::GENERATION);
    generation.setProperty (IDs::bars, 64, nullptr);

    const auto snapshot = buildAgentProjectSnapshot (appState);
    const auto* tracks = snapshot["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    ASSERT_EQ (tracks->size(), 4);

    juce::Array<int> order;

    for (const auto& t : *tracks)
        order.add (t["index"]);

    // The first track was moved to index 3, which another track already has. It must stay ahead of
    // that one, so position 2 is the half-gain track: 20 * log10 (0.5) = -6.02, reported as -6.0.
    EXPECT_EQ (order, juce::Array<int> ({ 1, 2, 3, 3 }));
    const auto& silent = tracks->getReference (0);
    EXPECT_EQ ((double) silent["volume_db"], -60.0);
    EXPECT_DOUBLE_EQ ((double) silent["pan"], 0.123);
    EXPECT_EQ ((int) silent["midi_channel"], 1) << "no MIDI channel: its index";
    EXPECT_EQ ((int) silent["note_count"], 2);
    const auto& audio = tracks->getReference (1);
    EXPECT_EQ (audio["track_type"].toString(), "audio");
    EXPECT_EQ ((int) audio["midi_channel"], -1);
    EXPECT_EQ ((int) audio["note_count"], 0);
    EXPECT_EQ ((double) tracks->getReference (2)["volume_db"], -6.0);
    EXPECT_DOUBLE_EQ ((double) tracks->getReference (2)["stereo_width"], 1.0);

    EXPECT_EQ ((int) snapshot["bars"], appState.getBars()) << "64 bars are out of range";
    EXPECT_EQ (snapshot["mastering_preset"].toString(), "Clean");
    // The unit was given just a type, so the empty name and the enabled flag are defaults the
    // snapshot must supply.
    EXPECT_EQ (util::toJson (snapshot["fx_buses"]),
               R"([{"bus": "master", "units": [{"type": "limiter", "display_name": "", "enabled": true}]}])");
}
