/*
 * Resolves the agent's loose references to nodes of the project tree, going from the strictest
 * match to the loosest. Track lookup works on the index-sorted list, bus lookup falls back on
 * track lookup, and unit lookup then searches within one bus. A failed lookup returns an invalid
 * tree or an empty list, which callers must test for. The trees returned share their nodes with
 * the project, so writing to one changes the project itself.
 */
#include "agent/AgentTargets.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"

#include <algorithm>

namespace IDs = Project::IDs;

namespace
{
bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

// The caller picks what a missing index reads as: 0 when sorting, -1 when matching, so that a
// track without one is not mistaken for track 0.
int indexOf (const juce::ValueTree& track, int missing) { return track.getProperty (IDs::index, missing); }

juce::String trimmedLower (const juce::var& v) { return v.toString().trim().toLowerCase(); }
} // namespace

juce::String makeTrackKey (const juce::ValueTree& track)
{
    // An audio track whose id is absent or not positive falls through to the index key.
    if (Project::isAudioTrack (track))
        if (const int id = track.getProperty (IDs::audioTrackId, -1); id > 0)
            return Project::makeAudioTrackId (id);

    return Project::makeTrackId ((int) track.getProperty (IDs::index, 0));
}

bool isAllDigits (const juce::String& text)
{
    const auto t = text.trim();
    return t.isNotEmpty() && t.containsOnly ("0123456789");
}

juce::String normaliseAgentFxType (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();

    if (t == "comp")
        return "compressor";
    if (t == "rev")
        return "reverb";
    if (t == "sat" || t == "distortion")
        return "saturation";
    if (t == "lim")
        return "limiter";
    if (t == "equalizer")
        return "eq";

    return t;
}

std::vector<juce::ValueTree> getTracksSortedByIndex (const juce::ValueTree& mixer)
{
    std::vector<juce::ValueTree> tracks;

    for (const auto& child : mixer)
        if (child.hasType (IDs::TRACK))
            tracks.push_back (child);

    // Stability matters when two tracks have the same index: the lookups take the first match,
    // which is then the earlier one in the tree.
    std::stable_sort (tracks.begin(), tracks.end(),
                      [] (const auto& a, const auto& b) { return indexOf (a, 0) < indexOf (b, 0); });
    return tracks;
}

juce::ValueTree resolveAgentTrack (const juce::ValueTree& mixer, const juce::var& reference,
                                   const juce::String& fallback)
{
    const auto tracks = getTracksSortedByIndex (mixer);

    if (tracks.empty())
        return {};

    // The fallback replaces only a blank reference, not one that fails to match, so a misspelt
    // name finds nothing instead of hitting the target track. The number 0 is not blank and means
    // index 0.
    const bool useReference = ! reference.isVoid() && ! reference.isUndefined() && reference.toString().trim().isNotEmpty();
    const juce::var chosen = useReference ? reference : juce::var (fallback.trim());
    const auto text = chosen.toString().trim();

    if (text.isEmpty())
        return {};

    // A number is final and is not retried as a name: "808" asks for index 808 even if a track is
    // called that. A fractional number is cut, so 2.7 picks index 2.
    if (isNumber (chosen) || isAllDigits (text))
    {
        const int wanted = isNumber (chosen) ? (int) chosen : text.getIntValue();

        for (const auto& t : tracks)
            if (indexOf (t, -1) == wanted)
                return t;

        return {};
    }

    // Each looser test gets its own pass over all tracks, so an exact name wins over an earlier
    // partial one: with "Bass Lead" before "Bass", the text "bass" picks the second.
    for (const auto& t : tracks)
        if (t.getProperty (IDs::name).toString().trim().equalsIgnoreCase (text))
            return t;

    for (const auto& t : tracks)
        if (t.getProperty (IDs::name).toString().containsIgnoreCase (text))
            return t;

    for (const auto& t : tracks)
        if (t.getProperty (IDs::midiInstrumentName).toString().containsIgnoreCase (text)
            || t.getProperty (IDs::instrumentId).toString().containsIgnoreCase (text))
            return t;

    return {};
}

