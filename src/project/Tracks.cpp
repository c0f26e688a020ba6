/*
 * Finds, adds and renames TRACK nodes under the mixer and fills in the properties they lack. The
 * add methods build a node detached, writing its properties without undo, and then append it
 * through the undo manager, so a single undoable append stands for the complete track. Numbers,
 * audio ids and channels are worked out by scanning the mixer beforehand. applyTrackDefaults fills
 * gaps only, so whatever a caller wants to choose itself must be set before that call.
 */
#include "project/Tracks.h"

#include "project/ProjectState.h"

#include "project/DrumKitName.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/Track.h"
#include "util/ThreadChecks.h"

#include <array>

namespace Project
{
namespace
{
void setIfMissing (juce::ValueTree& node, const juce::Identifier& property, const juce::var& value)
{
    // Values already present win, which lets the defaults run over loaded tracks without
    // overwriting them.
    if (! node.hasProperty (property))
        node.setProperty (property, value, nullptr);
}

// Channel 9 is the drum channel; new tracks only get it through the drum-kit test.
constexpr std::array<int, 15> melodicChannelOrder { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15 };
} // namespace

// Searches by the stored index, not by child position, and returns the live node, so writes to the
// result change the project.
juce::ValueTree Tracks::getTrack (int index) const
{
    for (const auto& child : project.getMixerNode())
        if (child.hasType (IDs::TRACK) && Track (child).getIndex() == index)
            return child;

    return {};
}

juce::ValueTree Tracks::getOrCreateTrack (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = project.getMixerNode();

    if (! mixer.isValid())
        return {};

    for (const auto& child : mixer)
        if (child.hasType (IDs::TRACK) && (int) child.getProperty (IDs::index, 0) == index)
            return child;

    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::index, index, nullptr);
    applyTrackDefaults (track);
    // Appended last, with undo, into the current transaction; undoing it removes the track
    // together with its defaults.
    mixer.appendChild (track, &project.undoManager);
    return track;
}

juce::ValueTree Tracks::getExistingMidiTrack (int trackIndex) const
{
    // A node without an index reads as -1, so a lookup of -1 could match it; negative numbers are
    // turned away first.
    if (trackIndex < 0)
        return {};

    auto track = getTrack (trackIndex);
    return isAudioTrack (track) ? juce::ValueTree() : track;
}

bool Tracks::isAudioTrackIndex (int index) const
{
    return isAudioTrack (getTrack (index));
}

int Tracks::getAudioTrackId (int index) const
{
    const Track track (getTrack (index));
    return track.isAudio() ? track.getAudioTrackId() : -1;
}

int Tracks::nextAudioTrackId() const
{
    // Starting from 0 means a project without audio tracks, or with no valid ids, is numbered as
    // if the largest id were 0.
    int largest = 0;

    for (const auto& child : project.getMixerNode())
        if (isAudioTrack (child))
            largest = juce::jmax (largest, (int) child.getProperty (IDs::audioTrackId, 0));

    return indexAfter (largest);
}

// Returns a zero-based channel from 0 to 15, never 9. A track not yet in the mixer is not counted,
// so callers ask before appending.
int Tracks::findFreeMidiChannel() const
{
    std::array<bool, 16> used {};
    int midiTrackCount = 0;

    for (const auto& child : project.getMixerNode())
    {
        if (! child.hasType (IDs::TRACK) || isAudioTrack (child))
            continue;

        ++midiTrackCount;

        if (child.hasProperty (IDs::midiChannel))
        {
            // Out-of-range values are clamped to stay inside the array: a stored 20 marks channel
            // 15 as used.
            used[(size_t) juce::jlimit (0, 15, (int) child.getProperty (IDs::midiChannel))] = true;
        }
        else
        {
            // A track with no stored channel is taken to use the one equal to its index. Index 9
            // is left out as the drum channel, and indices above 15 mark nothing.
            const int index = child.getProperty (IDs::index, -1);

            if (index >= 0 && index <= 15 && index != 9)
                used[(size_t) index] = true;
        }
    }

    // With channels 0 and 1 stored and a third track at index 2 storing none, the first free
    // channel is 3.
    for (auto channel : melodicChannelOrder)
        if (! used[(size_t) channel])
            return channel;

    // With all fifteen melodic channels taken they are shared in turn: 24 MIDI tracks give 24 % 15
    // = 9, and entry 9 of the list is channel 10.
    return melodicChannelOrder[(size_t) (midiTrackCount % (int) melodicChannelOrder.size())];
}

