/*
 * Reads and writes the mix as properties of the project's mixer node and its track children. The
 * setters check the thread, refuse a bad index or a non-finite number, look up the node and then
 * write, so a refused call leaves the tree and the open undo step as they were. The getters need
 * no thread check and give a default for a missing node or property. Levels are bounded on the way
 * in and again on the way out, so a value that got into the tree by another path is still limited
 * for the reader.
 */
#include "project/MixerSettings.h"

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

// Gives nullptr for an index other than 0 and 1, so callers test the pointer before they
// dereference it. The pointer refers to a shared identifier and is not owned by the caller.
const juce::Identifier* auxReturnMutedId (int auxReturn)
{
    return auxReturn == 0 ? &IDs::returnAMuted : (auxReturn == 1 ? &IDs::returnBMuted : nullptr);
}

const juce::Identifier* auxReturnLevelId (int auxReturn)
{
    return auxReturn == 0 ? &IDs::returnALevel : (auxReturn == 1 ? &IDs::returnBLevel : nullptr);
}

// A mute or solo is a named step of its own.
void setTrackSwitch (ProjectState& project, int trackIndex, const juce::Identifier& property, bool value,
                     const char* stepName)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0)
        return;

    // The lookup may create the track; that creation joins the step that was open before.
    auto track = project.getTracks().getOrCreateTrack (trackIndex);

    // Leaving before beginNewTransaction matters: that call closes the step that was open, which a
    // switch with no track to act on should not do.
    if (! track.isValid())
        return;

    // Two quick toggles become two undo steps. Setting the value the track already holds records
    // no change, though it still ends the open step.
    project.undoManager.beginNewTransaction (stepName);
    track.setProperty (property, value, &project.undoManager);
}
} // namespace

bool MixerSettings::isMasterMuted() const
{
    // An invalid mixer node answers with the default too, so a project without one reads as
    // unmuted.
    return project.getMixerNode().getProperty (IDs::masterMuted, false);
}

float MixerSettings::getMasterVolume() const
{
    // A song that stores no master volume plays at 1.0, which is unity gain.
    return clampGain ((float) (double) project.getMixerNode().getProperty (IDs::masterVolume, 1.0));
}

bool MixerSettings::isAuxReturnMuted (int auxReturn) const
{
    auto* property = auxReturnMutedId (auxReturn);
    // The null test comes first, so an unknown return reads as not muted and is not dereferenced.
    return property != nullptr && (bool) project.getMixerNode().getProperty (*property, false);
}

float MixerSettings::getAuxReturnLevel (int auxReturn) const
{
    auto* property = auxReturnLevelId (auxReturn);
    auto mixer = project.getMixerNode();

    // An unknown return gives 1.0, the same answer as a known return whose level was not stored.
    if (property == nullptr || ! mixer.isValid())
        return 1.0f;

    return clampGain ((float) (double) mixer.getProperty (*property, 1.0));
}

void MixerSettings::setMasterMuted (bool shouldBeMuted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = project.getMixerNode();

    if (! mixer.isValid())
        return;

    project.undoManager.beginNewTransaction ("Toggle Master Mute");
    mixer.setProperty (IDs::masterMuted, shouldBeMuted, &project.undoManager);
}

void MixerSettings::setMasterVolume (float gain)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A NaN or infinity is dropped, not turned into a limit, so the previous volume stands.
    if (! std::isfinite (gain))
        return;

    auto mixer = project.getMixerNode();

    // No transaction is begun here. If a drag sends 1.0, 0.8 and 0.5 while one step stays open, a
    // single undo goes back to 1.0; a new transaction per value would need three.
    if (mixer.isValid())
        mixer.setProperty (IDs::masterVolume, (double) clampGain (gain), &project.undoManager);
}

void MixerSettings::setAuxReturnMuted (int auxReturn, bool shouldBeMuted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = project.getMixerNode();
    auto* property = auxReturnMutedId (auxReturn);

    // Both tests stand before the transaction, so an unknown return does not cut the step in
    // progress.
    if (! mixer.isValid() || property == nullptr)
        return;

    project.undoManager.beginNewTransaction ("Toggle Aux Return Mute");
    mixer.setProperty (*property, shouldBeMuted, &project.undoManager);
}

