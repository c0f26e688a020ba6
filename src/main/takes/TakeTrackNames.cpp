/*
 * Turns the loosely written track names that come with takes into mixer track indexes.
 * findTrackIndexByName tries its tests from strict to loose and stops at the first that yields an
 * index, so their order decides which track wins. Audio tracks are passed over throughout, and -1
 * means that nothing matched.
 */
#include "main/takes/TakeTrackNames.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

namespace IDs = Project::IDs;

juce::String paddedTakeId (int takeNumber) { return "take_" + juce::String (takeNumber).paddedLeft ('0', 3); }

juce::String normaliseTrackRoleName (const juce::String& name)
{
    auto text = name.trim().toLowerCase();

    // Cuts at each mark in turn: "lead synth [a] (lead): 2" loses ": 2", then "[a] (lead)", and
    // the final trim drops the space left over. A mark in first place is not cut, so "[a] lead"
    // stays whole and does not become empty.
    for (const auto* mark : { ":", "[", "(" })
    {
        const int at = text.indexOf (mark);
        if (at >= 1)
            text = text.substring (0, at);
    }

    return text.trim();
}

int findTrackIndexByName (const Project::ProjectState& project, const juce::String& name)
{
    const auto key = name.trim().toLowerCase();

    // An empty key has to stop here, since the containment test below would find it in any name.
    if (key.isEmpty())
        return -1;

    const int colon = key.indexOf (":");
    // "bass: take 2" gives the prefix "bass"; without a colon the prefix is the whole key.
    const auto prefix = colon >= 1 ? key.substring (0, colon).trim() : key;
    const auto mixer = project.getMixerNode();

    // Returns the track's stored index property, not its position in the mixer. A match with no
    // index yields -1, which the callers below read as no match, and so go on to the next test.
    auto firstMatch = [&mixer] (auto&& matches)
    {
        for (const auto& track : mixer)
            if (track.hasType (IDs::TRACK) && ! Project::isAudioTrack (track))
                if (const auto trackName = track.getProperty (IDs::name).toString().trim();
                    trackName.isNotEmpty() && matches (trackName))
                    return (int) track.getProperty (IDs::index, -1);
        return -1;
    };

    if (const int hit = firstMatch ([&] (const juce::String& n) { return n.toLowerCase() == key; }); hit >= 0)
        return hit;

    // The prefix "bass" finds both "Bass [A]" and "Synth 2 (Bass)".
    if (prefix.isNotEmpty())
        if (const int hit = firstMatch ([&] (const juce::String& n)
                                        {
                                            return normaliseTrackRoleName (n) == prefix
                                                   || n.toLowerCase().contains ("(" + prefix + ")");
                                        });
            hit >= 0)
            return hit;

    // Containment works both ways and is the widest name test: "bass" would also match "Bassoon".
    // It therefore has to come after the exact and role tests.
    if (const int hit = firstMatch ([&] (const juce::String& n)
                                    {
                                        const auto lower = n.toLowerCase();
                                        return lower.contains (key) || key.contains (lower)
                                               || (prefix.isNotEmpty() && lower.contains (prefix));
                                    });
        hit >= 0)
        return hit;

    // Only a whole word counts here, so "drums: fill" gives 0 through its prefix, while "drumset"
    // gives no role.
    const auto word = prefix.isNotEmpty() ? prefix : key;
    int roleIndex = -1;

    if (word == "drums" || word == "drum")
        roleIndex = 0;
    else if (word == "bass" || word == "808")
        roleIndex = 1;
    else if (word == "chords" || word == "keys")
        roleIndex = 2;
    else if (word == "melody" || word == "lead")
        roleIndex = 3;

    // The role word names a place in the usual order; it counts only when a MIDI track is there.
    if (roleIndex >= 0)
        for (const auto& track : mixer)
            if (track.hasType (IDs::TRACK) && ! Project::isAudioTrack (track)
                && (int) track.getProperty (IDs::index, -1) == roleIndex)
                return roleIndex;

    return -1;
}

int findTrackIndexForTake (const Project::ProjectState& project, const juce::String& trackName)
{
    const int found = project.getTakes().findTrackIndexForTakeFile (trackName);
    return found >= 0 ? found : findTrackIndexByName (project, trackName);
}
