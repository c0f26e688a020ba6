#pragma once

#include "project/AgentChatStore.h"
#include "project/FxChainStore.h"
#include "project/GenerationData.h"
#include "project/AudioClips.h"
#include "project/MixerSettings.h"
#include "project/PadKits.h"
#include "project/MidiFiles.h"
#include "project/MidiNotes.h"
#include "project/ProjectFile.h"
#include "project/SynthSettings.h"
#include "project/TakeRecords.h"
#include "project/Takes.h"
#include "project/TrackInstruments.h"
#include "project/Tracks.h"
#include "project/UndoHistory.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace Project
{
struct MidiImport;

/** The open project: one value tree with its undo manager, dirty flag and take map.

    Message thread only. Anything that keeps a handle on a node of the tree (a track, the mixer)
    must look it up again after a load, because a load swaps in a new tree.
*/
class ProjectState : private juce::ValueTree::Listener
{
public:
    ProjectState();
    ~ProjectState() override;

    //==============================================================================
    /** Turns the tree into the default project; leaves `dirty` as the change made it. */
    void resetToDefaultProject();

    /** The default project, with `dirty` cleared. */
    void newProject();

    /** The project's file: its path, the load and the save. */
    ProjectFile& getFile() noexcept { return file; }
    const ProjectFile& getFile() const noexcept { return file; }

    //==============================================================================
    /** Outside tree listeners; they are moved to each new tree a load swaps in. Not owned. */
    void addListener (juce::ValueTree::Listener* listener);
    void removeListener (juce::ValueTree::Listener* listener);

    //==============================================================================
    juce::ValueTree& getTree() noexcept { return tree; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    /** How many steps the history keeps, starting it over and telling when it is full. */
    UndoHistory& getUndoHistory() noexcept { return undoHistory; }
    const UndoHistory& getUndoHistory() const noexcept { return undoHistory; }
    bool isDirty() const noexcept { return dirty; }
    void setDirty (bool shouldBeDirty) noexcept { dirty = shouldBeDirty; }

    //==============================================================================
    /** The node the tracks and the master's mix live in. */
    juce::ValueTree getMixerNode() const;

    /** The tracks: their lookups, adding, deleting, moving and renaming one. */
    Tracks& getTracks() noexcept { return tracks; }
    const Tracks& getTracks() const noexcept { return tracks; }

    //==============================================================================
    /** What the last generation asked for and the files the song came with. */
    GenerationData& getGeneration() noexcept { return generationData; }
    const GenerationData& getGeneration() const noexcept { return generationData; }

    /** What the tracks play: instrument entries, plug-in states and the "Change Instrument" step. */
    TrackInstruments& getInstruments() noexcept { return trackInstruments; }
    const TrackInstruments& getInstruments() const noexcept { return trackInstruments; }

    //==============================================================================
    /** The mix: the master's, the aux returns' and the tracks' mute, solo, levels, pan and sends. */
    MixerSettings& getMixer() noexcept { return mixerSettings; }
    const MixerSettings& getMixer() const noexcept { return mixerSettings; }

    //==============================================================================
    /** The MIDI tracks' synthesiser settings: default synth parameters, deep parameters, macros. */
    SynthSettings& getSynthSettings() noexcept { return synthSettings; }
    const SynthSettings& getSynthSettings() const noexcept { return synthSettings; }

    //==============================================================================
    /** The tracks' takes: their map, ratings, switching and the take comp. */
    Takes& getTakes() noexcept { return takes; }
    const Takes& getTakes() const noexcept { return takes; }

    //==============================================================================
    /** The audio tracks' clips, filter cutoffs and gain trim. */
    AudioClips& getAudioClips() noexcept { return audioClips; }
    const AudioClips& getAudioClips() const noexcept { return audioClips; }

    //==============================================================================
    /** The MIDI files made from the tree, built fresh on every call and handed over by value. */
    const MidiFiles& getMidiFiles() const noexcept { return midiFiles; }

    // MIDI import
    /** Makes a Standard MIDI File the project's MIDI content; the outcome is left in statusText. */
    void importMidiFile (const juce::File& file);
    /** The same for a file readMidiImport has read, perhaps on another thread. */
    void applyMidiImport (MidiImport&& import);

    //==============================================================================
    /** The agent chat: its threads and messages, never through the undo manager. */
    AgentChatStore& getAgentChat() noexcept { return agentChat; }
    const AgentChatStore& getAgentChat() const noexcept { return agentChat; }

    //==============================================================================
    /** The notes and the MIDI tracks' clips: the note edits, the clips' reads and the clip edits. */
    MidiNotes& getNotes() noexcept { return midiNotes; }
    const MidiNotes& getNotes() const noexcept { return midiNotes; }

    //==============================================================================
    /** The effect chains and their units' parameters. */
    FxChainStore& getFxChains() noexcept { return fxChains; }
    const FxChainStore& getFxChains() const noexcept { return fxChains; }

    //==============================================================================
    /** The pad kits: each pad track's sixteen pads and the project's own kit. */
    PadKits& getPadKits() noexcept { return padKits; }
    const PadKits& getPadKits() const noexcept { return padKits; }

    //==============================================================================
    // The other model code reaches these directly (message thread only).
    juce::ValueTree tree { "PROJECT" };
    juce::UndoManager undoManager { UndoHistory::unitsKept, UndoHistory::stepsKept };
    juce::String statusText; // last report of the MIDI import and the take comp
    bool dirty = false;

private:
    friend class ProjectFile; // swaps a loaded tree in

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;

    void swapTree (juce::ValueTree newTree);
    void sendMixerRevision();

    juce::Array<juce::ValueTree::Listener*> projectListeners;
    UndoHistory undoHistory { undoManager };
    Tracks tracks { *this };
    Takes takes { *this };
    FxChainStore fxChains { *this };
    SynthSettings synthSettings { *this };
    MixerSettings mixerSettings { *this };
    AudioClips audioClips { *this };
    GenerationData generationData { *this };
    TrackInstruments trackInstruments { *this };
    ProjectFile file { *this };
    AgentChatStore agentChat { *this };
    PadKits padKits { *this };
    MidiFiles midiFiles { *this };
    MidiNotes midiNotes { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectState)
};
} // namespace Project
