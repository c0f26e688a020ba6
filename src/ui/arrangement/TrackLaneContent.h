#pragma once

#include "engine/tracks/AudioClipInfo.h"
#include "project/MidiClipRead.h"
#include "project/MidiClips.h"
#include "project/NoteClipIndex.h"
#include "ui/arrangement/ArrangementPainting.h"
#include "ui/arrangement/ClipPictureCache.h"
#include "ui/arrangement/ClipWaveformCache.h"
#include "ui/arrangement/NoteBarFill.h"
#include "ui/pianoroll/PianoRollComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace hxv
{
class AudioEngine;
}

namespace Project
{
class ProjectState;
}

namespace UI
{
class TrackNoteIndex;

/**
    One track's lane in the arrangement: MIDI clips with a note miniature (or the embedded piano
    roll when expanded), or audio clips with waveforms, fades and running recordings (with the input
    row when expanded). Every edit is one named operation of the project; everything about other
    tracks or views goes out through the callbacks. Message thread only.
*/
class TrackLaneContent : public juce::Component,
                         public PianoRollComponent::Listener,
                         private ClipWaveformCache::Listener,
                         private juce::AsyncUpdater
{
public:
    enum LaneKind
    {
        midiLane = 0,
        audioLane = 1
    };

    enum AudioDragMode
    {
        noDrag = 0,
        moveDrag,
        leftEdgeDrag,
        rightEdgeDrag,
        fadeInDrag,
        fadeOutDrag
    };

    struct AudioHit
    {
        juce::String clipId;
        int mode = noDrag;
        hxv::AudioClipInfo clip;
        juce::Rectangle<float> bounds;
    };

    struct MidiHit
    {
        bool hit = false;
        Project::MidiClipInfo clip;
        bool inHeader = false;
    };

    std::function<void (float zoom)> onZoomChangeRequested;
    std::function<void (int trackIndex)> onTrackSelected;
    /** A right-click on a MIDI lane off its clips: the arrangement's track menu. */
    std::function<void (const juce::MouseEvent&)> onLaneMenuRequested;
    std::function<void (int trackIndex)> onExpandToggleRequested;
    /** A double click on an audio lane: open the track in its stem inspector. */
    std::function<void (int trackIndex)> onTrackOpenRequested;
    std::function<void (int trackIndex, const juce::String& clipId)> onAudioClipSelected;
    std::function<void (int trackIndex, const juce::String& clipId)> onMidiClipSelected;
    std::function<void (int trackIndex, double startBeat, double endBeat)> onClipOpenRequested;
    std::function<void (int trackIndex, double beat)> onImportAudioRequested;
    std::function<void (int trackIndex)> onDeleteTrackRequested;
    std::function<void (int trackIndex, int mode)> onInputMonitorModeChanged;
    /** The arrangement's grid lines, asked at each paint; unset, the lane draws none. */
    std::function<LaneGridLines()> gridLinesFrom;

    /** The cache is the arrangement's and may be null; the engine must outlive the lane. */
    TrackLaneContent (int trackIndex, hxv::AudioEngine& engine, ClipWaveformCache* waveformCache);
    ~TrackLaneContent() override;

    //==============================================================================
    void setProjectState (Project::ProjectState* state);
    void setExpanded (bool shouldBeExpanded);
    void setLaneKind (int kind);
    void setTrackIndex (int index);
    void setTrackInfo (const juce::String& name, juce::uint32 colour, bool selected);
    /** Ignored when 0 or less. */
    void setBpm (int newBpm);
    void setSnapDivision (int division) noexcept { snapDivision = division; }
    int getSnapDivision() const noexcept { return snapDivision; }
    void setPlayheadSeconds (double seconds) noexcept { playheadSeconds = seconds; }
    void setHorizontalZoom (float newZoom);
    /** The part of the lane the arrangement's viewport shows: x at least 0, width at least 200. */
    void setVisibleArea (int x, int width);
    void setSelectedMidiClip (const juce::String& clipId);
    void setSelectedAudioClip (const juce::String& clipId);
    /** The arrangement's index of every track's notes; null reads the project's notes directly. */
    void setNoteIndex (TrackNoteIndex* index) noexcept { noteIndex = index; }

    bool duplicateSelectedMidiClip();
    bool splitSelectedMidiClipAtPlayhead();
    bool deleteSelectedMidiClip();
    /** Builds a step of the note and clip lists a collapsed MIDI lane paints from, ahead of its
        first frame: its clips, then the notes they draw, each over at most `maxNotes` notes a call.
        True once they are ready; then a lane that waited for them repaints. A note change meanwhile
        starts the lists again. */
    bool prepareMidiListsSome (int maxNotes);
    /** While waiting, paints and hit tests leave the lists alone (a big song's arrangement builds
        them a slice a message): the lane shows no clips until prepareMidiListsSome() is done. */
    void setMidiListsWaiting (bool shouldWait) noexcept { midiListsWaiting = shouldWait; }
    bool areMidiListsWaiting() const noexcept { return midiListsWaiting; }
    /** While refreshing (a big song's notes were edited and the arrangement builds the lists again a
        slice a message), paints and hit tests keep to the lists last built, and a lane that has none
        for its notes and track paints bare: prepareMidiListsSome() ends it. */
    void setMidiListsRefreshing (bool shouldRefresh) noexcept { midiListsRefreshing = shouldRefresh; }
    bool areMidiListsRefreshing() const noexcept { return midiListsRefreshing; }

    int getTrackIndex() const noexcept { return trackIndex; }
    int getLaneKind() const noexcept { return laneKind; }
    bool isExpanded() const noexcept { return expanded; }
    int getBpm() const noexcept { return bpm; }
    float getHorizontalZoom() const noexcept { return zoom; }
    int getVisibleX() const noexcept { return visibleX; }
    int getVisibleWidth() const noexcept { return visibleWidth; }
    const juce::String& getSelectedMidiClip() const noexcept { return selectedMidiClipId; }
    const juce::String& getSelectedAudioClip() const noexcept { return selectedAudioClipId; }
    PianoRollComponent& getPianoRoll() noexcept { return *pianoRoll; }
    /** Clips drawn from a picture of their last frame. */
    int getNumClipPictures() const noexcept { return clipPictures.getNumPictures(); }
    /** Whether a paint now draws the grid lines over the whole lane (a collapsed MIDI lane
        whose arrangement asks for them). */
    bool drawsGridLines() const;

    //==============================================================================
    // Time mapping: 100 x zoom pixels per second at max(bpm, 40).
    double secondsPerBeat() const noexcept;
    double pixelsPerSecond() const noexcept { return zoom * 100.0; }
    double beatToX (double beat) const noexcept { return beat * secondsPerBeat() * pixelsPerSecond(); }
    /** 0 when the zoom is 0. */
    double xToBeats (double x) const noexcept;
    /** The nearest grid position of 4 / division beats (halves away from zero), at least 0;
        a division of 0 or less only clamps. */
    static double snapToGrid (double beat, int division) noexcept;
    double snapBeat (double beat) const noexcept { return snapToGrid (beat, snapDivision); }

    /** The key range the embedded roll gets for this track's role, and whether it is a drum lane. */
    void fitRollToTrackRole();
    juce::Range<int> getRoleKeyRange() const noexcept { return roleKeyRange; }
    bool isDrumLane() const noexcept { return drumLane; }

    //==============================================================================
    // MIDI clips
    juce::Rectangle<float> getMidiClipBounds (const Project::MidiClipInfo& clip, double offsetBeats) const;
    MidiHit hitTestMidiClip (juce::Point<float> point);
    juce::PopupMenu buildMidiClipMenu (const Project::MidiClipInfo& clip) const;
    void performMidiClipMenuItem (const Project::MidiClipInfo& clip, int item, double playheadBeat);
    void showRenameMidiClipDialog (const Project::MidiClipInfo& clip);

    // Audio clips
    std::vector<hxv::AudioClipInfo> getAudioClips() const;
    juce::Rectangle<float> getAudioClipBounds (const hxv::AudioClipInfo& clip) const;
    juce::Rectangle<float> getAudioClipArea() const;
    AudioHit hitTestAudioClip (juce::Point<float> point) const;
    double getClipSourceLength (const hxv::AudioClipInfo& clip) const;
    juce::PopupMenu buildAudioLaneMenu() const;
    void performAudioLaneMenuItem (int item, double beat);
    juce::PopupMenu buildAudioClipMenu (const hxv::AudioClipInfo& clip) const;
    void performAudioClipMenuItem (const hxv::AudioClipInfo& clip, int item, double playheadBeat, double tempo);
    void showClipGainDialog (const hxv::AudioClipInfo& clip);
    /** Name (or "Audio Clip"), " [MUTE]" and the gain in dB when it is at least 0.1 away from 0. */
    static juce::String makeAudioClipLabel (const hxv::AudioClipInfo& clip);
    /** A relative clip path resolved against the project file's folder, when that folder exists. */
    static juce::String resolveClipPath (const juce::String& storedPath, const juce::String& projectFile);

    //==============================================================================
    // Input row of an expanded audio lane
    void layoutInputControls();
    void refreshInputControls();
    juce::Slider& getTrimSlider() noexcept { return trimSlider; }
    juce::ComboBox& getHpfBox() noexcept { return hpfBox; }
    juce::TextButton& getPhaseButton() noexcept { return phaseButton; }
    juce::ComboBox& getMonitorBox() noexcept { return monitorBox; }

    //==============================================================================
    void zoomChangeRequested (float newZoom) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void waveformsChanged() override { repaint(); }
    // Draws the clip pictures the last frames wanted, on a message after them.
    void handleAsyncUpdate() override;

    juce::Colour laneBackground() const noexcept;

    int clipTop() const noexcept;
    int clipHeight() const noexcept;
    /** Finds the MIDI clips this paint meets, into clipsInView; false when there are none. */
    bool findMidiClipsInView (const juce::Graphics&);
    /** Where the clips in view will cover the lane's background with solid pixels. */
    juce::RectangleList<int> midiClipsCovering (const juce::Graphics&, juce::Colour background) const;
    void paintMidiLane (juce::Graphics&, juce::Colour background, const LaneGridLines&);
    ClipPictureCache::Key midiClipPictureKey (const Project::MidiClipInfo&, juce::Rectangle<float> bounds,
                                              juce::Colour background, const LaneGridLines&) const;
    /** A clip alone over the lane's background as its picture keeps it: every note, since the
        picture serves later frames over other areas, and the grid lines over the whole of it. */
    void paintWholeMidiClip (juce::Graphics&, const Project::MidiClipInfo&, juce::Rectangle<float> bounds,
                             juce::Colour background, const LaneGridLines&);
    /** The grid lines over what the clip area of g shows, in lane pixels. */
    void paintLaneGridLines (juce::Graphics&, const LaneGridLines&) const;
    /** under: the opaque colour beneath the clip, or transparent when other clips may lie there. */
    void paintMidiClip (juce::Graphics&, const Project::MidiClipInfo&, juce::Rectangle<float> bounds,
                        double offsetBeats, juce::Rectangle<float> noteArea, juce::Colour under);
    juce::Colour midiClipBase (const Project::MidiClipInfo&) const noexcept;
    float midiClipBodyAlpha (const Project::MidiClipInfo&) const noexcept;
    juce::String midiClipLabel (const Project::MidiClipInfo&) const;
    /** A clip's name in its header strip. */
    static void paintClipLabel (juce::Graphics&, const juce::String& text, juce::Rectangle<float> clip);
    void paintAudioLane (juce::Graphics&);
    void paintAudioClip (juce::Graphics&, const hxv::AudioClipInfo&, int audioTrackId);
    void paintRecording (juce::Graphics&, const hxv::LiveRecordingInfo&);
    void drawWaveformPeaks (juce::Graphics&, const std::vector<std::pair<float, float>>& peaks,
                            juce::Rectangle<float> area, double sourceDuration, double sourceOffset,
                            float displayGain, juce::Colour colour) const;

    void midiMouseDown (const juce::MouseEvent&);
    void midiMouseDrag (const juce::MouseEvent&);
    void midiMouseUp();
    void midiDoubleClick (const juce::MouseEvent&);
    bool midiKeyPressed (const juce::KeyPress&);
    void showMidiClipMenu (const Project::MidiClipInfo& clip);
    void resetMidiDrag() noexcept;
    double playheadBeat() const noexcept;
    void selectMidiClipAndNotify (const juce::String& clipId);

    void audioMouseDown (const juce::MouseEvent&);
    void audioMouseDrag (const juce::MouseEvent&);
    void audioMouseUp();
    bool audioKeyPressed (const juce::KeyPress&);
    void showAudioLaneMenu (double beat);
    void showAudioClipMenu (const hxv::AudioClipInfo& clip);
    void selectAudioClipAndNotify (const juce::String& clipId);

    void buildInputControls();
    /** This track's NOTE nodes and clips, read again only after the notes or the track changed. */
    const std::vector<juce::ValueTree>& getTrackNotes();
    const Project::MidiClipList& getTrackClips();

    /** Marks the lane's notes and clips stale when the NOTES node, a note or the track changes. */
    struct NoteWatcher : public juce::ValueTree::Listener
    {
        ~NoteWatcher() override
        {
            watched.removeListener (this);
            watchedTrack.removeListener (this);
        }
        void watch (const juce::ValueTree& notes, const juce::ValueTree& track);
        void changed() noexcept
        {
            stale = clipsStale = miniatureStale = true;
            slices.reset();
        }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed(); }
        void valueTreeRedirected (juce::ValueTree&) override { changed(); }

        struct MiniNote
        {
            double start = 0.0, length = 0.25;
            int pitch = 60;
        };

        // A clip's notes in the song's order; when their starts rise, a frame walks only those in view.
        struct ClipNotes
        {
            std::vector<MiniNote> notes;
            double longest = 0.0;
            bool startsRise = true;
        };

        juce::ValueTree watched, watchedTrack;
        bool stale = true, clipsStale = true, miniatureStale = true;
        bool built = false; // clips and miniature were built for these nodes and this track
        int trackIndex = -1;
        std::vector<juce::ValueTree> notes;
        Project::MidiClipList clips;
        // The clips' note miniature: each clip's notes and the pitch range of the whole track.
        std::map<juce::String, ClipNotes> notesByClip;
        int lowest = 48, highest = 72;
        juce::uint64 miniatureVersion = 0; // counts the rebuilds, so clip pictures know their notes

        // A build cut into slices: the clips read so far, then the miniature's notes sorted so far.
        struct Slices
        {
            Project::MidiClipRead clipRead;
            bool readingClips = false;
            std::unique_ptr<Project::NoteClipIndex> clipOfNote;
            std::vector<std::vector<MiniNote>> notesByIndex;
            size_t sorted = 0;
            int lowest = 127, highest = 0;
        };
        std::unique_ptr<Slices> slices;
    };
    /** The clips read over at most `maxNotes` notes a call; true once they are ready. */
    bool readTrackClipsSome (int maxNotes);
    /** The same for the miniature, once the clips are ready. */
    bool refreshNoteMiniatureSome (int maxNotes);
    void refreshNoteMiniature();
    /** No lists to paint or hit test: still waiting, or refreshing with none built before. */
    bool midiListsPending() const noexcept
    {
        return midiListsWaiting || (midiListsRefreshing && !noteWatcher.built);
    }
    /** The clips and miniature a paint or hit test uses: while refreshing the last built, else
        brought up to date. */
    const Project::MidiClipList& getShownClips();
    void refreshShownMiniature();

