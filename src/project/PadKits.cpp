/*
 * Writes pad kits into the tree in two places: under a pad track, and under the project's root for
 * the last chop. A chop settles on a track first, by creating one or by searching the mixer, and
 * then writes the same pads to both places inside one undo step. The track's copy goes through the
 * same helper that a plain kit store uses.
 */
#include "project/PadKits.h"

#include "project/ProjectState.h"

#include "engine/pads/MpcPadSettings.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

namespace Project
{
namespace
{
// Channels count from 0 here, so 9 is the one General MIDI calls channel 10.
constexpr int drumChannel = 9;

void writeTrackKit (juce::ValueTree track,
                    const std::array<hxv::MpcPadSettings, padsPerKit>& pads,
                    juce::UndoManager* undoManager)
{
    auto kit = track.getChildWithName (IDs::MPC_PADS);

    if (kit.isValid())
    {
        writePadNodes (kit, pads, undoManager);
        return;
    }

    // The new node is filled while detached and without undo. Appending it is then the one
    // recorded action, and the track's listeners see a complete kit arrive, not an empty one that
    // fills up pad by pad.
    kit = juce::ValueTree (IDs::MPC_PADS);
    writePadNodes (kit, pads, nullptr);
    track.appendChild (kit, undoManager);
}

// Empty text removes the property, so a kit without a name or file leaves no stale value from the
// kit before it.
void setOrRemove (juce::ValueTree& node,
                  const juce::Identifier& property,
                  const juce::String& text,
                  juce::UndoManager* undoManager)
{
    if (text.isNotEmpty())
        node.setProperty (property, text, undoManager);
    else if (node.hasProperty (property))
        node.removeProperty (property, undoManager);
}

// The kit name a chop gives when the caller names none: the track name without "Sample:".
juce::String chopKitName (const juce::String& kitName, const juce::String& trackName)
{
    auto name = kitName.trim();

    if (name.isEmpty())
    {
        name = trackName.trim();

        // "Sample: Chop" gives "Chop": seven characters go, then the space. If both names are
        // blank the result is empty, and the chop then leaves the track's kit name alone.
        if (name.startsWith ("Sample:"))
            name = name.substring (7).trim();
    }

    return name;
}
} // namespace

void PadKits::setTrackPadKit (int trackIndex,
                              const std::array<hxv::MpcPadSettings, padsPerKit>& pads,
                              const juce::String& kitName,
                              const juce::String& kitPath,
                              juce::UndoManager* undo)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A plain look-up: storing a kit for a track that does not exist does nothing and creates no
    // track.
    auto track = project.getTracks().getTrack (trackIndex);

    if (!track.isValid())
        return;

    setOrRemove (track, IDs::mpcKitName, kitName.trim(), undo);
    setOrRemove (track, IDs::mpcKitPath, kitPath.trim(), undo);
    writeTrackKit (track, pads, undo);
}

juce::ValueTree PadKits::getOrCreateProjectPadKit()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Created outside undo, so asking for the kit adds nothing to the history.
    auto kit = project.tree.getOrCreateChildWithName (IDs::MPC_PADS, nullptr);

    return kit;
}

bool PadKits::chopStemToPads (const std::array<hxv::MpcPadSettings, padsPerKit>& pads,
                              int playbackSlot,
                              const juce::String& muteMasks,
                              bool createTrack,
                              const juce::String& trackName,
                              int& trackIndex,
                              int& channel,
                              const juce::String& kitName,
                              const juce::String& kitPath)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The index is both input and output, so the request is saved before the reset; a failure
    // below then leaves -1 with the caller.
    const int requestedTrack = trackIndex;
    trackIndex = -1;
    channel = playbackSlot;

    project.undoManager.beginNewTransaction ("Chop Stem to 16 Pads");

    juce::ValueTree track;
    int slot = playbackSlot;

    if (createTrack)
    {
        auto name = trackName.trim();

        if (name.isEmpty())
            name = "Sample: Chop";

        // No transaction of its own: the new track is part of the chop's step.
        track = project.getTracks().addMidiTrack (name, padInstrumentId, false);

        if (!track.isValid())
            return false;

        // The track gets its index and channel when it is added, so both are read back from it.
        trackIndex = track.getProperty (IDs::index);
        channel = trackMidiChannel (track, -1);

        // Channel N drives pad sampler N, and 9 is the drum channel: a pad track never takes it.
        if (channel < 0 || channel == drumChannel)
        {
            channel = project.getTracks().findFreeMidiChannel();
            track.setProperty (IDs::midiChannel, channel, &project.undoManager);
        }

        // A slot the caller chose is kept. With a slot of -1 and a new track on channel 3, the
        // chop plays on slot 3.
        if (slot < 0)
            slot = channel;
    }
    else
    {
        if (requestedTrack >= 0)
            track = project.getTracks().getTrack (requestedTrack);

        // Reached when no track was asked for or the one asked for is gone. The first MIDI track
        // on the slot's channel that plays the pad instrument wins, and failing that, the first
        // MIDI track on that channel.
        if (!track.isValid() && playbackSlot >= 0)
        {
            juce::ValueTree firstOnSlot;

            for (const auto& child : project.getMixerNode())
            {
                // A track without a channel reads as -1 and cannot match, since the slot is at
                // least 0 here.
                if (!child.hasType (IDs::TRACK) || isAudioTrack (child)
                    || trackMidiChannel (child, -1) != playbackSlot)
                    continue;

                if (child.getProperty (IDs::instrumentId).toString() == padInstrumentId)
                {
                    track = child;
                    break;
                }

                if (!firstOnSlot.isValid())
                    firstOnSlot = child;
            }

            if (!track.isValid())
                track = firstOnSlot;
        }

        // If the search found nothing, the index stays -1 and the chop still succeeds, filling the
        // project's kit alone.
        if (track.isValid())
            trackIndex = track.getProperty (IDs::index);
    }

    // Uses the track name as passed, so the "Sample: Chop" default given to a new track does not
    // become a kit name.
    const auto name = chopKitName (kitName, trackName);
    const auto path = kitPath.trim();

    if (track.isValid())
    {
        // Unlike a kit store, an empty name leaves the track's own alone. A kit file the track still
        // names goes: it would be read in place of the chopped pads, live and when reopened.
        if (name.isNotEmpty())
            track.setProperty (IDs::mpcKitName, name, &project.undoManager);

        if (path.isNotEmpty())
            track.setProperty (IDs::mpcKitPath, path, &project.undoManager);
        else
            track.removeProperty (IDs::mpcKitPath, &project.undoManager);

        writeTrackKit (track, pads, &project.undoManager);
    }

    // Created with undo, unlike in getOrCreateProjectPadKit, so undoing the chop also removes a
    // kit node it had to make.
    auto projectKit = project.tree.getOrCreateChildWithName (IDs::MPC_PADS, &project.undoManager);

    projectKit.setProperty (IDs::playbackTrack, slot, &project.undoManager);

    // Empty masks are written just to replace older ones, which would otherwise go on applying to
    // the new pads.
    if (muteMasks.isNotEmpty() || projectKit.hasProperty (IDs::trackMuteMasks))
        projectKit.setProperty (IDs::trackMuteMasks, muteMasks, &project.undoManager);

    writePadNodes (projectKit, pads, &project.undoManager);
    return true;
}
} // namespace Project