std::vector<juce::ValueTree> collectAgentTrackNotes (const juce::ValueTree& notes, const juce::ValueTree& mixer,
                                                     const juce::ValueTree& track)
{
    std::vector<juce::ValueTree> found;

    if (! notes.isValid() || ! track.isValid() || Project::isAudioTrack (track))
        return found;

    const auto collect = [&] (int channel)
    {
        for (const auto& note : notes)
            if (note.hasType (IDs::NOTE) && (int) note.getProperty (IDs::c, -1) == channel)
                found.push_back (note);
    };

    const int index = indexOf (track, -1);
    // Notes filed under the track's own index come first; the MIDI channel is tried only when
    // there are none.
    collect (index);

    if (! found.empty() || ! track.hasProperty (IDs::midiChannel))
        return found;

    const int channel = track.getProperty (IDs::midiChannel);

    if (channel < 0 || channel == index)
        return found;

    // Notes on that channel belong to the MIDI track that has it as its index, when there is one.
    for (const auto& other : mixer)
        if (other.hasType (IDs::TRACK) && ! other.getProperty (IDs::trackType).toString().equalsIgnoreCase ("audio")
            && indexOf (other, -1) == channel)
            return found;

    // For a track with index 2 and MIDI channel 5 and no notes on 2, this takes the notes on 5,
    // unless a MIDI track has index 5. An audio track with that index does not block it.
    collect (channel);
    return found;
}

juce::ValueTree findAgentFxBus (const juce::ValueTree& fxChains, const juce::ValueTree& mixer,
                                const juce::String& reference)
{
    if (! fxChains.isValid())
        return {};

    const auto key = reference.trim().isNotEmpty() ? reference.trim() : juce::String ("master");
    const auto busWithKey = [&fxChains] (const juce::String& wanted) -> juce::ValueTree
    {
        for (const auto& bus : fxChains)
            if (bus.hasType (IDs::FX_BUS) && bus.getProperty (IDs::bus).toString().trim().equalsIgnoreCase (wanted))
                return bus;

        return {};
    };

    // A literal bus key is tried before any track, so a bus keyed "drums" wins over the bus of a
    // track named Drums.
    if (auto bus = busWithKey (key); bus.isValid())
        return bus;

    const auto track = resolveAgentTrack (mixer, key, {});

    if (! track.isValid())
        return {};

    const auto trackKey = makeTrackKey (track);
    // An audio track's bus may be keyed by audio id or by index, so both are accepted: id 7 at
    // index 3 matches "audio_track_7" or "track_3", whichever bus comes first.
    const auto indexKey = "track_" + juce::String (juce::jmax (0, indexOf (track, 0)));

    for (const auto& bus : fxChains)
    {
        const auto busKey = bus.getProperty (IDs::bus).toString().trim();

        if (bus.hasType (IDs::FX_BUS) && (busKey.equalsIgnoreCase (trackKey) || busKey.equalsIgnoreCase (indexKey)))
            return bus;
    }

    return {};
}

juce::ValueTree findAgentFxUnit (const juce::ValueTree& bus, const juce::String& reference)
{
    // A blank reference must stop here, since an empty text would count as part of any name below.
    if (! bus.isValid() || reference.trim().isEmpty())
        return {};

    const auto k = normaliseAgentFxType (reference);

    // Aliases are expanded on both sides for the type, so "comp" meets "Compressor"; display names
    // are only trimmed and lowered. The full pass for equality keeps "eq" from stopping at an
    // earlier "dynamic eq".
    for (const auto& unit : bus)
        if (unit.hasType (IDs::FX_UNIT)
            && (normaliseAgentFxType (unit.getProperty (IDs::type).toString()) == k
                || trimmedLower (unit.getProperty (IDs::displayName)) == k))
            return unit;

    // The reference must be contained in the unit's text, not the reverse: "compress" finds a
    // "compressor", while "compressor 2" does not match that type.
    for (const auto& unit : bus)
        if (unit.hasType (IDs::FX_UNIT)
            && (normaliseAgentFxType (unit.getProperty (IDs::type).toString()).contains (k)
                || trimmedLower (unit.getProperty (IDs::displayName)).contains (k)))
            return unit;

    return {};
}
