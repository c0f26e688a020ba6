#include "main/common/ProjectEngineFollower.h"

#include "dsp/MixLimits.h"
#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/BuiltInSynthPresets.h"
#include "main/common/SessionSync.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "project/SynthMacros.h"
#include "project/Track.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
namespace IDs = Project::IDs;

using Project::isAudioTrack;

float numberOr (const juce::ValueTree& node, const juce::Identifier& property, float fallback)
{
    return node.hasProperty (property) ? (float) (double) node.getProperty (property) : fallback;
}

/** The track's slot, made (with those below it) when the engine has none yet. */
hxv::TrackInstrumentSlot* slotOf (hxv::AudioEngine& engine, const juce::ValueTree& track)
{
    const int slot = Project::trackEngineSlot (track);

    // The number comes from project files and the backend; a huge one must not build slots forever.
    if (slot < 0 || slot > highestTrackSlot)
        return nullptr;

    while (engine.getSlots().getTrackSlotCount() <= slot)
        engine.getSlots().addTrackSlot ("Track " + juce::String (engine.getSlots().getTrackSlotCount() + 1));

    return engine.getSlots().getTrackSlot (slot);
}

bool isDefaultVoiceProperty (const juce::Identifier& property)
{
    for (const auto* id : { &IDs::defaultSynthWaveform, &IDs::defaultSynthAttack, &IDs::defaultSynthDecay,
                            &IDs::defaultSynthSustain, &IDs::defaultSynthRelease, &IDs::defaultSynthCutoff,
                            &IDs::defaultSynthCutoffVelocityDelta, &IDs::defaultSynthLfoRate, &IDs::defaultSynthLfoDepth })
        if (property == *id)
            return true;

    return false;
}

bool isUserMixerSetting (const juce::Identifier& property)
{
    return isTrackMixProperty (property) || property == IDs::stereoWidth;
}

/** The key of the chain a node of the chains belongs to (its FX_BUS's), empty for other nodes. */
juce::String chainKeyOf (const juce::ValueTree& bus)
{
    return bus.hasType (IDs::FX_BUS) && bus.getParent().hasType (IDs::FX_CHAINS)
               ? bus.getProperty (IDs::bus).toString().trim()
               : juce::String();
}

} // namespace

ProjectEngineFollower::ProjectEngineFollower (Project::ProjectState& projectState, hxv::AudioEngine& audioEngine,
                                              Host& owner)
    : project (projectState), engine (audioEngine), host (owner)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    project.addListener (this); // also every tree a load swaps in
    pushMixerToEngine();
}

ProjectEngineFollower::~ProjectEngineFollower() { project.removeListener (this); }

void ProjectEngineFollower::setOwners (ChainsOwner* chainsOwner, InstrumentsOwner* instrumentsOwner,
                                      AudioTracksOwner* audioTracksOwner) noexcept
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chains = chainsOwner;
    instruments = instrumentsOwner;
    audioTracks = audioTracksOwner;
}

// An owner not yet given leaves its rebuild to the full sync that follows the areas' making.
void ProjectEngineFollower::askChainsTaken() { if (chains != nullptr) chains->fxChainsChanged(); }
void ProjectEngineFollower::askChainBuilt (const juce::String& key)
{
    if (chains != nullptr)
        chains->fxChainChanged (key);
}
void ProjectEngineFollower::askMixerEdited() { if (chains != nullptr) chains->mixerEdited(); }
void ProjectEngineFollower::askAudioTracksSynced() { if (audioTracks != nullptr) audioTracks->audioTracksChanged(); }

void ProjectEngineFollower::askTrackRemoved (const juce::ValueTree& track)
{
    if (instruments != nullptr)
        instruments->trackRemoved (track);
}

void ProjectEngineFollower::askTrackPads (int trackIndex, bool loaded)
{
    if (instruments != nullptr)
        instruments->trackPadsChanged (trackIndex, loaded);
}

void ProjectEngineFollower::askTrackInstrument (int trackIndex)
{
    if (instruments != nullptr)
        instruments->trackInstrumentChanged (trackIndex);
}

