/*
 * Checks how loose text or numbers are resolved to tracks, notes, effect buses and effect units in
 * small hand-built trees. A bus reference may also name a track, whose key then picks the bus.
 * Lookups return nodes of the tree itself, and an invalid ValueTree stands for no match.
 */
#include "agent/AgentTargets.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// The returned ValueTree refers to the same node that was added to the mixer, so properties a test
// sets on it later are seen by the functions under test.
juce::ValueTree makeTrack (juce::ValueTree& mixer, const juce::var& index, const juce::String& name,
                           const juce::String& instrument = {})
{
    juce::ValueTree track (IDs::TRACK);

    if (! index.isVoid())
        track.setProperty (IDs::index, index, nullptr);

    track.setProperty (IDs::name, name, nullptr).setProperty (IDs::midiInstrumentName, instrument, nullptr);
    mixer.appendChild (track, nullptr);
    return track;
}
} // namespace

TEST (AgentTargets, TracksAreFoundByIndexThenExactNameThenPartThenInstrument)
{
    juce::ValueTree mixer (IDs::MIXER);
    makeTrack (mixer, 3, "Bass");
    makeTrack (mixer, 1, "Bass 2");
    makeTrack (mixer, 2, "Lead Synth", "Rhodes Mk1");
    makeTrack (mixer, 0, "Synth Pad");

    struct Case
    {
        // Tried first; the fallback text counts when this is void or blank, so two spaces with
        // fallback 2 find Lead Synth.
        juce::var reference;
        const char* fallback;
        const char* expected; // empty: none
    };
    // Numbers and numeric text look up the index, with 3.7 cut to 3 and spaces around 3 ignored.
    // The text synth is part of both Lead Synth (index 2) and Synth Pad (index 0), so the lower
    // index decides, not the order in the mixer.
    const Case cases[] = {
        { 3, "", "Bass" },
        { 3.7, "", "Bass" },
        { "3", "", "Bass" },
        { " 3 ", "", "Bass" },
        { 9, "", "" },
        { "bass", "", "Bass" },          // the exact name wins over a lower index
        { "synth pad", "", "Synth Pad" },
        { "synth", "", "Synth Pad" },    // a part of the name, lowest index first
        { "rhodes", "", "Lead Synth" },
        { "3a", "", "" },                // a name, not a number
        { juce::var(), "track_2", "" },  // a key is only a text here
        { juce::var(), " 1 ", "Bass 2" },
        { "  ", "2", "Lead Synth" },
        { juce::var(), "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reference.toString() + " / " + c.fallback);
        const auto found = resolveAgentTrack (mixer, c.reference, c.fallback);
        // An invalid tree yields a void property, which turns into the empty string of the cases
        // without a match.
        EXPECT_EQ (found.getProperty (IDs::name).toString(), c.expected);
    }

    const auto sorted = getTracksSortedByIndex (mixer);
    ASSERT_EQ (sorted.size(), 4u);
    EXPECT_EQ (sorted.front().getProperty (IDs::name).toString(), "Synth Pad");
}

TEST (AgentTargets, ATrackTakesTheNotesOfItsMidiChannelOnlyWhenNoOtherTrackOwnsThem)
{
    juce::ValueTree mixer (IDs::MIXER), notes (IDs::NOTES);
    auto keys = makeTrack (mixer, 1, "Keys");
    keys.setProperty (IDs::midiChannel, 3, nullptr);
    // Keys has index 1 but MIDI channel 3, so it gets this note through its channel, not its
    // index.
    notes.appendChild (Project::makeNoteNode (60, 0.0, 1.0, 100, 3), nullptr);

    EXPECT_EQ (collectAgentTrackNotes (notes, mixer, keys).size(), 1u);

    auto audio = makeTrack (mixer, 3, "Vox");
    audio.setProperty (IDs::trackType, "audio", nullptr);
    EXPECT_EQ (collectAgentTrackNotes (notes, mixer, keys).size(), 1u) << "an audio track owns no notes";
    EXPECT_TRUE (collectAgentTrackNotes (notes, mixer, audio).empty());

    // Strings has index 3 and is not audio, so the note on channel 3 is now its own and Keys loses
    // it.
    makeTrack (mixer, 3, "Strings");
    EXPECT_TRUE (collectAgentTrackNotes (notes, mixer, keys).empty());
}

TEST (AgentTargets, BusesAndUnitsAreFoundByKeyTrackTypeAliasAndName)
{
    juce::ValueTree mixer (IDs::MIXER), chains (IDs::FX_CHAINS);
    makeTrack (mixer, 2, "Drums");
    auto audio = makeTrack (mixer, 5, "Vox");
    audio.setProperty (IDs::trackType, "audio", nullptr).setProperty (IDs::audioTrackId, 4, nullptr);

    const auto bus = [&chains] (const juce::String& key)
    {
        juce::ValueTree b (IDs::FX_BUS);
        b.setProperty (IDs::bus, key, nullptr);
        chains.appendChild (b, nullptr);
        return b;
    };
    auto master = bus ("master");
    auto drums = bus ("track_2");
    auto vox = bus ("audio_track_4");

    // Vox has index 5, but its bus is keyed by its audio track id 4, so the name has to lead to
    // audio_track_4.
    const std::pair<const char*, juce::ValueTree> buses[] = {
        { "Master", master }, { " master ", master }, { "", master }, { "Drums", drums },
        { "2", drums },       { "track_2", drums },   { "vox", vox },   { "nothing", {} },
    };

    for (const auto& [reference, expected] : buses)
    {
        SCOPED_TRACE (reference);
        // ValueTree equality compares the underlying node, so another bus with equal content would
        // not pass.
        EXPECT_EQ (findAgentFxBus (chains, mixer, reference), expected);
    }

    const auto unit = [&master] (const juce::String& type, const juce::String& name)
    {
        juce::ValueTree u (IDs::FX_UNIT);
        u.setProperty (IDs::type, type, nullptr).setProperty (IDs::displayName, name, nullptr);
        master.appendChild (u, nullptr);
        return u;
    };
    auto eq = unit ("equalizer", "Tone");
    auto reverb = unit ("reverb", "Vocal Glue");

    // The text verb is found inside the type and glue inside the display name. A blank reference
    // finds no unit, whereas an empty bus reference gives master.
    const std::pair<const char*, juce::ValueTree> units[] = {
        { "EQ", eq }, { "rev", reverb }, { "verb", reverb }, { "glue", reverb }, { "tone", eq }, { "delay", {} }, { " ", {} },
    };

    for (const auto& [reference, expected] : units)
    {
        SCOPED_TRACE (reference);
        EXPECT_EQ (findAgentFxUnit (master, reference), expected);
    }

    EXPECT_EQ (makeTrackKey (audio), "audio_track_4");
    // Id 0 counts as no audio track id, so the key falls back to the index, 5.
    audio.setProperty (IDs::audioTrackId, 0, nullptr);
    EXPECT_EQ (makeTrackKey (audio), "track_5");
}
