#pragma once

#include "project/ProjectState.h"
#include "ui/FXUnit.h"
#include "ui/mixer/FXChainStrip.h"
#include "ui/mixer/FXParameterPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

/** The effect chain editor: the chain targets on the left, the selected chain's strip and unit
    parameters on the right, and the editor's working copy of every chain of the open project (the
    four buses and one chain per MIDI and audio track, by chain key). Message thread only. */
class FXChainPanel : public juce::Component,
                     private FXChainStrip::Listener,
                     private FXParameterPanel::Listener,
                     private juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Some chain changed and is in the project already; read what is needed and hand it on. */
        virtual void chainsChanged (FXChainPanel*) = 0;
        virtual void popOutRequested (bool /*popOut*/) {}
    };

    struct TrackTarget
    {
        int index = 0;
        int audioTrackId = -1;
        juce::String key;
        juce::String name;
        juce::uint32 colour = 0;
        bool isAudio = false;
    };

    FXChainPanel();
    ~FXChainPanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setProjectState (Project::ProjectState* state);
    /** Reads the bus chains and every per-track chain from the project into the map. */
    void reloadChainsFromProject();
    void refreshTargets();
    /** The chain as one undo step of its own, or (newStep false) in the open step of a gesture. */
    void writeChainToProject (const juce::String& key, bool newStep = true);
    void writeAllChainsToProject();

    /** JSON text of every chain: the four buses, then "tracks" and "audio_tracks" when not empty. */
    juce::String exportChains() const;
    /** The same object as exportChains, unwritten. */
    juce::var exportChainsVar() const;
    void copyChainsToClipboard();
    void pasteChainsFromClipboard();
    void clearSelectedChain();

    /** Replaces one chain; neither writes the project nor tells the listeners. */
    void setChainForKey (const juce::String& key, const juce::Array<FXUnit>& units);
    juce::var getChainVar (const juce::String& key) const;
    /** A MIDI track's chain as it is stored in the project. */
    juce::var getTrackChainVar (int trackIndex) const;
    juce::Array<FXUnit> getChain (const juce::String& key) const;
    bool hasChain (const juce::String& key) const { return chains.find (key) != chains.end(); }
    juce::Array<FXUnit> getTrackChain (int trackIndex) const;
    /** An audio track's chain; empty for an id of 0 or less. */
    juce::Array<FXUnit> getAudioTrackChain (int audioTrackId) const;
    /** True when an audio track (positive id) has a chain of its own. */
    bool hasAudioTrackChain (int audioTrackId) const;
    bool hasActiveUnits (const juce::String& key) const;
    unsigned countActiveUnits() const;
    bool isKnownTarget (const juce::String& key) const;
    void notifyChainsChanged();

    void selectTarget (const juce::String& key);
    void selectTrackTarget (int trackIndex);
    const juce::String& getSelectedKey() const noexcept { return selectedKey; }
    juce::String targetTitle (const juce::String& key) const;
    const std::vector<TrackTarget>& getTrackTargets() const noexcept { return trackTargets; }

    void setPoppedOut (bool poppedOut);
    bool isPoppedOut() const noexcept { return popped; }

    /** Studio chains go to the selected target; any other id is a genre and sets the four buses. */
    void applyChainPreset (const juce::String& presetId);
    void applyVocalChain();
    void applyStemPunch();
    void applyMasterGlue();
    void applyGenreChains (const juce::String& genreId);
    static const juce::StringArray& presetIds();

    FXChainStrip& getChainStrip() noexcept { return strip; }
    FXParameterPanel& getParameterPanel() noexcept { return parameterPanel; }
    juce::TextButton& getVocalChainButton() noexcept { return vocalButton; }
    juce::ComboBox& getPresetMenu() noexcept { return presetMenu; }
    juce::TextButton& getCopyButton() noexcept { return copyButton; }
    juce::TextButton& getPasteButton() noexcept { return pasteButton; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getPopOutButton() noexcept { return popOutButton; }
    juce::Component& getLiveBadge() noexcept { return liveBadge; }
    /** The target row of a key, or null. */
    juce::Button* findTargetRow (const juce::String& key) const;
    /** The labels of the target list, top to bottom. */
    juce::StringArray getRowTexts() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class TargetRowButton;
    class LiveStatusBadge : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        void paint (juce::Graphics&) override;
    };

    void chainEdited (FXChainStrip*) override;
    void unitSelected (FXChainStrip*, FXUnitComponent*) override;
    void parameterCommitted (const juce::String& unitId, const juce::String& parameterId, float value) override;
    void parameterChanging (const juce::String& unitId, const juce::String& parameterId, float value) override;
    void parameterGestureStarted() override { parameterStepOpen = false; }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void scheduleTargetRefresh();
    /** The chains read again from the project after a change the editor did not make (an undo,
        the agent, another editor), once for a burst, keeping the unit shown. */
    void chainsNodeChanged (const juce::ValueTree& node);

    void syncChainFromStrip();
    void rebuildTargetRows();
    bool updateRowStates();
    void updateLiveBadge();
    void finishSingleChainPreset();
    const TrackTarget* findTarget (const juce::String& key) const;

    Project::ProjectState* project = nullptr;
    juce::ListenerList<Listener> listeners;
    std::map<juce::String, juce::Array<FXUnit>> chains;
    std::vector<TrackTarget> trackTargets;
    juce::String selectedKey{ "master" };
    juce::String clipboardText;
    bool suppressNotifications = false;
    bool refreshPending = false;
    bool reloadPending = false;
    bool writingToProject = false;
    bool parameterStepOpen = false; // a knob gesture's values join the undo step its first value opened
    bool rebuildPending = false;
    bool popped = false;
    int selectingDepth = 0;

    juce::Label title{ {}, "FX Chain" }, targetTitleLabel;
    LiveStatusBadge liveBadge;
    juce::TextButton vocalButton{ "Vocal Chain" }, copyButton{ "Copy" }, pasteButton{ "Paste" }, resetButton{ "Reset" },
        popOutButton{ "Pop Out" };
    juce::ComboBox presetMenu;
    juce::Viewport targetList;
    juce::Component rowHolder;
    std::vector<std::unique_ptr<juce::Component>> rows;
    FXChainStrip strip;
    FXParameterPanel parameterPanel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FXChainPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXChainPanel)
};

/** The studio chains, each with fresh unit ids. */
juce::Array<FXUnit> buildVocalChain();
juce::Array<FXUnit> buildStemPunchChain();
juce::Array<FXUnit> buildMasterGlueChain();
