#pragma once

#include "backend/ArrangementSection.h"

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "ui/arrangement/ArrangementOverlays.h"
#include "ui/arrangement/SongSections.h"
#include "ui/arrangement/ClipWaveformCache.h"
#include "ui/arrangement/TrackLaneContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace UI
{
/** The multi-track arrangement: a ruler, one header and one lane per project track with its
    notes, and the playhead. Rebuilds once per burst of project changes. Message thread only. */
class ArrangementView : public juce::Component,
                        private juce::ValueTree::Listener,
                        private juce::AsyncUpdater,
                        private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void trackSelected (int /*trackIndex*/) {}
        virtual void trackOpenRequested (int /*trackIndex*/) {}
        virtual void clipOpenRequested (int /*trackIndex*/, double /*startBeat*/, double /*endBeat*/) {}
        virtual void regenerateRequested (int /*startBar*/, int /*endBar*/, const juce::Array<int>& /*tracks*/) {}
        virtual void instrumentSelected (int /*trackIndex*/, const juce::String& /*instrumentId*/) {}
        virtual void loadSoundFontRequested (int /*trackIndex*/) {}
        virtual void loadSfzRequested (int /*trackIndex*/) {}
        virtual void vocalFxChainRequested (int /*trackIndex*/) {}
        virtual void pluginEditorToggled (int /*trackIndex*/) {}
        virtual void synthControlsToggled (int /*trackIndex*/) {}
        virtual void headerEvent23 (int /*trackIndex*/, int /*value*/) {}
        virtual void recordArmToggled (int /*trackIndex*/, bool /*armed*/) {}
        virtual void overdubToggled (int /*trackIndex*/, bool /*on*/) {}
        virtual void statusMessage (const juce::String& /*text*/, bool /*isError*/) {}
    };

    /** Items of a track header's menu. */
    enum HeaderMenuItem
    {
        openVocalFxChain = 1,
        loadSoundFont,
        loadSfz,
        togglePluginEditor,
        toggleSynthControls
    };

    static constexpr int rulerHeight = 22;
    static constexpr int headerWidth = 150;
    static constexpr int laneHeight = 58;

    explicit ArrangementView (hxv::AudioEngine& engine);
    ~ArrangementView() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Live Mix / Master WAV button; while unset the view switches the engine itself. */
    std::function<void (bool liveMix)> onLiveMixToggled;
    std::function<void (int trackIndex, int takeNumber)> onTakeSelected;
    std::function<void (int trackIndex)> onPluginEditorToggled;
    std::function<void (int trackIndex)> onSynthControlsToggled;

    void selectTrack (int trackIndex);
    int getSelectedTrack() const noexcept { return selectedTrack; }
    /** Marks the track that record or overdub writes into; -1 clears the mark. */
    void setRecordTargetTrack (int trackIndex, bool record, bool overdub);
    int getRecordTargetTrack() const noexcept { return recordTarget; }
    bool isRecordTargetRecording() const noexcept { return recordTargetRecord; }
    bool isRecordTargetOverdub() const noexcept { return recordTargetOverdub; }
    /** Runs one item of a track header's menu. */
    void performHeaderMenuItem (int trackIndex, int item);
    /** The Live Mix / Master WAV button. */
    void toggleLiveMix();
    /** Shows a text on the main status line. */
    void reportStatus (const juce::String& text, bool isError);
    /** The header's record and overdub switches. */
    juce::Rectangle<int> getRecordSwitchBounds (int trackIndex) const;
    juce::Rectangle<int> getOverdubSwitchBounds (int trackIndex) const;
    void mouseDown (const juce::MouseEvent&) override;

    /** Null detaches the view. */
    void setProjectState (Project::ProjectState* state);
    Project::ProjectState* getProjectState() const noexcept { return project; }

    /** Stores the tempo clamped to 40..240 and repaints. */
    void setBpm (int bpm);
    int getBpm() const noexcept { return bpm; }

    int getTrackCount() const noexcept { return (int) lanes.size(); }
    juce::StringArray getTrackNames() const;
    /** The song length from the project's notes, rounded up to whole 4-bar groups; 8 when shorter than 12. */
    int computeSongLengthBars() const;

    void setMasterReferenceMode (bool masterActive);
    bool isMasterReferenceMode() const noexcept { return masterReference; }
    /** Shows or hides the "REGENERATING BARS" overlay; 0-based first bar, exclusive end. */
    void setRegeneratingBars (int startBar, int endBar, const juce::StringArray& trackNames, bool show);
    void clearRegeneratingBars();
    /** Shows the "REPAIRED BARS" overlay; a non-empty label replaces the built text. */
    void setRepairedBars (int startBar, int endBar, const juce::StringArray& trackNames, const juce::String& label);
    /** Repaints only when there was a repaired overlay to clear. */
    void clearRepairedBars();
    juce::String regeneratingLabel() const { return overlays.regeneratingLabel(); }
    juce::String repairedLabel() const { return overlays.repairedLabel(); }
    const ArrangementOverlayState& getOverlayState() const noexcept { return overlays; }
    /** Lane rectangles over bars [startBar, endBar) of the named tracks; empty names mean every lane. */
    std::vector<juce::Rectangle<float>> getBarOverlayRects (int startBar,
                                                            int endBar,
                                                            const juce::StringArray& trackNames) const;
    /** One step of the regenerating overlay's pulse, repainting only what it covers; false when
        the overlay is not shown. */
    bool advanceRegeneratingPulse();
    /** The change marks' rectangles over the lanes, in view pixels. */
    std::vector<juce::Rectangle<float>> getChangeMarkRects() const;
    /** The song plan the ruler shows; empty shows the default plan for the song length. */
    void setSongSections (const std::vector<SongSection>& sections);
    const std::vector<SongSection>& getSongSections() const noexcept { return songSections; }
    /** Where the ruler, header column and lanes lie, and the time scale they share. */
    ArrangementGeometry getGeometry() const;
    /** Deletes the selected audio clip; false when none is selected. */
    bool deleteSelectedAudioClip();
    /** Marks bar ranges (from 1, inclusive) with their labels over the lanes of the named tracks. */
    void setChangeMarks (const juce::StringArray& labels,
                         const std::vector<std::pair<int, int>>& barRanges,
                         const juce::StringArray& trackNames);
    void clearSectionHighlight();
    /** The song's sections, which the ruler shows as its blocks. */
    void setHighlightedSections (const std::vector<ArrangementSection>& sections);
    const std::vector<ArrangementSection>& getHighlightedSections() const noexcept { return highlightedSections; }

    /** The selected bar range, 0-based with an exclusive end, and the "Loop" button. */
    struct LoopRegion
    {
        bool set = false;
        int startBar = 0, endBar = 0;
        bool loopOn = false;
    };
    void setLoopRegion (int firstBar, int endBar, bool loopOn);
    void clearLoopRegion();
    const LoopRegion& getLoopRegion() const noexcept { return loopRegion; }
    /** Gives the track headers their take counts and active takes again. */
    void refreshTakeInfo() { repaint(); }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The clip lane of a track, or null. */
    TrackLaneContent* getLaneComponent (int trackIndex) const;
    ClipWaveformCache& getWaveformCache() noexcept { return waveformCache; }
    const juce::String& getSelectedAudioClip() const noexcept { return selectedAudioClip; }

