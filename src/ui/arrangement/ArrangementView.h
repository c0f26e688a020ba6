#pragma once

#include "backend/ArrangementSection.h"

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "ui/arrangement/ArrangementOverlays.h"
#include "ui/arrangement/ArrangementPainting.h"
#include "ui/arrangement/AudioImportQueue.h"
#include "ui/arrangement/BarNumberGlyphs.h"
#include "ui/arrangement/ClipWaveformCache.h"
#include "ui/arrangement/SongSections.h"
#include "ui/arrangement/TrackLaneContent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/arrangement/TrackNoteIndex.h"
#include "ui/window/ShowingCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace UI
{
/**
    The multi-track arrangement: toolbar, strip (bar ruler, bar range and playhead band), the track
    list column and a scrolling canvas with one clip lane per track on one time axis of 100 x zoom
    pixels per second. Keeps the lanes in step with the project tree and the engine's transport, and
    reports what the user asks for through its Listener. Message thread only.

    The class is split over several files: ArrangementView.cpp (structure, project sync, layout),
    ArrangementViewToolbar.cpp, ArrangementViewStrip.cpp, ArrangementViewCommands.cpp (track list
    events, context menu, keys, tree properties), ArrangementViewFollow.cpp, ArrangementViewMeters.cpp,
    ArrangementViewImport.cpp, ArrangementViewInput.cpp and ArrangementViewOverlays.cpp.
*/
class ArrangementView : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        private TrackListComponent::Listener,
                        private juce::ValueTree::Listener,
                        private juce::ScrollBar::Listener,
                        private hxv::AudioEngine::Listener,
                        private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void trackSelected (int /*trackIndex*/) {}
        virtual void trackOpenRequested (int /*trackIndex*/) {}
        virtual void clipOpenRequested (int trackIndex, double /*startBeat*/, double /*endBeat*/)
        {
            trackOpenRequested (trackIndex);
        }
        /** Empty names ask for every track. */
        virtual void regenerateRequested (int /*startBar*/, int /*endBar*/, const juce::Array<int>& /*trackIndices*/) {}
        virtual void instrumentSelected (int /*trackIndex*/, const juce::String& /*instrumentId*/) {}
        virtual void loadSoundFontRequested (int /*trackIndex*/) {}
        virtual void loadSfzRequested (int /*trackIndex*/) {}
        virtual void vocalFxChainRequested (int /*trackIndex*/) {}
        virtual void pluginEditorToggled (int /*trackIndex*/) {}
        virtual void synthControlsToggled (int /*trackIndex*/) {}
        virtual void takeChipClicked (int /*trackIndex*/, int /*takeNumber*/) {}
        virtual void recordArmToggled (int /*trackIndex*/, bool /*armed*/) {}
        virtual void overdubToggled (int /*trackIndex*/, bool /*on*/) {}
        virtual void statusMessage (const juce::String& /*text*/, bool /*isError*/) {}
    };

    /** Items of a track header's menu that the view runs for callers without a header at hand. */
    enum HeaderMenuItem
    {
        openVocalFxChain = 1,
        loadSoundFont,
        loadSfz,
        togglePluginEditor,
        toggleSynthControls
    };

    /** The view scrolled by the lanes viewport; the lanes are its children. */
    class SyncedViewport : public juce::Viewport
    {
    public:
        std::function<void (const juce::Rectangle<int>&)> onVisibleAreaChanged;
        void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    };

    /** The canvas under the lanes: background and the section bands between the lane groups. */
    class LanesCanvasComponent : public juce::Component
    {
    public:
        bool hasMidiSection = false;
        int midiSectionY = 0;
        bool hasAudioSection = false;
        int audioSectionY = 0;
        std::vector<TrackListComponent::RowLayout::Row> rows;
        int sectionHeaderHeight = 18;
        std::function<void()> onBackgroundClicked;
        /** A right-click on the canvas outside every lane. */
        std::function<void (const juce::MouseEvent&)> onMenuRequested;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
    };

    explicit ArrangementView (hxv::AudioEngine& engine);
    ~ArrangementView() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** When set, replaces the built-in Live Mix / Master WAV switch. */
    std::function<void (bool useLiveMix)> onMasterWavToggleRequested;
    std::function<void (int trackIndex, int takeNumber)> onTakeChipClicked;
    std::function<void (int trackIndex)> onPluginEditorToggled;
    std::function<void (int trackIndex)> onSynthControlsToggled;
    /** Older names of the two callbacks above; used when the newer one is unset. */
    std::function<void (bool liveMix)> onLiveMixToggled;
    std::function<void (int trackIndex, int takeNumber)> onTakeSelected;

    //==============================================================================
    // Project, tempo, zoom and lanes
    /** Null detaches the view; the same project again only reloads. */
    void setProjectState (Project::ProjectState* state);
    Project::ProjectState* getProjectState() const noexcept { return project; }
    void reloadFromProject();
    /** True while a big song's reload waits for its own message. */
    bool isReloadPending() const noexcept { return songReload.isUpdatePending(); }
    /** Whether a big song's length, fit and lane lists are still being built a slice per message. */
    bool isPreparingSong() const noexcept { return arrival.ticket != 0; }
    /** Builds at once what those messages still have to (benches and tests that paint straight away). */
    void finishPreparingSong();
    /** The notes each of those messages reads. */
    static constexpr int notesReadPerMessage = 100000;
    /** Songs up to this many notes reload the view as they arrive, and follow an edit in the next
        paint: a few milliseconds. */
    static constexpr int notesReloadedAtOnce = 20000;
    /** Clamped to 40..240. */
    void setBpm (int bpm);
    int getBpm() const noexcept { return bpm; }
    /** Clamped to 0.1..10. */
    void setZoom (float newZoom);
    /** A zoom step (wheel, buttons): one held at either end of the range lays out and repaints nothing. */
    void stepZoom (float newZoom);
    float getZoom() const noexcept { return zoom; }
    void zoomToFit();
    void layoutLanes();
    void syncLanesWithTracks();
    void pushHeaderPropertiesToLanes();
    void updateVisibleRange (bool repaintRuler = true);
    /** Collapsed MIDI lanes draw the grid lines themselves (the default); off, the view draws
        them all over the lanes. The pixels are the same either way. */
    void setGridLinesInLanes (bool shouldBeInLanes);

    int getTrackCount() const noexcept { return lanes.size(); }
    juce::StringArray getTrackNames() const;
    /** The lane at a track index, or null. */
    TrackLaneContent* getLaneComponent (int trackIndex) const;
    TrackListComponent& getTrackList() noexcept { return trackList; }
    SyncedViewport& getLanesViewport() noexcept { return lanesViewport; }
    LanesCanvasComponent& getLanesCanvas() noexcept { return lanesCanvas; }
    ClipWaveformCache& getWaveformCache() noexcept { return waveformCache; }

    /** Selects the row in the track list, which tells the listeners. */
    void selectTrack (int trackIndex);
    int getSelectedTrack() const;
    void setRecordTargetTrack (int trackIndex, bool armed, bool overdub);
    int getRecordTargetTrack() const noexcept { return recordTarget; }
    bool isRecordTargetRecording() const noexcept { return recordTargetRecord; }
    bool isRecordTargetOverdub() const noexcept { return recordTargetOverdub; }
    /** Runs one item of a track header's menu. */
    void performHeaderMenuItem (int trackIndex, int item);
    void refreshTakeInfo();
    /** Deletes the selected audio clip; false when none is selected or the project refuses. */
    bool deleteSelectedAudioClip();
    const juce::String& getSelectedAudioClip() const noexcept { return selectedAudioClipId; }
    const juce::String& getSelectedMidiClip() const noexcept { return selectedMidiClipId; }
    int getSelectedMidiClipTrack() const noexcept { return selectedMidiClipTrack; }
    /** Shows a text on the main status line. */
    void reportStatus (const juce::String& text, bool isError);

    //==============================================================================
    // Toolbar
    /** Song length in bars: 8, 12, 16 and so on. */
    int computeSongLengthBars() const;
    void setLoopRegion (int startBar, int endBar, bool loopOn);
    void clearLoopRegion();
    void setMasterReferenceMode (bool masterActive);
    bool isMasterReferenceMode() const noexcept { return masterReferenceMode; }
    /** The Live Mix / Master WAV button's click. */
    void toggleLiveMix();
    void setSnapDivision (int division);
    int getSnapDivision() const noexcept { return snapDivision; }
    bool isFollowingPlayhead() const noexcept { return followPlayhead; }
    bool areAllLanesExpanded() const noexcept { return allLanesExpanded; }

    /** The selected bar range, 0-based with an exclusive end, and the "Loop" button. */
    struct LoopRegion
    {
        bool set = false;
        int startBar = 0, endBar = 0;
        bool loopOn = false;
    };
    LoopRegion getLoopRegion() const noexcept { return { barRangeActive, loopStartBar, loopEndBar, loopEnabled }; }

    juce::Label& getSnapLabel() noexcept { return snapLabel; }
    juce::ComboBox& getSnapBox() noexcept { return snapBox; }
    juce::TextButton& getLoopButton() noexcept { return loopButton; }
    juce::Label& getBarRangeLabel() noexcept { return barRangeLabel; }
    juce::TextButton& getRegenerateButton() noexcept { return regenerateButton; }
    juce::TextButton& getMasterWavButton() noexcept { return masterWavButton; }
    juce::TextButton& getFollowButton() noexcept { return followButton; }
    juce::TextButton& getExpandAllButton() noexcept { return expandAllButton; }
    juce::TextButton& getZoomOutButton() noexcept { return zoomOutButton; }
    juce::TextButton& getFitButton() noexcept { return fitButton; }
    juce::TextButton& getZoomInButton() noexcept { return zoomInButton; }

    //==============================================================================
    // Strip, coordinates and the engine loop
    int barAtX (float x) const;
    double snapSeconds (double seconds) const;
    double xToSnappedBeat (float x) const;
    int trackIndexAtY (int y) const;
    void seekToX (float x);
    void refreshBarRangeLabel();
    void syncLoopToEngine (bool seekIntoLoop);
    void refreshLoopButtonColours();
    double getPlayheadSeconds() const noexcept { return playheadSeconds; }
    bool isScrubbing() const noexcept { return scrubbing; }
    bool isSelectingBars() const noexcept { return selectingBars; }
    /** Where the strip, the header column and the lanes lie, and the time scale they share. */
    ArrangementGeometry getGeometry() const;
    juce::Rectangle<int> getStripBounds() const;

    //==============================================================================
    // Track commands and focus view
    void setFocusedTrack (int trackIndex);
    void exitFocusView();
    int getFocusedTrack() const noexcept { return focusedTrackIndex; }
    void showTrackContextMenu (const juce::MouseEvent&);
    /** The track a right-click at this view position names: -1 over the strip, the track list or no lane. */
    int trackIndexForMenuAt (juce::Point<int> position) const;
    juce::PopupMenu buildTrackContextMenu (int trackIndex) const;
    /** Runs one item of the track menu for the track and beat captured when it opened. */
    void performTrackMenuItem (int itemId, int trackIndex, double beat);
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    // Transport follow, meters and live input
    void scrollToPlayhead (bool toStart);
    void refreshMonitoringStatus();
    void updateTrackMeters();
    void openAudioInputForTrack (int trackIndex, bool retry);

    //==============================================================================
    // Audio import
    static bool isSupportedAudioFile (const juce::File&);
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void showImportAudioChooser (int trackIndex, double startBeat);
    /** Starts decoding the file for the track; true when it was accepted. The clip is added, and
        selected, once a worker has decoded the file. */
    bool importAudioFileToTrack (int trackIndex, const juce::File& file, double startBeat);
    /** The chooser's answer: an existing file chosen for the track. */
    void importChosenAudioFile (int trackIndex, const juce::File& file, double startBeat);
    /** True while dropped or chosen files are still being decoded. */
    bool isImportRunning() const noexcept { return importQueue.isBusy(); }

    //==============================================================================
    // Overlays, ruler and song sections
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
    /** Marks bar ranges (from 1, inclusive) with their labels over the lanes of the named tracks. */
    void setChangeMarks (const juce::StringArray& labels,
                         const std::vector<std::pair<int, int>>& barRanges,
                         const juce::StringArray& trackNames);
    void clearSectionHighlight();
    /** The song plan the ruler shows; empty shows the default plan for the song length. */
    void setSongSections (const std::vector<SongSection>& sections);
    const std::vector<SongSection>& getSongSections() const noexcept { return songSections; }
    /** The song's sections; the ruler shows them as its blocks. */
    void setHighlightedSections (const std::vector<ArrangementSection>& sections);
    const std::vector<ArrangementSection>& getHighlightedSections() const noexcept { return highlightedSections; }
    void paintRuler (juce::Graphics&, juce::Rectangle<int> rulerArea);
    /** One step of the regenerating overlay's pulse for the tick, repainting only what it covers;
        false when the overlay is not shown. */
    bool advanceRegeneratingPulse();
    /** Repaints the strips of the playhead's old place and its current one, not the whole view. */
    void repaintPlayheadMove (double previousSeconds);
    /** The change marks' rectangles over the lanes, in view pixels. */
    std::vector<juce::Rectangle<float>> getChangeMarkRects() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    static constexpr int defaultToolbarHeight = 36;
    static constexpr int defaultStripHeight = 36;
    static constexpr int defaultHeaderColumnWidth = 248;