void Tracks::applyTrackDefaults (juce::ValueTree& track)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! track.hasType (IDs::TRACK))
        return;

    // The type is settled first, because the default name and the choice between audio and MIDI
    // properties both depend on it.
    setIfMissing (track, IDs::trackType, midiTrackType);
    const bool audio = isAudioTrack (track);
    setIfMissing (track,
                  IDs::name,
                  juce::String (audio ? "Audio " : "Track ")
                      + juce::String (indexAfter (track.getProperty (IDs::index, 0))));

    setIfMissing (track, IDs::volume, defaultTrackVolume);
    setIfMissing (track, IDs::pan, 0.0);
    setIfMissing (track, IDs::stereoWidth, 1.0);
    setIfMissing (track, IDs::mute, false);
    setIfMissing (track, IDs::solo, false);
    setIfMissing (track, IDs::sendA, 0.0);
    setIfMissing (track, IDs::sendB, 0.0);

    if (audio)
    {
        // Ids start at 1, so a stored 0 or negative id is replaced just like a missing one.
        if (! track.hasProperty (IDs::audioTrackId) || (int) track.getProperty (IDs::audioTrackId) < 1)
            track.setProperty (IDs::audioTrackId, nextAudioTrackId(), nullptr);

        setIfMissing (track, IDs::inputChannel, 0);
        setIfMissing (track, IDs::stereoInput, false);
        setIfMissing (track, IDs::monitorMode, 1);
        setIfMissing (track, IDs::inputTrimDb, 0.0);
        setIfMissing (track, IDs::gainTrimDb, 0.0);
        setIfMissing (track, IDs::hpfMode, 0);
        setIfMissing (track, IDs::hpfCutoffHz, 0.0);
        setIfMissing (track, IDs::lpfCutoffHz, 20000.0);
        setIfMissing (track, IDs::phaseInvert, false);
        setIfMissing (track, IDs::armed, false);

        // The clip container is created even when there are no clips, so each audio track has one
        // after this call.
        auto clips = track.getOrCreateChildWithName (IDs::AUDIO_CLIPS, nullptr);

        for (auto clip : clips)
        {
            if (! clip.hasType (IDs::AUDIO_CLIP))
                continue;

            // The loop bounds are fractions, so 0.0 to 1.0 spans the full range until a clip says
            // otherwise.
            setIfMissing (clip, IDs::loopEnabled, false);
            setIfMissing (clip, IDs::loopStartFrac, 0.0);
            setIfMissing (clip, IDs::loopEndFrac, 1.0);
            setIfMissing (clip, IDs::clipReverse, false);
        }
        // Audio tracks stop here and are given no instrument id or synth settings.
        return;
    }

    // A blank id is no choice either: the track plays, shows and saves its default.
    if (track.getProperty (IDs::instrumentId).toString().trim().isEmpty())
        track.setProperty (IDs::instrumentId, defaultTrackInstrumentId (track), nullptr);
    // These are stored on every MIDI track, whichever instrument it names. No channel is set here;
    // addMidiTrack does that itself.
    setIfMissing (track, IDs::defaultSynthWaveform, 1);
    setIfMissing (track, IDs::defaultSynthAttack, defaultSynthAttackSeconds);
    setIfMissing (track, IDs::defaultSynthDecay, 0.0);
    setIfMissing (track, IDs::defaultSynthSustain, 1.0);
    setIfMissing (track, IDs::defaultSynthRelease, defaultSynthReleaseSeconds);
    setIfMissing (track, IDs::defaultSynthCutoff, 16000.0);
    setIfMissing (track, IDs::defaultSynthCutoffVelocityDelta, 0.0);
    setIfMissing (track, IDs::defaultSynthLfoRate, 5.0);
    setIfMissing (track, IDs::defaultSynthLfoDepth, 0.0);
}