private:
    struct Lane
    {
        int index = 0;
        juce::String name;
        bool audio = false, muted = false;
        std::vector<juce::Rectangle<float>> notes; // x: beats, y: note number, w: length
    };

    /** The lanes as the overlays match and place them. */
    std::vector<OverlayLane> getOverlayLanes() const;
    void rebuildLanes();
    void updateLaneComponents();
    void layoutLaneComponents();
    void clipSelected (int trackIndex, const juce::String& clipId, bool audio);
    float pixelsPerBar() const;
    float playheadXFor (double seconds) const;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        triggerAsyncUpdate();
    }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { triggerAsyncUpdate(); }
    void valueTreeRedirected (juce::ValueTree&) override { triggerAsyncUpdate(); }

    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;
    int selectedTrack = 0;
    int recordTarget = -1;
    bool recordTargetRecord = false, recordTargetOverdub = false;
    Project::ProjectState* project = nullptr;
    std::vector<Lane> lanes;
    int bpm = 120;
    int songBars = 8;
    bool masterReference = false;
    std::vector<ArrangementSection> highlightedSections;
    LoopRegion loopRegion;
    ArrangementOverlayState overlays;
    std::vector<SongSection> songSections;
    double lastPlayhead = -1.0;
    juce::String selectedAudioClip;
    // Declared after everything the lanes' callbacks reach, so the lanes go first.
    ClipWaveformCache waveformCache;
    std::vector<std::unique_ptr<TrackLaneContent>> laneComponents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementView)
};
} // namespace UI