private:
    // TrackListComponent::Listener
    void trackSelected (int trackIndex) override;
    void trackListChanged (int numTracks) override;
    void laneExpandToggled (int trackIndex, bool expanded) override;
    void instrumentSelected (int trackIndex, const juce::String& instrumentId) override;
    void loadSoundFontRequested (int trackIndex) override;
    void loadSfzRequested (int trackIndex) override;
    void openInPianoRollRequested (int trackIndex) override;
    void trackMoved (int fromIndex, int toIndex) override;
    void trackColourChanged (int trackIndex, juce::Colour colour) override;
    void recordArmToggled (int trackIndex, bool armed) override;
    void overdubToggled (int trackIndex, bool on) override;
    void inputMonitorModeChanged (int trackIndex, int mode) override;
    void inputChannelChanged (int trackIndex, int channel, bool stereo, bool retry) override;
    void importAudioRequested (int trackIndex) override;
    void vocalFxChainRequested (int trackIndex) override;
    void pluginEditorToggled (int trackIndex) override;
    void synthControlsToggled (int trackIndex) override;
    void takeChipClicked (int trackIndex, int takeNumber) override;

    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    // juce::ScrollBar::Listener
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    // hxv::AudioEngine::Listener, posted to the message thread
    void transportStateChanged (hxv::TransportState state) override;
    void audioDeviceChanged() override;
    void playheadMoved (double seconds) override;

    void timerCallback() override;
    ShowingCheck shownOnTick;

    void setupToolbar();
    void layoutToolbar (int width, int height);
    void wireLane (TrackLaneContent& lane);
    void placeLaneVisibleArea (TrackLaneContent& lane) const;
    void laneAudioClipSelected (int trackIndex, const juce::String& clipId);
    void laneMidiClipSelected (int trackIndex, const juce::String& clipId);
    void clearLaneClipSelections (bool audio, int exceptTrack);
    /** Repaints the audio lanes or the MIDI lanes, then the view. */
    void repaintLanesAndView (bool audioLanes);
    /** Everything but the track list, which a zoom or sideways scroll leaves as it is. */
    void repaintTimeline();
    void deleteTrackFromLane (int trackIndex);
    void runExpandAll();
    void runRegenerate();
    void setAllPlayheads (double seconds);
    double projectTempo() const;
    /** The lanes as the overlays match and place them. */
    std::vector<OverlayLane> getOverlayLanes() const;

    void selectMidiClipInLanes (const juce::String& clipId);
    int audioTrackAtY (int y) const;
    void finishDroppedImport (const juce::ValueTree& target, const std::vector<AudioFileProbe>& probes, double startBeat,
                              double tempo);
    bool addImportedClip (int trackIndex, const AudioFileProbe& probe, double startBeat, double tempo);

    /** Any change to the project may change the song length, which is only counted again then. */
    struct SongLengthCache : public juce::ValueTree::Listener
    {
        void forget() noexcept
        {
            bars = -1;
            ++changes;
        }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { forget(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { forget(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { forget(); }
        void valueTreeRedirected (juce::ValueTree&) override { forget(); }
        int bars = -1;
        double notesEndBeats = 0.0; // counted with the bars: the latest end of a note, a missing length none
        juce::uint32 changes = 0;   // so a count cut over several messages knows the project changed meanwhile
        int lastBars = 8;           // the last count's, shown while an edit's count is under way
    };

    /** A note's bars and end are counted in [from, to) into these. */
    struct NotesLength
    {
        int bars = 8;
        double end = 0.0;
        void count (const juce::ValueTree& notes, int from, int to);
    };

    /** The song's bars and its notes' end, from one walk over the notes. */
    void countSongLength() const;
    /** Adds the clips' ends to the notes' and stores the song length. */
    void storeSongLength (const NotesLength&) const;

    /** A big song arriving: its length counted and the fit, the note index, then each lane's lists,
        a slice a message, so no message walks all its notes; a newer arrival or another song ends it. */
    struct SongArrival
    {
        enum Step { countingLength, indexingNotes, preparingLanes };
        juce::ValueTree notes;
        int ticket = 0; // 0 while none runs
        Step step = countingLength;
        NotesLength length;
        int read = 0; // notes counted, or the next lane
        juce::uint32 lengthChanges = 0;
        float zoomBefore = 1.0f;
        bool edit = false; // a note edit's: the zoom stays, the ruler and lanes show what they last counted
    };
    void beginSongArrival (const juce::ValueTree& notes);
    void startSongSteps (const juce::ValueTree& notes, bool forAnEdit);
    /** A note of a big song changed: its length, the note index and the lanes' lists are built again
        the arrival's way, the lanes showing their last lists meanwhile. */
    void songNotesEdited();
    void continueSongArrival();
    void endSongArrival();
    void postSongArrivalStep();
    LaneGridLines getLaneGridLines() const;

    /** The ruler as last painted, with everything it was painted from: a frame that changes none of
        it (a full repaint, a vertical scroll) copies it instead of drawing its blocks and numbers. */
    struct RulerPicture
    {
        juce::Image image;
        juce::Rectangle<int> area;
        ArrangementGeometry geometry;
        RulerContent content;
        ArrangementOverlayState overlays;

        bool shows (juce::Rectangle<int> area, const ArrangementGeometry&, const RulerContent&,
                    const ArrangementOverlayState&) const;
    };
    RulerPicture rulerPicture;
    BarNumberGlyphs barNumbers; // the ruler's numbers, laid out once for all its pictures

    /** Rebinds the headers when their order is no longer the project's, as after an undone move. */
    void followProjectTrackOrder();

    /** Work run once on the next message, however often it was asked for meanwhile. */
    struct Deferred : public juce::AsyncUpdater
    {
        std::function<void()> run;
        void handleAsyncUpdate() override { run(); }
    };

    hxv::AudioEngine& engine;
    Project::ProjectState* project = nullptr;
    mutable SongLengthCache songLength;
    juce::ListenerList<Listener> listeners;

    int toolbarHeight = defaultToolbarHeight;
    juce::Label snapLabel;
    juce::ComboBox snapBox;
    juce::TextButton loopButton { "Loop" };
    juce::Label barRangeLabel;
    juce::TextButton regenerateButton { "Regenerate" };
    juce::TextButton masterWavButton { "Master WAV" };
    juce::TextButton followButton { "Follow" };
    juce::TextButton expandAllButton { "Expand All" };
    juce::TextButton zoomOutButton { "-" }, fitButton { "Fit" }, zoomInButton { "+" };

    bool allLanesExpanded = false;
    bool followPlayhead = true;
    bool gridLinesInLanes = true;
    bool barRangeActive = false;
    bool masterReferenceMode = false;

    // Overlay, change-mark and song-section state, drawn by the overlay and ruler painters.
    ArrangementOverlayState overlays;
    std::vector<SongSection> songSections;
    std::vector<ArrangementSection> highlightedSections;

    int snapDivision = 4;
    int loopStartBar = 0, loopEndBar = 4;
    bool loopEnabled = false;

    // Bar-range drag in the strip.
    bool selectingBars = false;
    int selectionAnchorBar = 0;
    int savedSelectionStart = 0, savedSelectionEnd = 4;
    bool savedSelectionActive = false;
    bool restoreSelectionOnDoubleClick = false;

    int headerColumnWidth = defaultHeaderColumnWidth;
    int stripHeight = defaultStripHeight;

    juce::String selectedAudioClipId;
    int selectedMidiClipTrack = -1;
    juce::String selectedMidiClipId;
    double scrollStartSeconds = 0.0;
    float zoom = 1.0f;
    int bpm = 120;
    int focusedTrackIndex = -1;
    bool syncingScroll = false;
    juce::Point<int> syncedViewPosition { -1, -1 }; // the lanes' view position the list and lanes last followed
    int syncedViewWidth = -1;
    double playheadSeconds = 0.0;
    bool scrubbing = false;

    // Record target mirrored from the workspace.
    int recordTarget = -1;
    bool recordTargetRecord = false, recordTargetOverdub = false;

    // File drag and the import chooser.
    bool fileDragOver = false;
    juce::Point<int> fileDragPosition;
    int fileDragAudioTrack = -1;
    std::unique_ptr<juce::FileChooser> importChooser;

    // Declared before the lanes, which hold pointers to them, and after what the lanes' callbacks reach.
    ClipWaveformCache waveformCache;
    TrackNoteIndex noteIndex;
    TrackListComponent trackList;
    LanesCanvasComponent lanesCanvas;
    juce::OwnedArray<TrackLaneContent> lanes;
    SyncedViewport lanesViewport;
    // Last, so it stops (and drops what its worker still finds) before anything it calls back into goes.
    AudioImportQueue importQueue { engine.getFormatManager() };
    Deferred trackOrderRefresh; // renumbering runs one "index" change at a time: the headers follow once it settles
    Deferred songReload; // a big song's notes: whoever put them in usually reloads the view in the same step
    SongArrival arrival;
    int lastArrivalTicket = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementView)
};
} // namespace UI
