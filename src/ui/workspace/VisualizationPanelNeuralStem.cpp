/*
 * Works out, as text for the user, which project tracks would feed a stem generation and which
 * would be muted for it. The queries walk the mixer node and sort tracks by role or rhythm
 * section; nothing in the project is changed. describeNeuralStemConditioning() wraps the sentence
 * from describeNeuralStemBed() in a longer one and searches it for fixed phrases, so the wording
 * of the two belongs together.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "engine/tracks/TrackRoles.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/workspace/NeuralStemConditioning.h"

namespace IDs = Project::IDs;

namespace
{
int channelOf (const juce::ValueTree& track, int position)
{
    // A track without a stored index falls back to its position among the tracks.
    return Project::trackMidiChannel (track, track.getProperty (IDs::index, position));
}
} // namespace

// Returns the display names of unmuted, non-audio tracks that match the role. A blank role matches
// nothing rather than everything.
juce::StringArray VisualizationPanel::findMatchingMidiTracks (const juce::String& role) const
{
    juce::StringArray names;
    const auto key = role.trim().toLowerCase();

    if (key.isEmpty())
        return names;

    int position = 0;

    for (const auto& track : appState.getProjectState().getMixerNode())
    {
        if (!track.hasType (IDs::TRACK))
            continue;

        // Counted before the audio and mute checks, so skipped tracks still use up a number.
        // Moving it below them would shift the fallback names and channels of later tracks.
        const int at = position++;

        if (Project::isAudioTrack (track) || (bool) track[IDs::mute])
            continue;

        if (hxv::trackHasRole (track[IDs::name].toString(), trackInstrumentDescriptor (track), key))
            names.add (trackDisplayName (track, at));
    }

    return names;
}

bool VisualizationPanel::hasUnmutedRhythmTrack() const
{
    int position = 0;

    for (const auto& track : appState.getProjectState().getMixerNode())
    {
        if (!track.hasType (IDs::TRACK))
            continue;

        const int at = position++;

        // The first match is enough; audio tracks do not count here, though
        // describeNeuralStemBed() does consider them.
        if (!Project::isAudioTrack (track) && !(bool) track[IDs::mute]
            && hxv::isRhythmSectionTrack (track[IDs::name].toString(), trackInstrumentDescriptor (track),
                                          channelOf (track, at)))
            return true;
    }

    return false;
}

juce::String VisualizationPanel::describeNeuralStemBed (const juce::String& role, const juce::String& modeText) const
{
    const auto mode = normaliseConditioningMode (modeText);

    if (mode == "prompt_only")
        return "No audio bed - text prompt only";

    // Every unmuted track goes into all and into exactly one of the other two lists. Tracks the
    // user has muted appear in none of them.
    juce::StringArray all, bed, muting;
    int position = 0;

    for (const auto& track : appState.getProjectState().getMixerNode())
    {
        if (!track.hasType (IDs::TRACK))
            continue;

        const int at = position++;

        if ((bool) track[IDs::mute])
            continue;

        const auto name = trackDisplayName (track, at);
        const auto descriptor = trackInstrumentDescriptor (track);
        all.add (name);

        if (mode == "drums_bass_only")
        {
            // Audio tracks have no MIDI channel to judge by, so -1 is passed and the name and
            // descriptor have to decide.
            const int channel = Project::isAudioTrack (track) ? -1 : channelOf (track, at);
            (hxv::isRhythmSectionTrack (track[IDs::name].toString(), descriptor, channel) ? bed : muting).add (name);
        }
        else if (mode == "rhythm_bed")
        {
            (hxv::trackHasRole (track[IDs::name].toString(), descriptor, role.trim().toLowerCase()) ? muting : bed)
                .add (name);
        }
        else
        {
            bed.add (name);
        }
    }

    if (!all.isEmpty())
    {
        if (mode == "full_mix")
            return "Bed: Full Mix (" + summariseTrackNames (all) + ")";

        if (mode == "drums_bass_only")
        {
            // describeNeuralStemConditioning() looks for "0 rhythm tracks" in this text, so a
            // rewording here must be made there too.
            if (bed.isEmpty())
                return "Bed: Drums + Bass Only (0 rhythm tracks - prompt only; muting: " + muting.joinIntoString (", ")
                       + ")";

            // Muted names take the place of the bed names when there are any. Two rhythm tracks
            // plus Keys give "2 tracks; muting: Keys".
            return "Bed: Drums + Bass Only (" + juce::String (bed.size()) + (bed.size() == 1 ? " track" : " tracks")
                   + (muting.isEmpty() ? ": " + summariseTrackNames (bed) : "; muting: " + muting.joinIntoString (", "))
                   + ")";
        }

        if (muting.isEmpty())
            return "Bed: Full Mix (no matching track to mute)";

        if (!bed.isEmpty())
            return "Bed: " + summariseTrackNames (bed) + " (muting: " + muting.joinIntoString (", ") + ")";

        // Reached when every unmuted track matches the role, which leaves the bed empty.
        return "Bed: Full Mix (" + muting.joinIntoString (", ") + " is the only track)";
    }

    // With no unmuted track left, the bed can only come from a loaded audio file or the generated
    // file on disk. The path is checked for being absolute first because juce::File expects a full
    // path.
    const auto generated = appState.getAudioPath();
    const bool masterAudio = engine.getPlayback().isAudioFileLoaded()
                             || (generated.isNotEmpty() && juce::File::isAbsolutePath (generated)
                                 && juce::File (generated).existsAsFile());

    if (!masterAudio)
        return "No audio in project - text prompt only";

    if (mode == "drums_bass_only")
        return "Bed: Full Mix (Master Audio only - no separate Drums/Bass tracks)";

    return mode == "full_mix" ? "Bed: Full Mix (Master Audio)" : "Bed: Full Mix (no matching track to mute)";
}

juce::String VisualizationPanel::describeNeuralStemConditioning (const juce::String& role, const juce::String& modeText,
                                                                 const juce::String& bedFollow) const
{
    const auto mode = normaliseConditioningMode (modeText);

    if (mode == "prompt_only")
        return promptOnlyConditioningText;

    const auto follow = normaliseBedFollow (bedFollow);
    // Any value other than independent or tight reads as Balanced.
    const juce::String strength = follow == "independent" ? "Independent" : follow == "tight" ? "Tight" : "Balanced";
    // Only the displayed role is reworded, so "lead_synth" shows as "lead synth"; the bed lookup
    // below gets the role as it came in.
    const auto roleWords = role.trim().isEmpty() ? juce::String ("target") : role.trim().replace ("_", " ");
    const auto bed = describeNeuralStemBed (role, mode);

    if (mode == "drums_bass_only")
    {
        // Either phrase means that there is nothing to remix, so the text announces the
        // prompt-only fallback instead of a strength.
        if (!bed.contains ("0 rhythm tracks") && !bed.contains ("No audio in project"))
            return "AI remixes Drums + Bass bed at " + strength + " strength (" + bed
                   + "). Locks groove; keys/pads excluded.";

        return "Drums + Bass Only: " + bed + ". AI falls back to prompt-only timbre.";
    }

    if (mode == "full_mix")
        return "Warning: AI remixes entire current mix via audio-to-audio at " + strength + " strength (" + bed
               + "). Strong bleed from existing instruments.";

    return "Warning: AI remixes ALL non-" + roleWords + " tracks via audio-to-audio at " + strength + " strength ("
           + bed + "). Existing keys/pads may bleed into stem.";
}