//==============================================================================
void ProjectEngineFollower::pushMidiTrackSetting (hxv::AudioEngine& engine, const juce::ValueTree& track,
                                                  const juce::Identifier& property)
{
    auto* slot = slotOf (engine, track);

    if (slot == nullptr)
        return;

    if (property == IDs::volume)
        slot->setVolume (Audio::limitMixGain (numberOr (track, IDs::volume, (float) Project::defaultTrackVolume),
                                              (float) Project::defaultTrackVolume));
    else if (property == IDs::pan)
        slot->setPan (Audio::limitPan (numberOr (track, IDs::pan, 0.0f)));
    else if (property == IDs::mute)
        slot->setMute (Project::Track (track).isMuted());
    else if (property == IDs::solo)
        slot->setSolo (Project::Track (track).isSoloed());
    else if (property == IDs::sendA)
        slot->setSendALevel (Audio::limitSendLevel (numberOr (track, IDs::sendA, 0.0f)));
    else if (property == IDs::sendB)
        slot->setSendBLevel (Audio::limitSendLevel (numberOr (track, IDs::sendB, 0.0f)));
    else if (property == IDs::name)
        slot->setTrackName (track.getProperty (IDs::name).toString());
}

void ProjectEngineFollower::pushMidiTrackMix (hxv::AudioEngine& engine, const juce::ValueTree& track)
{
    if (! track.hasType (IDs::TRACK) || isAudioTrack (track))
        return;

    for (const auto* property : { &IDs::volume, &IDs::pan, &IDs::mute, &IDs::solo, &IDs::sendA, &IDs::sendB })
        pushMidiTrackSetting (engine, track, *property);
}

void ProjectEngineFollower::pushMixerToEngine()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (int send = 0; send < 2; ++send)
    {
        engine.getSends().setSendReturnGain (send, project.getMixer().getAuxReturnLevel (send));
        engine.getSends().setSendReturnMuted (send, project.getMixer().isAuxReturnMuted (send));
    }

    engine.getLiveRender().setMasterGain (Audio::limitMixGain (project.getMixer().getMasterVolume()));
    engine.getLiveRender().setMasterMuted (project.getMixer().isMasterMuted());

    // A project without a song's reverb plays the engine's own, not the one of the song before.
    engine.getSends().setSendReverbRoomSize (project.getMixer().getSendReverbRoomSize (hxv::Sends::defaultSendReverbRoomSize));
    engine.getSends().setSendReverbDamping (project.getMixer().getSendReverbDamping (hxv::Sends::defaultSendReverbDamping));
}

//==============================================================================
void ProjectEngineFollower::midiTrackPropertyChanged (const juce::ValueTree& track, const juce::Identifier& property)
{
    if (isTrackMixProperty (property) || property == IDs::name)
        pushMidiTrackSetting (engine, track, property);

    // A track moved to another channel plays from another slot: that slot takes its name (which
    // routes it to its bus), its whole mix, its chain and its notes.
    if (property == IDs::midiChannel)
    {
        pushMidiTrackSetting (engine, track, IDs::name);
        pushMidiTrackMix (engine, track);
        askChainsTaken();
        host.notesChanged();
    }

    if (Project::isSynthMacroProperty (property) || property == IDs::synthDeepParamsJson)
        synthSoundChanged (track, property);

    // The whole voice by the rule a load uses, so that what plays is what a reopened copy plays.
    if (isDefaultVoiceProperty (property))
        pushDefaultVoiceSettings (project, engine, track.getProperty (IDs::index, -1));

    if (property == IDs::instrumentId || property == IDs::mpcKitPath || property == IDs::midiChannel)
        askTrackPads (track.getProperty (IDs::index, -1), false);

    // Whether a track counts as drums (which channel its notes take) goes by its instrument.
    if (property == IDs::instrumentId)
    {
        askTrackInstrument (track.getProperty (IDs::index, -1));
        host.notesChanged();
    }

    if (isUserMixerSetting (property))
        askMixerEdited();
}

