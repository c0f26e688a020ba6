/*
 * Turns the open project into one nested object for the agent, reading AppState and the project
 * tree and changing neither. The entry point finds the project nodes, settles the song-wide
 * values, then has a helper build an object for each track and FX bus. Track order and note counts
 * come from the shared target lookups, so they follow the rules by which the agent's references
 * are resolved. Values are copied out, so later edits do not show in a snapshot already taken.
 */
#include "agent/AgentProjectSnapshot.h"

#include "agent/AgentTargets.h"
#include "state/AppState.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
double roundedTo3 (const juce::var& value, double fallback)
{
    // Going through float first gives the same result whether the tree holds a float or a double:
    // 0.8 becomes about 0.80000001, then 800.00001, then 800, and comes out as 0.8.
    const auto single = (float) (double) (value.isVoid() ? juce::var (fallback) : value);
    return std::round ((double) single * 1000.0) / 1000.0;
}

juce::var trackObject (const juce::ValueTree& track, const juce::ValueTree& notes, const juce::ValueTree& mixer)
{
    const bool audio = Project::isAudioTrack (track);
    const int index = track.getProperty (IDs::index, 0);
    const int channel = audio ? -1 : Project::trackMidiChannel (track, index);

    auto* object = new juce::DynamicObject();
    object->setProperty ("index", index);
    object->setProperty ("name", track.getProperty (IDs::name).toString());
    object->setProperty ("track_type", audio ? "audio" : "midi");
    object->setProperty ("volume", roundedTo3 (track.getProperty (IDs::volume), 0.8));
    // Worked out from the unrounded gain; a track with no stored volume reads as 0.8, which gives
    // -1.9 dB.
    object->setProperty ("volume_db", agentGainToDb ((float) (double) track.getProperty (IDs::volume, 0.8)));
    object->setProperty ("pan", roundedTo3 (track.getProperty (IDs::pan), 0.0));
    object->setProperty ("stereo_width", roundedTo3 (track.getProperty (IDs::stereoWidth), 1.0));
    object->setProperty ("mute", (bool) track.getProperty (IDs::mute, false));
    object->setProperty ("solo", (bool) track.getProperty (IDs::solo, false));
    object->setProperty ("midi_channel", channel);
    object->setProperty ("note_count", audio ? 0 : (int) collectAgentTrackNotes (notes, mixer, track).size());
    return object;
}

juce::var busObject (const juce::ValueTree& bus)
{
    juce::Array<juce::var> units;

    for (const auto& unit : bus)
    {
        if (! unit.hasType (IDs::FX_UNIT))
            continue;

        auto* u = new juce::DynamicObject();
        u->setProperty ("type", unit.getProperty (IDs::type).toString());
        u->setProperty ("display_name", unit.getProperty (IDs::displayName).toString());
        u->setProperty ("enabled", (bool) unit.getProperty (IDs::enabled, true));
        units.add (u);
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("bus", bus.getProperty (IDs::bus).toString());
    object->setProperty ("units", units);
    return object;
}
} // namespace

double agentGainToDb (float gain)
{
    // The negated test also sends NaN to the floor, along with zero and negative gains, so the
    // logarithm only gets positive numbers. Gains just above 0.0001 pass but are raised to -60
    // below; 0.5 gives -6.02 and is returned as -6.0.
    if (! (gain > 0.0001f))
        return -60.0;

    const double db = juce::jmax (-60.0, 20.0 * std::log10 ((double) gain));
    return std::round (db * 10.0) / 10.0;
}

juce::var buildAgentProjectSnapshot (AppState& appState)
{
    const auto root = appState.getProjectState().getTree();
    const auto generation = root.getChildWithName (IDs::GENERATION);
    const auto mixer = root.getChildWithName (IDs::MIXER);
    const auto notes = root.getChildWithName (IDs::NOTES);
    const auto fxChains = root.getChildWithName (IDs::FX_CHAINS);

    int bpm = appState.getBpm();

    // The tree's tempo steps in only when the app's lies outside 40 to 240, and only if one is
    // stored, since an absent property would read as 0.
    if ((bpm < 40 || bpm > 240) && generation.hasProperty (IDs::bpm))
        bpm = generation.getProperty (IDs::bpm);

    auto key = appState.getKey().trim();
    auto genre = appState.getGenre().trim();

    if (key.isEmpty())
        key = generation.getProperty (IDs::key).toString().trim();

    if (genre.isEmpty())
        genre = generation.getProperty (IDs::genre).toString().trim();

    // Bars are settled the other way round from the tempo: a stored count of 4 to 32 wins,
    // otherwise the app's is used. A stored 16 is reported, a stored 64 is passed over.
    const int storedBars = generation.getProperty (IDs::bars, 0);
    const auto preset = generation.getProperty (IDs::masteringPreset).toString().trim();

    juce::Array<juce::var> tracks, buses;

    for (const auto& track : getTracksSortedByIndex (mixer))
        tracks.add (trackObject (track, notes, mixer));

    for (const auto& bus : fxChains)
        if (bus.hasType (IDs::FX_BUS))
            buses.add (busObject (bus));

    auto* snapshot = new juce::DynamicObject();
    snapshot->setProperty ("bpm", bpm);
    snapshot->setProperty ("key", key);
    snapshot->setProperty ("genre", genre);
    snapshot->setProperty ("bars", generation.hasProperty (IDs::bars) && storedBars >= 4 && storedBars <= 32
                                       ? storedBars
                                       : appState.getBars());
    snapshot->setProperty ("mastering_preset", preset.isNotEmpty() ? preset : juce::String ("Clean"));
    snapshot->setProperty ("tracks", tracks);
    snapshot->setProperty ("fx_buses", buses);
    return snapshot;
}