juce::ValueTree Tracks::addMidiTrack (const juce::String& name, const juce::String& instrumentId,
                                            bool openTransaction)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = project.tree.getOrCreateChildWithName (IDs::MIXER, &project.undoManager);

    // The new number follows the largest index of any track, audio included, and not the track
    // count, so a gap in the numbering cannot lead to a duplicate. An empty mixer gives 0.
    int next = 0;

    for (const auto& child : mixer)
        if (child.hasType (IDs::TRACK))
            next = juce::jmax (next, indexAfter (child.getProperty (IDs::index, -1)));

    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::index, next, nullptr);
    track.setProperty (IDs::trackType, midiTrackType, nullptr);
    track.setProperty (IDs::name,
                       name.isNotEmpty() ? name : "Track " + juce::String (indexAfter (next)),
                       nullptr);

    // An empty id is not stored; applyTrackDefaults then picks the default instrument for the
    // track.
    if (instrumentId.isNotEmpty())
        track.setProperty (IDs::instrumentId, instrumentId, nullptr);

    // Read back from the node so that the drum test sees the final name, generated or given. A
    // drum kit gets channel 9 even if another track already uses it.
    const auto trackName = track.getProperty (IDs::name).toString();
    track.setProperty (IDs::midiChannel,
                       isDrumKitName (trackName, instrumentId) ? 9 : findFreeMidiChannel(),
                       nullptr);
    applyTrackDefaults (track);

    // When false, the append joins the transaction the caller has open, so several additions can
    // be undone together.
    if (openTransaction)
        project.undoManager.beginNewTransaction ("Add MIDI Track");

    mixer.appendChild (track, &project.undoManager);
    return track;
}

bool Tracks::renameTrack (int trackIndex, const juce::String& name)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = trackIndex >= 0 ? getTrack (trackIndex) : juce::ValueTree();

    // A track with no name property reads as an empty string, so the hasProperty test lets it
    // still be given an empty name explicitly.
    if (!track.isValid()
        || (track.hasProperty (IDs::name) && track.getProperty (IDs::name).toString() == name))
        return false;

    // Begun only after the checks, so a refused rename leaves the undo history untouched.
    project.undoManager.beginNewTransaction ("Rename Track");
    track.setProperty (IDs::name, name, &project.undoManager);
    return true;
}

juce::ValueTree Tracks::addAudioTrack (const juce::String& name, bool stereoInput)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = project.tree.getOrCreateChildWithName (IDs::MIXER, &project.undoManager);

    // Two numbers are gathered in one pass: the count of audio tracks for the name, and the
    // largest index of all tracks for the position. Two MIDI tracks and one audio track make the
    // next default name "Audio 2".
    int audioTrackCount = 0;
    int nextIndex = 0;

    for (const auto& child : mixer)
    {
        if (!child.hasType (IDs::TRACK))
            continue;

        if (isAudioTrack (child))
            ++audioTrackCount;

        nextIndex = juce::jmax (nextIndex, indexAfter (child.getProperty (IDs::index, -1)));
    }

    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::index, nextIndex, nullptr);
    track.setProperty (IDs::trackType, audioTrackType, nullptr);
    // The id comes from the audio tracks already in the mixer and is independent of the index,
    // which later moves and deletes change.
    track.setProperty (IDs::audioTrackId, nextAudioTrackId(), nullptr);
    // Set before the defaults, which would otherwise name the track after its index instead of the
    // audio count.
    track.setProperty (IDs::name,
                       name.isNotEmpty() ? name : "Audio " + juce::String (audioTrackCount + 1),
                       nullptr);
    track.setProperty (IDs::inputChannel, 0, nullptr);
    track.setProperty (IDs::stereoInput, stereoInput, nullptr);
    applyTrackDefaults (track);

    // The node is complete by now, so the step holds just the append, and one undo removes the
    // whole track.
    project.undoManager.beginNewTransaction ("Add Audio Track");
    mixer.appendChild (track, &project.undoManager);
    return track;
}
} // namespace Project
