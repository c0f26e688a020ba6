#pragma once

#include "project/TakeRecords.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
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

    /** Reads an XML project and swaps it in; false (with nothing changed) when the file is not one. */
    bool loadFromFile (const juce::File& file);

    /** Writes the take map into the tree, then the tree to the file. */
    bool saveToFile (const juce::File& file);

    /** Reads and checks a project file into a fresh, detached tree; invalid with an error text when
        the file is not a project. Nothing of the open project is touched. */
    static juce::ValueTree readProjectFile (const juce::File& file, juce::String& error);

    /** Swaps a tree made by readProjectFile in as the project: defaults, legacy migration, undo
        history, take map, project file and dirty flag, as a successful load leaves them. */
    void adoptLoadedTree (juce::ValueTree newTree, const juce::File& file);

    /** Writes a tree (the project's own or a copy prepared for the file) through a temporary file. */
    static bool writeTreeToFile (const juce::ValueTree& treeToWrite, const juce::File& file);

    //==============================================================================
    /** Outside tree listeners; they are moved to each new tree a load swaps in. Not owned. */
    void addListener (juce::ValueTree::Listener* listener);
    void removeListener (juce::ValueTree::Listener* listener);

    //==============================================================================
    juce::ValueTree& getTree() noexcept { return tree; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    bool isDirty() const noexcept { return dirty; }
    void setDirty (bool shouldBeDirty) noexcept { dirty = shouldBeDirty; }
    const juce::String& getProjectFile() const noexcept { return projectFile; }

    //==============================================================================
    // Tracks
    juce::ValueTree getMixerNode() const;
    juce::ValueTree getTrack (int index) const;
    juce::ValueTree getOrCreateTrack (int index);
    bool isAudioTrackIndex (int index) const;
    int getAudioTrackId (int index) const;
    int nextAudioTrackId() const;
    int findFreeMidiChannel() const;
    void applyTrackDefaults (juce::ValueTree& track);
    juce::ValueTree addMidiTrack (const juce::String& name, const juce::String& instrumentId, bool openTransaction);

    bool getPreferLiveMix() const;
    void setPreferLiveMix (bool shouldPreferLiveMix);
    void setGenerationBpm (double bpm);

    //==============================================================================
    // Generation data, instruments and plug-in state
    void setGenerationData (const juce::String& prompt, int bpm, const juce::String& key, const juce::String& genre);
    void setGeneratedFiles (const juce::String& midiPath, const juce::String& audioPath);
    juce::ValueTree getInstrumentsNode();
    void changeInstrument (int trackIndex, const juce::String& name, const juce::String& path);
    void setTrackPluginState (int trackIndex, const juce::String& stateBase64, const juce::String& format);
    juce::String getTrackPluginState (int trackIndex) const;
    void clearTrackPluginState (int trackIndex);

    //==============================================================================
    // Mixer
    bool isMasterMuted() const;
    float getMasterVolume() const;
    bool isAuxReturnMuted (int auxReturn) const;
    float getAuxReturnLevel (int auxReturn) const;
    void setMasterMuted (bool shouldBeMuted);
    void setMasterVolume (float gain);
    void setAuxReturnMuted (int auxReturn, bool shouldBeMuted);
    void setAuxReturnLevel (int auxReturn, float gain);
    void setTrackMute (int trackIndex, bool shouldBeMuted);
    void setTrackSolo (int trackIndex, bool shouldBeSoloed);
    void setTrackVolume (int trackIndex, float gain);
    void setTrackPan (int trackIndex, float pan);
    void setTrackSend (int trackIndex, int send, float level);
    void setTrackStereoWidth (int trackIndex, float width);

    //==============================================================================
    // Track synthesiser settings
    void setDefaultSynthParameter (int trackIndex, const juce::Identifier& property, const juce::var& value);
    void setSynthDeepParams (int trackIndex, const juce::String& json, bool useUndo);
    juce::String getSynthDeepParamsJson (int trackIndex) const;
    void setSynthMacro (int trackIndex, int macro, float value, bool useUndo);
    float getSynthMacro (int trackIndex, int macro, float fallback) const;
    bool hasSynthMacro (int trackIndex, int macro) const;
    bool hasSynthMacroValues (int trackIndex) const;
    void resetSynthMacros (int trackIndex, bool useUndo);

    //==============================================================================
    // Takes
    void rebuildTakeMap();
    void syncTakeMapToTree();

    //==============================================================================
    // The other model code reaches these directly (message thread only).
    juce::ValueTree tree { "PROJECT" };
    juce::UndoManager undoManager { 30000, 30 };
    juce::String projectFile;
    juce::String statusText; // last report of the MIDI import and the take comp
    bool dirty = false;
    TakeMap takeMap;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;

    juce::ValueTree getExistingMidiTrack (int trackIndex) const;
    void swapTree (juce::ValueTree newTree);
    void sendMixerRevision();

    juce::Array<juce::ValueTree::Listener*> projectListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectState)
};
} // namespace Project
