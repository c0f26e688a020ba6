#pragma once

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "ui/pianoroll/NoteLayer.h"
#include "ui/pianoroll/NoteShades.h"
#include "ui/pianoroll/PaintWorkers.h"
#include "ui/window/ShowingCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The MIDI note editor of a track: the full editor of the workspace, or embedded in an
    arrangement lane. The notes live in the project tree; the roll keeps a read-only cache of them in
    seconds and sends every edit back through the project's named operations. Message thread only,
    except the const geometry its paint workers read while the message thread waits for them. */
class PianoRollComponent : public juce::Component,
                           private hxv::AudioEngine::Listener,
                           private juce::Timer,
                           private juce::ScrollBar::Listener,
                           private juce::ValueTree::Listener,
                           private juce::AsyncUpdater
{
public:
    /** One cached note; node is invalid for notes read from a MIDI file without a project. */
    struct NoteEntry
    {
        int note = 0;
        int velocity = 0;
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        int channel = 0;
        int track = 0;
        juce::ValueTree node;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The note under the pointer changed; null when the pointer left every note. */
        virtual void noteHovered (const NoteEntry* entry)
        {
            noteHovered (entry != nullptr ? entry->note : -1,
                         entry != nullptr ? entry->velocity : 0,
                         entry != nullptr ? entry->track : 0);
        }
        /** The same as numbers; note is -1 when the pointer left every note. */
        virtual void noteHovered (int /*note*/, int /*velocity*/, int /*trackIndex*/) {}
        virtual void playheadClicked (double /*seconds*/) {}
        /** An embedded roll got Ctrl+wheel; the roll does not apply the zoom itself. */
        virtual void zoomChangeRequested (float /*zoom*/) {}
        virtual void activeTrackChanged (int /*trackIndex*/) {}
        virtual void padDeckToggled (bool /*visible*/) {}
    };

    explicit PianoRollComponent (hxv::AudioEngine& engine);
    ~PianoRollComponent() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    // Project binding and the note cache
    void setProjectState (Project::ProjectState* state);
    void reloadFromProject();
    /** A roll that shows only now and then (a collapsed lane's) reads the project's notes once it
        is shown, not on every change while hidden: each read walks all the project's notes. */
    void setReadsNotesOnlyWhileVisible (bool onlyWhileVisible);
    /** Runs a rebuild that tree changes have asked for, and a read of a big song's notes still under
        way, at once instead of over the next messages. */
    void flushPendingRebuild();
    /** True while a big song's notes are being read, a slice per message. */
    bool isReadingNotes() const noexcept { return noteRead != nullptr; }
    /** Stores the tempo clamped to 30..300 and lays the notes out again. */
    void setBpm (int bpm);
    int getBpm() const noexcept { return bpm; }
    /** With a project the file is imported into it; without one the roll shows the file itself.
        False when the file cannot be read. */
    bool loadMidiFile (const juce::File& file);
    const juce::File& getLoadedMidiFile() const noexcept { return loadedFile; }
    void loadNotesFromMidiFile (const juce::MidiFile& file);
    const std::vector<NoteEntry>& getNotes() const noexcept { return notes; }

    //==============================================================================
    // Tracks
    void setActiveTrack (int trackIndex);
    int getActiveTrack() const noexcept { return activeTrack; }
    void setLastEditTrack (int trackIndex);
    int getLastEditTrack() const noexcept { return lastEditTrack; }
    void initialiseTracks (int count);
    void resetTrackPalette (int count);
    int getTrackPaletteSize() const noexcept { return (int) trackColours.size(); }
    juce::Colour getTrackColour (int trackIndex) const;
    bool isTrackVisible (int trackIndex) const;
    /** The engine slot that plays a track; never adds a track to the project. */
    int slotForTrack (int trackIndex) const;
    void rebuildTrackSelector();
    juce::ComboBox& getTrackSelector() noexcept { return trackSelector; }

    /** The "Pads" toolbar switch: shows or hides the pad deck beside the roll. */
    void setPadDeckButtonState (bool visible);

    //==============================================================================
    // Toolbar, header strip and docking
    void setGhostNotesEnabled (bool enabled);
    bool areGhostNotesEnabled() const noexcept { return ghostNotes; }
    /** The workspace shows or hides the pad deck itself; no listener call. */
    void setPadDeckVisible (bool visible);
    void setStemInspectorDocked (bool docked);
    bool isStemInspectorDocked() const noexcept { return stemInspectorDocked; }
    void refreshToolbarColours();
    /** The header strip's text naming the focus mode, such as "Track Focus - Ghost ON". */
    juce::String getFocusText() const;
    juce::TextButton& getGhostButton() noexcept { return ghostButton; }
    juce::TextButton& getPadsButton() noexcept { return padsButton; }
    juce::TextButton& getFollowButton() noexcept { return followButton; }
    juce::TextButton& getFitButton() noexcept { return fitButton; }

    //==============================================================================
    // Lane modes and labels
    void setDrumLanes (bool on);
    void setSamplePadLanes (bool on);
    /** The General MIDI drum name of a note, or empty. */
    static juce::String gmDrumName (int note);
    /** "A01" for pad 0 of bank 0 .. "D16" for pad 15 of bank 3. */
    static juce::String formatPadLabel (int pad, int bank);
    juce::String getKeyLabel (int note) const;
    /** The middle of the active track's pad trigger notes in 21..108, or 43 when none lies there. */
    int getPadTriggerCentre() const;

    /** What an embedded lane writes inside a key row: empty for a row it leaves blank; prominent
        rows (C rows and pad rows) are drawn brighter. */
    struct LaneRowLabel
    {
        juce::String text;
        bool prominent = false;
    };
    LaneRowLabel getLaneRowLabel (int key) const;
    /** The part of an embedded roll that its enclosing viewport shows, in the roll's own x. */
    juce::Range<int> getVisibleLaneSpan() const;

    //==============================================================================
    // Notes entered by the pad deck
    struct PendingPadNote
    {
        int note = 0;
        double startBeats = 0.0, lengthBeats = 0.0;
    };

    struct NoteRepeatHit
    {
        int note = 36;
        int velocity = 100;
        double startBeats = 0.0, lengthBeats = 0.25;
        juce::uint32 tag = 0; // not read by the roll
        bool newTransaction = false, advance = false;
    };

    void addRecordedNote (int note, int velocity, double startBeat, double lengthBeats, bool advance,
                          const juce::String& name);
    /** A note at the grid-snapped playhead; a stopped transport moves on by one grid step. */
    void stepInputNote (int note, int velocity, double lengthBeats);
    void addNoteRepeatNotes (const std::vector<NoteRepeatHit>& hits, const juce::String& name, bool newTransaction);
    void setPendingPadNotes (const std::vector<PendingPadNote>& pending);
    const std::vector<PendingPadNote>& getPendingPadNotes() const noexcept { return pendingPadNotes; }
    /** Moves the starts of the selected notes (else the active track's) that are off the repeat
        grid onto it, as one undo step "MPC Timing Correct". */
    void applyTimingCorrection (int divisionIndex, double swing);
    double getSnappedPlayheadBeat() const;
    /** Ends a held key's sound; a key recorded meanwhile is written as "Piano Key Note". */
    void releaseKeyPreview (bool clearHeld);
    bool isKeyRecordPending() const noexcept { return keyRecordPending; }
    /** The length in beats a pending key recording has now. */
    double getKeyRecordLength() const;

    //==============================================================================
    // Ruler
    juce::Rectangle<int> getGridLabelBounds() const;
    /** The reduced fraction of a bar, such as "3/8"; empty for a position or bar of 0 or less. */
    static juce::String formatBarFraction (int position, int stepsPerBar);
    bool isPadDeckButtonOn() const noexcept { return padDeckVisible; }
    /** One lane per pad instead of the keyboard, for a pad track. */
    void setPadLaneMode (bool padLanes);
    bool isPadLaneMode() const noexcept { return samplePadLanes; }
    /** Named drum lanes for a drum-like track. */
    void setDrumLaneMode (bool drumLanes);
    bool isDrumLaneMode() const noexcept { return drumLanes; }

    //==============================================================================
    // Viewport
    void setHorizontalZoom (float zoom);
    float getHorizontalZoom() const noexcept { return zoom; }
    void setRowHeightScale (float scale);
    float getRowHeightScale() const noexcept { return rowScale; }
    void setKeyRange (int a, int b);
    void setEmbedded();
    void setLoopRange (double startSeconds, double endSeconds);
    void clearLoopRange();
    bool hasLoopRange() const noexcept { return loopStartSeconds >= 0.0 && loopStartSeconds < loopEndSeconds; }
    double getLoopStartSeconds() const noexcept { return loopStartSeconds; }
    double getLoopEndSeconds() const noexcept { return loopEndSeconds; }
    void zoomToBeatRange (double startBeat, double endBeat);
    void fitToContent();
    void fitKeyRangeToNotes();
    void centreOnTrack (int trackIndex);
    void setFollowPlayhead (bool shouldFollow);
    bool isFollowingPlayhead() const noexcept { return follow; }
    void updateScrollBars();

    double getScrollSeconds() const noexcept { return scrollSeconds; }
    int getCentreKey() const noexcept { return centreKey; }
    double getPlayheadSeconds() const noexcept { return playheadSeconds; }
    int getFittedKeyLow() const noexcept { return fittedKeyLow; }
    int getFittedKeyHigh() const noexcept { return fittedKeyHigh; }
    juce::ScrollBar& getHorizontalScrollBar() noexcept { return horizontalBar; }
    juce::ScrollBar& getVerticalScrollBar() noexcept { return verticalBar; }

    int getKeyboardWidth() const;
    juce::Rectangle<int> getNoteArea() const;
    float getRowHeight() const noexcept { return rowScale * 12.0f; }
    float timeToX (double seconds) const;
    double xToTime (float x) const;
    float keyToY (int key) const;
    int yToKey (float y) const;
    int clampCentreKey (int key) const;

    int getGridDivision() const;
    double getGridStepBeats() const;
    double snapBeatToGrid (double beat) const;
    /** The ruler pill's text, "Grid: 1/8" and the like. */
    juce::String getGridLabel() const;
    juce::String formatBarsBeatsTicks (double seconds) const;
    double getSecondsPerBeat() const;
    double getPlayheadBeats() const;
    double getContentEndSeconds() const;
    double getVisibleSeconds() const;
    double getTimelineSeconds() const;
    double getMaxScrollSeconds() const;

    //==============================================================================
    // Editing
    /** The index in getNotes() of the note under a point, or -1. */
    int noteAt (juce::Point<float> point) const;
    juce::ValueTree findNodeForEntry (const NoteEntry& entry) const;
    void refreshEntryFromNode (const juce::ValueTree& node);
    const juce::Array<juce::ValueTree>& getSelection() const noexcept { return selection; }
    const NoteEntry* getHoveredNote() const noexcept;
    /** The hover box beside the pointer: the key, velocity, start and length of the hovered note. */
    juce::String getHoverText() const;
    juce::Rectangle<int> getHoverBoxBounds() const;
    bool isLassoActive() const noexcept { return lassoActive; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct DragOrigin
    {
        juce::ValueTree node;
        double startBeats = 0.0, lengthBeats = 0.0;
        int note = 0;
        int entryIndex = -1; // where the note sat in the cache at the press
    };

    // hxv::AudioEngine::Listener
    void transportStateChanged (hxv::TransportState state) override;
    void playheadMoved (double seconds) override;
    void timerCallback() override;
    UI::ShowingCheck shownOnTick;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void handleAsyncUpdate() override;

    void requestRebuild();
    void requestSelectorRebuild();
    /** Reads up to `count` more notes of the read under way; the last slice puts them in place. */
    void readNotes (int count);
    void setHoveredNote (int index);
    /** Repaints the notes and the hover box that a change of the hovered note changed. */
    void repaintHoverChange (int noteBefore, juce::Rectangle<int> boxBefore);
    /** The pixels a cached note's box, velocity bar and tail can write, within the note area. */
    juce::Rectangle<int> getNoteFootprint (int index) const;
    void clearSelection();
    void selectOnly (int entryIndex);
    void markSelected (int entryIndex, bool isSelected);
    bool isEntrySelected (int entryIndex) const;
    void resetSelectionFlags();
    void beginDragFromSelection (bool resize);
    void dragSelection (float x, float y, bool alt);
    void updateLasso (juce::Point<float> position);
    void deleteSelection();
    void seekTo (double seconds);
    void followPlayhead (bool jump);
    /** Repaints what a scroll or zoom of the editor moves: the keys and notes, with the ruler when
        the time axis moved. The header strip and its buttons stay as they are. */
    void repaintView (bool timeMoved);
    void scrollByWheel (float amount, float factor);
    void horizontalWheel (const juce::MouseWheelDetails& wheel);
    void pianoKeyPressed (int key, float velocity);
    void endKeyPreview();
    double snapToDivision (double beats, int division) const;
    void keyRangeBounds (int& low, int& high) const;
    /** One horizontal band of a paint of the note layer, with what drawing it needs of its own,
        so that bands can be drawn side by side on the paint workers. */
    struct PaintBand
    {
        juce::Rectangle<int> clip;
        std::vector<int> notes; // the notes that can reach clip, in cache order, when listed
        bool listed = false;    // else every note of the layer's list is visited
        std::vector<int> keys;  // with byKey, the keys whose rows meet clip: their notes are visited
        bool byKey = false;
        std::vector<juce::uint8> rowKinds; // each pixel row's kind of row
        NoteShades shades;
        NoteTailInks tailInks;
    };

    /** Draws part of the note area (noteLayerArea) into the note layer, in bands beside the
        message thread when it is large. */
    void paintNoteLayerPart (juce::Rectangle<int> area);
    void paintBand (PaintBand& band, juce::Rectangle<int> area, bool useIndex, juce::Graphics* g) const;
    /** Makes rowLines for the columns of part: a line of pixels for each kind of row, with the grid
        lines and the loop range over it. */
    void makeRowLines (juce::Rectangle<int> part);
    /** Fills the band's rows from rowLines, and in a lane writes the row names through g. */
    void paintBackgroundRows (PaintBand& band, juce::Graphics* g) const;
    /** Blends the grid lines into rowLines. */
    void paintGridLines (juce::Rectangle<int> part);
    /** Draws the notes into the band; g, when there, draws the pending notes. */
    void paintNotes (PaintBand& band, bool useIndex, juce::Graphics* g) const;
    /** The start-time order of the cached notes is built again at the next paint. */
    void notesChanged() noexcept;
    /** Something the note layer shows changed: what it kept is drawn again. */
    void layerChanged() noexcept
    {
        ++layerVersion;
        restyledNotes.clear();
    }
    /** Puts the notes that can reach noteLayerArea in layerNotes, in cache order; false when the
        paint should visit every note instead. */
    bool findLayerNotes (double originTime, double pixelsPerSecond, float originX) const;
    /** When no two keys' notes can meet a pixel, finds each key's notes that can reach
        noteLayerArea and hands every band the keys whose rows meet it; false when they can meet. */
    bool findKeyNotes (int bands, int bandHeight, double originTime, double pixelsPerSecond, float originX);
    /** Groups the cached notes by key when stale; false when a note's key lies outside 0..127. */
    bool makeKeyNotes() const;
    void paintOverNoteArea (juce::Graphics&);
    /** The key column, ruler and header strip, which no other part of the paint overlaps. */
    void paintPanels (juce::Graphics&) const;
    /** What is drawn over the note area and the panels: loop markers, playhead, bar corners, hover box. */
    void paintOverlays (juce::Graphics&);
    /** Runs the bands on the paint workers, with the panels drawn beside them when panelsBeside is set. */
    template <typename Job>
    void runBands (int bands, Job& job);
    void paintKeyboard (juce::Graphics&) const;
    void paintRuler (juce::Graphics&) const;
    void paintPlayhead (juce::Graphics&) const;
    void paintLoopMarkers (juce::Graphics&) const;
    void paintLaneScrollIndicator (juce::Graphics&) const;
    void paintHoverTooltip (juce::Graphics&) const;
    void paintHeaderStrip (juce::Graphics&) const;
    void layoutHeader();
    void buildToolbar();
    void onTrackSelectorChange();
    void moveStoppedPlayheadTo (double seconds);
    void beginKeyRecording (int key, float velocity, int slot);
    void checkKeyRecording();
    int writeTrack() const noexcept { return juce::jmax (activeTrack >= 0 ? activeTrack : lastEditTrack, 0); }

    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;
    Project::ProjectState* project = nullptr;
    std::vector<NoteEntry> notes;
    std::vector<char> selectedFlags; // one per cached note, so painting never searches the selection
    mutable std::vector<int> noteOrder; // cached notes by start time; empty when stale
    mutable std::vector<int> layerNotes; // the notes one paint visits
    mutable double longestNoteSeconds = 0.0;
    /** Where the cached notes end, of all tracks and of one; stale when not valid or when the
        count or the track differs. */
    struct ContentEnds
    {
        double all = 0.0, ofTrack = 0.0;
        size_t noteCount = 0;
        int track = 0;
        bool valid = false;
    };
    mutable ContentEnds contentEnds;
    /** A cached note as drawing reads it, a quarter of the entry's size, grouped by key. */
    struct KeyNote
    {
        double startSeconds = 0.0, endSeconds = 0.0;
        int index = 0, track = 0, note = 0, velocity = 0;
    };
    struct KeyNotes
    {
        int begin = 0, end = 0;           // in keyNotes, in cache order
        int first = 0, last = 0;          // the part one paint visits
        bool byStart = true;              // in start order too, so a time range is two searches
        double longestSeconds = 0.0;
    };
    static constexpr int keyCount = 128;
    mutable std::vector<KeyNote> keyNotes;
    mutable std::vector<KeyNotes> keyRanges; // one per key; empty when stale
    mutable bool keyNotesUsable = false;      // every note's key lies in 0..127
    mutable int highestVelocity = 0;
    int bpm = 120;

    float zoom = 1.0f, rowScale = 1.0f;
    mutable NoteLayer noteLayer; // the note area, kept between frames
    juce::Rectangle<int> noteLayerArea; // the part of the note layer being drawn
    juce::uint32 layerVersion = 0;
    std::vector<int> restyledNotes; // cached notes whose look changed since the note layer was drawn
    struct TrackInks
    {
        NoteLayer::Ink ghostFill, ghostOutline;
        bool visible = true;
    };
    std::vector<TrackInks> trackInks;
    std::vector<juce::uint8> rowLines; // the background's line of pixels for each kind of row
    juce::Image loopLines;             // the same lines with the loop range drawn over them
    std::vector<std::unique_ptr<PaintBand>> paintBands;
    std::unique_ptr<juce::SharedResourcePointer<PaintWorkers>> paintWorkers; // made for the first large paint
    juce::Graphics* panelsBeside = nullptr; // during a paint, until the panels are drawn beside the workers

    double scrollSeconds = 0.0;
    int centreKey = 60;
    double playheadSeconds = 0.0;
    int requestedKeyLow = 21, requestedKeyHigh = 108;
    int fittedKeyLow = 21, fittedKeyHigh = 108;
    bool keyRangeFitted = false;

    std::vector<juce::Colour> trackColours;
    std::vector<bool> trackVisible;
    int activeTrack = 0, lastEditTrack = 0;
    bool ghostNotes = true, padDeckVisible = false, drumLanes = false, samplePadLanes = false;
    bool follow = true, embedded = false, stemInspectorDocked = false;
    int hoveredNote = -1;
    juce::Array<juce::ValueTree> selection;
    std::vector<DragOrigin> dragOrigins;
    double loopStartSeconds = -1.0, loopEndSeconds = -1.0;
    bool pendingCentreOnTrack = true, initialFitDone = false;

    bool moving = false, resizing = false, lassoActive = false, draggingPlayhead = false, middlePan = false;
    juce::Rectangle<int> lasso;
    juce::Point<float> pressPosition, lastPosition;
    int previewKey = -1, previewSlot = -1;

    bool readsOnlyWhileVisible = false, notesStale = false;
    /** Songs with more notes than this are read a slice per message: a few milliseconds each. */
    static constexpr int notesReadPerMessage = 40000;
    struct NoteRead;
    std::unique_ptr<NoteRead> noteRead;
    bool rebuildPending = false, selectorPending = false, updatingScrollBars = false, applyingDragEcho = false;
    juce::File loadedFile;
    juce::ComboBox trackSelector;
    juce::TextButton ghostButton { "Ghost" }, padsButton { "16 Pads" }, rowDownButton { "V-" }, rowUpButton { "V+" },
        zoomOutButton { "-" }, fitButton { "Fit" }, zoomInButton { "+" }, followButton { "Follow" };
    std::vector<PendingPadNote> pendingPadNotes;
    bool keyRecordPending = false, recordGated = true, recordTransportWasPlaying = false;
    int recordNote = 0, recordVelocity = 100, recordPad = -1, recordSlot = -1;
    double recordStartBeat = 0.0, pressTimeSeconds = 0.0, recordSampleBeats = 0.0;
    float savedRowScale = 1.0f;
    bool rowScaleSaved = false;
    juce::StringArray cachedSelectorLabels;
    juce::ScrollBar horizontalBar { false }, verticalBar { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};