void MixerSettings::setAuxReturnLevel (int auxReturn, float gain)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! std::isfinite (gain))
        return;

    auto mixer = project.getMixerNode();
    auto* property = auxReturnLevelId (auxReturn);

    if (mixer.isValid() && property != nullptr)
        mixer.setProperty (*property, (double) clampGain (gain), &project.undoManager);
}

float MixerSettings::getSendReverbRoomSize (float fallback) const
{
    // A missing property brings the fallback through the same 0 to 1 limits, while a stored
    // non-finite value gives the fallback just as it was passed.
    const double value = project.getMixerNode().getProperty (IDs::sendReverbRoomSize, (double) fallback);
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, (float) value) : fallback;
}

float MixerSettings::getSendReverbDamping (float fallback) const
{
    const double value = project.getMixerNode().getProperty (IDs::sendReverbDamping, (double) fallback);
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, (float) value) : fallback;
}

void MixerSettings::setSendReverbShape (float roomSize, float damping)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = project.getMixerNode();

    // One bad number refuses both, so a room size is not stored beside a damping from an earlier
    // shape.
    if (! mixer.isValid() || ! std::isfinite (roomSize) || ! std::isfinite (damping))
        return;

    // With a null undo manager, undoing a neighbouring edit leaves the reverb shape as it is.
    mixer.setProperty (IDs::sendReverbRoomSize, (double) juce::jlimit (0.0f, 1.0f, roomSize), nullptr);
    mixer.setProperty (IDs::sendReverbDamping, (double) juce::jlimit (0.0f, 1.0f, damping), nullptr);
}

void MixerSettings::setTrackMute (int trackIndex, bool shouldBeMuted)
{
    setTrackSwitch (project, trackIndex, IDs::mute, shouldBeMuted, "Toggle Mute");
}

void MixerSettings::setTrackSolo (int trackIndex, bool shouldBeSoloed)
{
    setTrackSwitch (project, trackIndex, IDs::solo, shouldBeSoloed, "Toggle Solo");
}

void MixerSettings::setTrackVolume (int trackIndex, float gain)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Tested before the lookup, because getOrCreateTrack may add a track: a refused volume must
    // not leave a new one behind.
    if (trackIndex < 0 || ! std::isfinite (gain))
        return;

    auto track = project.getTracks().getOrCreateTrack (trackIndex);

    if (track.isValid())
        track.setProperty (IDs::volume, (double) clampGain (gain), &project.undoManager);
}

void MixerSettings::setTrackPan (int trackIndex, float pan)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || ! std::isfinite (pan))
        return;

    auto track = project.getTracks().getOrCreateTrack (trackIndex);

    if (track.isValid())
        track.setProperty (IDs::pan, (double) Audio::limitPan (pan), &project.undoManager);
}

void MixerSettings::setTrackSend (int trackIndex, int send, float level)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Sends other than 0 and 1 must be refused here, since the choice below would write a send of
    // 2 into sendB.
    if (trackIndex < 0 || (send != 0 && send != 1) || ! std::isfinite (level))
        return;

    auto track = project.getTracks().getOrCreateTrack (trackIndex);

    if (track.isValid())
        track.setProperty (send == 0 ? IDs::sendA : IDs::sendB, (double) Audio::limitSendLevel (level), &project.undoManager);
}

void MixerSettings::setTrackStereoWidth (int trackIndex, float width)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || ! std::isfinite (width))
        return;

    // Unlike the volume, pan and send setters, this one looks for an existing track and creates
    // none; an index no track has is ignored.
    for (auto child : project.getMixerNode())
    {
        // The hasProperty test keeps a child without an index from passing as track 0, which is
        // what a missing value converts to.
        if (child.hasProperty (IDs::index) && (int) child.getProperty (IDs::index) == trackIndex)
        {
            child.setProperty (IDs::stereoWidth, (double) juce::jlimit (0.0f, 2.0f, width), &project.undoManager);
            return;
        }
    }
}

bool MixerSettings::getPreferLiveMix() const
{
    return project.tree.getProperty (IDs::preferLiveMix, false);
}

void MixerSettings::setPreferLiveMix (bool shouldPreferLiveMix)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Kept on the project's root, not the mixer node, and outside undo, so undoing a mix edit does
    // not switch what the song plays.
    project.tree.setProperty (IDs::preferLiveMix, shouldPreferLiveMix, nullptr);
}
} // namespace Project
