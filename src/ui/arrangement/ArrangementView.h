#pragma once

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    static constexpr int rulerHeight = 22;
    static constexpr int headerWidth = 150;
    static constexpr int laneHeight = 58;

    explicit ArrangementView (hxv::AudioEngine& engine);
    ~ArrangementView() override;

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
    void clearRepairedBars();
    /** Deletes the selected audio clip; false when none is selected. */
    bool deleteSelectedAudioClip();
    void setChangeMarks (const juce::StringArray& trackNames,
                         const std::vector<std::pair<int, int>>& barRanges,
                         const juce::StringArray& secondNames);
    void clearSectionHighlight();

    void paint (juce::Graphics&) override;

private:
    struct Lane
    {
        int index = 0;
        juce::String name;
        bool audio = false, muted = false;
        std::vector<juce::Rectangle<float>> notes; // x: beats, y: note number, w: length
    };

    void rebuildLanes();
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
    Project::ProjectState* project = nullptr;
    std::vector<Lane> lanes;
    int bpm = 120;
    int songBars = 8;
    bool masterReference = false;
    bool regenerating = false;
    int regenStart = 0, regenEnd = 0;
    juce::StringArray markedTracks, markedSecondNames;
    std::vector<std::pair<int, int>> markedRanges;
    double lastPlayhead = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementView)
};
} // namespace UI