void ProjectEngineFollower::synthSoundChanged (const juce::ValueTree& track, const juce::Identifier& property)
{
    const int slot = Project::trackEngineSlot (track);
    const int index = track.getProperty (IDs::index, -1);

    if (slot < 0 || slot > highestTrackSlot || engine.getSlots().getTrackSlot (slot) == nullptr)
        return;

    if (property == IDs::synthDeepParamsJson)
    {
        engine.getSlots().setTrackSynthDeepParamsJson (slot, project.getSynthSettings().getSynthDeepParamsJson (index));
        return;
    }

    // A track without macro values of its own plays its preset's.
    if (! project.getSynthSettings().hasSynthMacroValues (index))
    {
        engine.getSlots().resetTrackMacrosToPreset (slot);
        return;
    }

    const auto& ids = Project::synthMacroIds();

    for (int macro = 0; macro < Project::numSynthMacros; ++macro)
    {
        if (property == ids[(size_t) macro])
        {
            const auto defaults = hxv::getPresetMacroDefaults (track.getProperty (IDs::instrumentId).toString().trim());
            engine.getSlots().setTrackMacro (slot, macro, project.getSynthSettings().getSynthMacro (index, macro, defaults[(size_t) macro]));
        }
    }
}

void ProjectEngineFollower::mixerPropertyChanged (const juce::ValueTree& mixer, const juce::Identifier& property)
{
    if (property == IDs::returnALevel || property == IDs::returnBLevel)
    {
        const int send = property == IDs::returnALevel ? 0 : 1;
        engine.getSends().setSendReturnGain (send, project.getMixer().getAuxReturnLevel (send));
        askMixerEdited();
    }
    else if (property == IDs::returnAMuted || property == IDs::returnBMuted)
    {
        engine.getSends().setSendReturnMuted (property == IDs::returnAMuted ? 0 : 1, (bool) mixer.getProperty (property, false));
        askMixerEdited();
    }
    else if (property == IDs::masterVolume)
    {
        engine.getLiveRender().setMasterGain (Audio::limitMixGain (project.getMixer().getMasterVolume()));
    }
    else if (property == IDs::masterMuted)
    {
        engine.getLiveRender().setMasterMuted (project.getMixer().isMasterMuted());
    }
    else if (property == IDs::sendReverbRoomSize)
    {
        engine.getSends().setSendReverbRoomSize (project.getMixer().getSendReverbRoomSize (hxv::Sends::defaultSendReverbRoomSize));
    }
    else if (property == IDs::sendReverbDamping)
    {
        engine.getSends().setSendReverbDamping (project.getMixer().getSendReverbDamping (hxv::Sends::defaultSendReverbDamping));
    }
    else if (property == IDs::mixerRevision)
    {
        // The whole mixer was replaced in one go (a load swaps in a whole tree).
        pushMixerToEngine();

        // A project without pad tracks still has its samplers emptied.
        askTrackPads (-1, true);

        for (const auto& track : mixer)
        {
            pushMidiTrackMix (engine, track);

            if (track.hasType (IDs::TRACK) && ! isAudioTrack (track))
                askTrackPads (track.getProperty (IDs::index, -1), true);
        }

        askAudioTracksSynced();
    }
}

void ProjectEngineFollower::midiClipsChanged (const juce::ValueTree& clips)
{
    // A clip muted, moved or gone decides which of its track's notes play.
    const auto track = clips.getParent();

    if (clips.hasType (IDs::MIDI_CLIPS) && track.hasType (IDs::TRACK) && ! isAudioTrack (track))
        host.trackNotesChanged (track.getProperty (IDs::index, -1));
}

void ProjectEngineFollower::fxUnitChanged (const juce::ValueTree& unit, const juce::Identifier& property)
{
    const auto key = chainKeyOf (unit.getParent());

    if (key.isEmpty() || property == IDs::displayName)
        return;

    askChainBuilt (key); // its type, its id or its bypass: how the unit is built
}

