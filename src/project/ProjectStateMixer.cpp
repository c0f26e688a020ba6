/*
 * Reads and writes the mix settings kept on the mixer node and its tracks: master, aux returns,
 * reverb shape, mute, solo, name, volume, pan, sends and width. Setters drop non-finite numbers
 * and limit the rest before storing them. Toggles and renames open an undo transaction of their
 * own, whereas the level setters write into the one already open, so a caller that wants a fader
 * move as a separate step must begin it first. The reverb shape is written without undo.
 */
#include "project/ProjectState.h"

#include "dsp/MixLimits.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace Project
{
namespace
{
// Non-finite values never reach the tree: the engine would play them as silence or noise.
float clampGain (float gain) { return Audio::limitMixGain (gain); }

// Gives null for anything but 0 and 1, so callers must test the pointer before dereferencing it.
const juce::Identifier* auxReturnMutedId (int auxReturn)
{
    return auxReturn == 0 ? &IDs::returnAMuted : (auxReturn == 1 ? &IDs::returnBMuted : nullptr);
}

const juce::Identifier* auxReturnLevelId (int auxReturn)
{
    return auxReturn == 0 ? &IDs::returnALevel : (auxReturn == 1 ? &IDs::returnBLevel : nullptr);
}
} // namespace

bool ProjectState::isMasterMuted() const
{
    // Without a mixer node the lookup falls through to the default, so the master reads as
    // unmuted.
    return getMixerNode().getProperty (IDs::masterMuted, false);
}

float ProjectState::getMasterVolume() const
{
    // Limited on reading as well as writing, since a value can enter the tree by a route other
    // than the setter.
    return clampGain ((float) (double) getMixerNode().getProperty (IDs::masterVolume, 1.0));
}

bool ProjectState::isAuxReturnMuted (int auxReturn) const
{
    auto* property = auxReturnMutedId (auxReturn);
    return property != nullptr && (bool) getMixerNode().getProperty (*property, false);
}

float ProjectState::getAuxReturnLevel (int auxReturn) const
{
    auto* property = auxReturnLevelId (auxReturn);
    auto mixer = getMixerNode();

    // An unknown return or a missing mixer reads as unity gain.
    if (property == nullptr || ! mixer.isValid())
        return 1.0f;

    return clampGain ((float) (double) mixer.getProperty (*property, 1.0));
}

void ProjectState::setMasterMuted (bool shouldBeMuted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = getMixerNode();

    if (! mixer.isValid())
        return;

    // Begun only after the mixer check, so a call that changes nothing opens no step.
    undoManager.beginNewTransaction ("Toggle Master Mute");
    mixer.setProperty (IDs::masterMuted, shouldBeMuted, &undoManager);
}

void ProjectState::setMasterVolume (float gain)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Rejected before clamping, so a NaN or infinity leaves the previous volume in place.
    if (! std::isfinite (gain))
        return;

    auto mixer = getMixerNode();

    // Successive writes join the open transaction, so a whole drag can be undone at once.
    if (mixer.isValid())
        mixer.setProperty (IDs::masterVolume, (double) clampGain (gain), &undoManager);
}

void ProjectState::setAuxReturnMuted (int auxReturn, bool shouldBeMuted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = getMixerNode();
    auto* property = auxReturnMutedId (auxReturn);

    if (! mixer.isValid() || property == nullptr)
        return;

    undoManager.beginNewTransaction ("Toggle Aux Return Mute");
    mixer.setProperty (*property, shouldBeMuted, &undoManager);
}

void ProjectState::setAuxReturnLevel (int auxReturn, float gain)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! std::isfinite (gain))
        return;

    auto mixer = getMixerNode();
    auto* property = auxReturnLevelId (auxReturn);

    if (mixer.isValid() && property != nullptr)
        mixer.setProperty (*property, (double) clampGain (gain), &undoManager);
}

float ProjectState::getSendReverbRoomSize (float fallback) const
{
    const double value = getMixerNode().getProperty (IDs::sendReverbRoomSize, (double) fallback);
    // A stored 1.4 reads as 1.0, while a stored NaN gives the fallback. A missing property also
    // gives the fallback, limited to 0 to 1.
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, (float) value) : fallback;
}