    int trackIndex = 0;
    int laneKind = midiLane;
    juce::String trackName;
    juce::uint32 trackColour = 0xff00d4aa;
    bool trackSelected = false;
    bool expanded = false;
    bool hovered = false;
    int bpm = 120;
    int snapDivision = 4;
    double playheadSeconds = 0.0;
    hxv::AudioEngine& engine;
    Project::ProjectState* projectState = nullptr;
    ClipWaveformCache* waveformCache = nullptr;
    TrackNoteIndex* noteIndex = nullptr;
    bool midiListsWaiting = false, midiListsRefreshing = false;
    std::unique_ptr<PianoRollComponent> pianoRoll;
    NoteWatcher noteWatcher;
    ClipPictureCache clipPictures;
    struct ClipInView
    {
        size_t index; // in getTrackClips()
        juce::Rectangle<float> bounds;
        double offsetBeats;
        bool alone; // meets no other clip in view
    };
    static constexpr float midiClipCorner = 5.0f;
    std::vector<ClipInView> clipsInView;                // these two are kept between paints for their storage
    std::vector<juce::Rectangle<int>> visibleClipAreas;
    // Corners of a few pixels' bar cannot be seen, and plain rectangles draw far faster.
    NoteBarFill noteBars { 1.0f, 6.0f };
    std::vector<float> barTops; // kept between paints for its storage
    juce::RectangleList<int> picturedAreas; // clips of this paint copied from pictures, grid lines and all
    juce::Range<int> roleKeyRange { 21, 108 };
    bool drumLane = false;
    int rollFittedHeight = -1; // the lane height the roll's key range was last fitted at

    juce::Label trimLabel, hpfLabel, monitorLabel;
    juce::Slider trimSlider;
    juce::ComboBox hpfBox, monitorBox;
    juce::TextButton phaseButton;
    bool suppressControlCallbacks = false;

    juce::String selectedAudioClipId;
    int audioDragMode = noDrag;
    juce::String draggedAudioClipId;
    hxv::AudioClipInfo audioDragStart, audioDragPreview;
    double audioDragMouseDownX = 0.0;
    double draggedClipSourceLength = 0.0;
    bool audioDragMoved = false;

    juce::String selectedMidiClipId;
    bool midiDragging = false, midiDragMoved = false;
    juce::String draggedMidiClipId;
    Project::MidiClipInfo midiDragStart;
    double midiDragMouseDownX = 0.0;
    double midiDragOffset = 0.0;

    float zoom = 1.0f;
    int visibleX = 0;
    int visibleWidth = 800;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackLaneContent)
};
} // namespace UI