void ProjectEngineFollower::fxParameterChanged (const juce::ValueTree& parameters, const juce::Identifier& parameter)
{
    const auto unit = parameters.getParent();
    const auto key = chainKeyOf (unit.getParent());

    if (! unit.hasType (IDs::FX_UNIT) || key.isEmpty())
        return;

    // A parameter taken away plays its default, and a value that is not a number is read as
    // the unit is built: only a new build knows either.
    const auto* value = parameters.getPropertyPointer (parameter);
    const bool isNumber = value != nullptr
                          && (value->isDouble() || value->isInt() || value->isInt64() || value->isBool());

    if (! isNumber || ! std::isfinite ((double) *value)
        || ! SessionSync::setRunningFxParameter (project, engine, key, unit.getProperty (IDs::id).toString(),
                                                 parameter.toString(), (float) (double) *value))
        askChainBuilt (key);
}

void ProjectEngineFollower::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (IDs::PAD))
    {
        // A chop's pads play from what the track stores (a kit file's from the file).
        const auto track = tree.getParent().getParent();

        if (tree.getParent().hasType (IDs::MPC_PADS) && track.hasType (IDs::TRACK) && ! isAudioTrack (track)
            && track[IDs::mpcKitPath].toString().trim().isEmpty())
            askTrackPads (track.getProperty (IDs::index, -1), false);

        return;
    }

    if (tree.hasType (IDs::FX_UNIT))
    {
        fxUnitChanged (tree, property);
        return;
    }

    if (tree.hasType (IDs::FX_PARAMETERS))
    {
        fxParameterChanged (tree, property);
        return;
    }

    if (tree.hasType (IDs::FX_BUS) && property == IDs::bus)
    {
        askChainsTaken();
        return;
    }

    if (tree.hasType (IDs::NOTE))
    {
        // A note that moves to another track leaves a track this change no longer names.
        if (property == IDs::c)
            host.notesChanged();
        else
            host.trackNotesChanged (tree.getProperty (IDs::c, 0));

        return;
    }

    if (tree.hasType (IDs::MIDI_EVENT))
    {
        host.notesChanged();
        return;
    }

    if (tree.hasType (IDs::MIDI_CLIP))
    {
        midiClipsChanged (tree.getParent());
        return;
    }

    if (tree.hasType (IDs::TRACK))
    {
        // An audio track's volume, pan, mute, trims and the like reach the audio-track engine as an
        // appeared one does; the sync is cheap and writes the engine's own copy only.
        if (isAudioTrack (tree))
            askAudioTracksSynced();
        else
            midiTrackPropertyChanged (tree, property);

        return;
    }

    if (tree.hasType (IDs::AUDIO_CLIP) && isAudioTrack (tree.getParent().getParent()))
        askAudioTracksSynced();
    else if (tree.hasType (IDs::MIXER))
        mixerPropertyChanged (tree, property);
    else if (tree.hasType (IDs::GENERATION) && property == IDs::bpm)
        host.projectTempoChanged();
}

