#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace hxv
{
class AudioEngine;
}

namespace Project
{
class ProjectState;
}

/** The one road from the project tree to the engine: every change of a property that the mix
    plays reaches the engine from here once, whoever made it (a panel, the agent, undo or redo),
    because they all change the same tree. Single values (a MIDI track's mix, the returns, the
    master, the send reverb, a synth's macros and deep settings, an effect unit's parameters) go
    straight into the engine; what costs a rebuild goes to its owner, which coalesces it but
    never skips it: the MIDI sequence to the window, the chains to the mix area, the audio tracks
    to the engine sync, a removed track's instruments to the instruments area. It
    follows every tree a load swaps in. Message thread only.
*/
class ProjectEngineFollower : private juce::ValueTree::Listener
{
public:
    /** What the window rebuilds for the follower: the song's MIDI, which its takes decide on,
        and the tempo its song timeline carries. */
    struct Host
    {
        virtual ~Host() = default;
        /** A note came between others or changed track, or anything else that the whole song's
            MIDI takes: one rebuild of the engine's MIDI follows a burst. */
        virtual void notesChanged() = 0;
        /** A note of this track changed, went, or came after all the others, or one of its clips
            changed: the burst's rebuild takes that track again and leaves the others as they are. */
        virtual void trackNotesChanged (int trackIndex) = 0;
        /** The song's tempo changed: the engine, its MIDI and the views take it. */
        virtual void projectTempoChanged() = 0;
    };

    /** The chains and the Live Mix: the mix area. */
    struct ChainsOwner
    {
        virtual ~ChainsOwner() = default;
        /** A whole chain came, went or changed its key: the engine takes the project's chains again. */
        virtual void fxChainsChanged() = 0;
        /** A unit of one chain came, went, moved or changed how it is built: that chain is built
            again from the project, once for a burst. */
        virtual void fxChainChanged (const juce::String& chainKey) = 0;
        /** The user changed a mixer setting, which the Live Mix plays. */
        virtual void mixerEdited() = 0;
    };

    /** The tracks' instruments: the instruments area. */
    struct InstrumentsOwner
    {
        virtual ~InstrumentsOwner() = default;
        /** A track left the mixer (the instruments it hosted go with it). */
        virtual void trackRemoved (const juce::ValueTree& track) = 0;
        /** A MIDI track's instrument, kit file or pads changed, or the track came: its pad sampler
            takes the kit the project names. After a load (`loaded`) the kit is read again whatever
            the sampler held; a track index of -1 asks every pad track to be looked at again. */
        virtual void trackPadsChanged (int trackIndex, bool loaded) = 0;
        /** A MIDI track's instrument changed in the tree: its slot loads what the track now names. */
        virtual void trackInstrumentChanged (int trackIndex) = 0;
    };

    /** The audio tracks in the engine: the project's engine sync. */
    struct AudioTracksOwner
    {
        virtual ~AudioTracksOwner() = default;
        /** An audio track or clip came or changed: the audio-track engine takes the project again. */
        virtual void audioTracksChanged() = 0;
    };

    ProjectEngineFollower (Project::ProjectState& project, hxv::AudioEngine& engine, Host& host);
    ~ProjectEngineFollower() override;

    /** Where the changes the areas rebuild go, once the window has made the areas; until an owner
        is given (or after it is taken away with null) its changes are left to the full sync that
        follows the areas' making. */
    void setOwners (ChainsOwner* chains, InstrumentsOwner* instruments, AudioTracksOwner* audioTracks) noexcept;

    /** The project's returns, master and send reverb into the engine, as after a load. */
    void pushMixerToEngine();

    /** A MIDI track's volume, pan, mute, solo and sends into its slot, making the slot when it
        has none; a number past the highest slot is refused. */
    static void pushMidiTrackMix (hxv::AudioEngine& engine, const juce::ValueTree& track);
    /** One of those settings into the track's slot, the others left as they are. */
    static void pushMidiTrackSetting (hxv::AudioEngine& engine, const juce::ValueTree& track,
                                      const juce::Identifier& property);

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void midiTrackPropertyChanged (const juce::ValueTree& track, const juce::Identifier& property);
    void mixerPropertyChanged (const juce::ValueTree& mixer, const juce::Identifier& property);
    void synthSoundChanged (const juce::ValueTree& track, const juce::Identifier& property);
    void midiClipsChanged (const juce::ValueTree& clips);
    void padsOfTrackChanged (const juce::ValueTree& parent, const juce::ValueTree& child);
    void askChainsTaken();
    void askChainBuilt (const juce::String& chainKey);
    void askMixerEdited();
    void askTrackRemoved (const juce::ValueTree& track);
    void askTrackPads (int trackIndex, bool loaded);
    void askTrackInstrument (int trackIndex);
    void askAudioTracksSynced();
    void fxUnitChanged (const juce::ValueTree& unit, const juce::Identifier& property);
    /** One parameter of a stored unit into its running unit, or its chain built again where the
        change cannot be made in place. */
    void fxParameterChanged (const juce::ValueTree& parameters, const juce::Identifier& parameter);

    Project::ProjectState& project;
    hxv::AudioEngine& engine;
    Host& host;
    ChainsOwner* chains = nullptr;
    InstrumentsOwner* instruments = nullptr;
    AudioTracksOwner* audioTracks = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectEngineFollower)
};