float ProjectState::getSendReverbDamping (float fallback) const
{
    const double value = getMixerNode().getProperty (IDs::sendReverbDamping, (double) fallback);
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, (float) value) : fallback;
}

void ProjectState::setSendReverbShape (float roomSize, float damping)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = getMixerNode();

    // The two values are accepted or refused together: one non-finite argument leaves both stored
    // values as they were.
    if (! mixer.isValid() || ! std::isfinite (roomSize) || ! std::isfinite (damping))
        return;

    // The null manager keeps the reverb shape out of the undo history, unlike the other setters
    // here.
    mixer.setProperty (IDs::sendReverbRoomSize, (double) juce::jlimit (0.0f, 1.0f, roomSize), nullptr);
    mixer.setProperty (IDs::sendReverbDamping, (double) juce::jlimit (0.0f, 1.0f, damping), nullptr);
}

void ProjectState::setTrackMute (int trackIndex, bool shouldBeMuted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0)
        return;

    // The lookup may create the track; that creation joins the step that was open before.
    auto track = getOrCreateTrack (trackIndex);

    if (! track.isValid())
        return;

    undoManager.beginNewTransaction ("Toggle Mute");
    track.setProperty (IDs::mute, shouldBeMuted, &undoManager);
}

void ProjectState::setTrackSolo (int trackIndex, bool shouldBeSoloed)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0)
        return;

    auto track = getOrCreateTrack (trackIndex);

    if (! track.isValid())
        return;

    // Opened after the lookup, so undoing this step reverts the solo flag and not the creation of
    // the track.
    undoManager.beginNewTransaction ("Toggle Solo");
    track.setProperty (IDs::solo, shouldBeSoloed, &undoManager);
}

bool ProjectState::renameTrack (int trackIndex, const juce::String& name)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Uses the plain lookup, so renaming an unknown index fails instead of creating a track.
    auto track = trackIndex >= 0 ? getTrack (trackIndex) : juce::ValueTree();

    // A missing name reads as an empty string, so without the hasProperty test an unnamed track
    // could not be given an explicitly empty name. An unchanged name returns false and adds no
    // undo step.
    if (! track.isValid() || (track.hasProperty (IDs::name) && track.getProperty (IDs::name).toString() == name))
        return false;

    undoManager.beginNewTransaction ("Rename Track");
    track.setProperty (IDs::name, name, &undoManager);
    return true;
}

void ProjectState::setTrackVolume (int trackIndex, float gain)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || ! std::isfinite (gain))
        return;

    // An index with no track yet may gain one here, in the same open transaction as the volume.
    auto track = getOrCreateTrack (trackIndex);

    if (track.isValid())
        track.setProperty (IDs::volume, (double) clampGain (gain), &undoManager);
}

void ProjectState::setTrackPan (int trackIndex, float pan)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || ! std::isfinite (pan))
        return;

    auto track = getOrCreateTrack (trackIndex);

    if (track.isValid())
        track.setProperty (IDs::pan, (double) Audio::limitPan (pan), &undoManager);
}

void ProjectState::setTrackSend (int trackIndex, int send, float level)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Any send other than 0 or 1 is refused here, because the choice of property below would treat
    // each nonzero value as sendB.
    if (trackIndex < 0 || (send != 0 && send != 1) || ! std::isfinite (level))
        return;

    auto track = getOrCreateTrack (trackIndex);

    if (track.isValid())
        track.setProperty (send == 0 ? IDs::sendA : IDs::sendB, (double) Audio::limitSendLevel (level), &undoManager);
}

void ProjectState::setTrackStereoWidth (int trackIndex, float width)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || ! std::isfinite (width))
        return;

    // Searches the existing children instead of calling getOrCreateTrack, so a width for an
    // unknown index is dropped. The loop variable is a handle to the shared node, so writing to it
    // changes the tree.
    for (auto child : getMixerNode())
    {
        if (child.hasProperty (IDs::index) && (int) child.getProperty (IDs::index) == trackIndex)
        {
            // The range is 0 to 2, so a request for 2.7 is stored as 2.0.
            child.setProperty (IDs::stereoWidth, (double) juce::jlimit (0.0f, 2.0f, width), &undoManager);
            return;
        }
    }
}
} // namespace Project