void ProjectEngineFollower::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A whole chain that comes or goes (a duplicated track's, or its undo) plays at once.
    if ((child.hasType (IDs::FX_BUS) && parent.hasType (IDs::FX_CHAINS)) || child.hasType (IDs::FX_CHAINS))
        askChainsTaken();

    if (child.hasType (IDs::FX_UNIT))
        if (const auto key = chainKeyOf (parent); key.isNotEmpty())
            askChainBuilt (key);

    if (child.hasType (IDs::FX_PARAMETERS))
        if (const auto key = chainKeyOf (parent.getParent()); key.isNotEmpty())
            askChainBuilt (key);

    // A note added after all the others (a new one) leaves every other note in its place. The last
    // child is compared, not searched for: a search per added note makes adding many quadratic.
    if (child.hasType (IDs::NOTE) && parent.hasType (IDs::NOTES) && parent.getChild (parent.getNumChildren() - 1) == child)
    {
        host.trackNotesChanged (child.getProperty (IDs::c, 0));
        return;
    }

    if (child.hasType (IDs::NOTE) || child.hasType (IDs::MIDI_EVENT))
    {
        host.notesChanged();
        return;
    }

    if (child.hasType (IDs::MIDI_CLIP))
        midiClipsChanged (parent);

    // A MIDI track that comes back (an undone removal) plays its own mix on the slot it had.
    if (child.hasType (IDs::TRACK) && parent.hasType (IDs::MIXER) && ! isAudioTrack (child)
        && engine.getSlots().getTrackSlot (Project::trackEngineSlot (child)) != nullptr)
        pushMidiTrackMix (engine, child);

    if (child.hasType (IDs::TRACK) && parent.hasType (IDs::MIXER) && ! isAudioTrack (child))
        askTrackPads (child.getProperty (IDs::index, -1), false);

    padsOfTrackChanged (parent, child);

    if (isAudioTrack (child) || child.hasType (IDs::AUDIO_CLIP) || child.hasType (IDs::AUDIO_CLIPS)
        || child.hasType (IDs::MIXER))
        askAudioTracksSynced();
}

void ProjectEngineFollower::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if ((child.hasType (IDs::FX_BUS) && parent.hasType (IDs::FX_CHAINS)) || child.hasType (IDs::FX_CHAINS))
        askChainsTaken();

    if (child.hasType (IDs::FX_UNIT))
        if (const auto key = chainKeyOf (parent); key.isNotEmpty())
            askChainBuilt (key);

    if (child.hasType (IDs::FX_PARAMETERS))
        if (const auto key = chainKeyOf (parent.getParent()); key.isNotEmpty())
            askChainBuilt (key);

    // A deleted note leaves the others in their order.
    if (child.hasType (IDs::NOTE) && parent.hasType (IDs::NOTES))
    {
        host.trackNotesChanged (child.getProperty (IDs::c, 0));
        return;
    }

    if (child.hasType (IDs::NOTE) || child.hasType (IDs::MIDI_EVENT))
    {
        host.notesChanged();
        return;
    }

    if (child.hasType (IDs::MIDI_CLIP))
        midiClipsChanged (parent);

    if (isAudioTrack (child))
        if (const int id = child.getProperty (IDs::audioTrackId, -1); id > 0)
            engine.getAudioTrackEngine().removeTrack (id);

    if (child.hasType (IDs::AUDIO_CLIP) && parent.hasType (IDs::AUDIO_CLIPS))
    {
        const auto track = parent.getParent();
        const int id = track.getProperty (IDs::audioTrackId, -1);
        const auto clipId = child.getProperty (IDs::clipId).toString();

        if (isAudioTrack (track) && id > 0 && clipId.isNotEmpty())
            engine.getAudioTrackEngine().removeClip (id, clipId);

        return;
    }

    if (child.hasType (IDs::TRACK) && parent.hasType (IDs::MIXER))
        askTrackRemoved (child);

    padsOfTrackChanged (parent, child);
}

void ProjectEngineFollower::padsOfTrackChanged (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    // An undo or redo of a kit puts the track's whole set of pads back; a pad track that goes, or
    // the project's own pads, may leave no pads at all.
    if (child.hasType (IDs::MPC_PADS) && parent.hasType (IDs::TRACK) && ! isAudioTrack (parent))
        askTrackPads (parent.getProperty (IDs::index, -1), false);
    else if (const auto track = parent.getParent();
             child.hasType (IDs::PAD) && parent.hasType (IDs::MPC_PADS) && track.hasType (IDs::TRACK) && ! isAudioTrack (track))
        askTrackPads (track.getProperty (IDs::index, -1), false);
    else if ((child.hasType (IDs::TRACK) && parent.hasType (IDs::MIXER) && child.getChildWithName (IDs::MPC_PADS).isValid())
             || (child.hasType (IDs::MPC_PADS) && parent == project.getTree()))
        askTrackPads (-1, false);
}

void ProjectEngineFollower::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (const auto key = chainKeyOf (parent); key.isNotEmpty())
        askChainBuilt (key);
}
