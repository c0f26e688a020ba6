/*
 * Draws one track's lane in the arrangement and routes mouse and key input by two fields, laneKind
 * and expanded. A collapsed MIDI lane paints its clips and handles the mouse itself, an expanded
 * one shows an embedded piano roll over its whole area, and an audio lane paints clips in both
 * states, with a controls strip on top when expanded. Setters run on the message thread, hand
 * shared values such as tempo and zoom on to the roll, and repaint.
 */
#include "ui/arrangement/TrackLaneContent.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace UI
{
namespace
{
namespace IDs = Project::IDs;

constexpr juce::uint32 audioBlue = 0xff2196f3;
// paint and mouseDoubleClick use this height, and clipTop depends on it: clips of an expanded
// audio lane start at 40, just below the strip, so a taller strip needs a larger top there too.
constexpr int controlsStripHeight = 36;
} // namespace

TrackLaneContent::TrackLaneContent (int index, hxv::AudioEngine& audioEngine, ClipWaveformCache* cache)
    : trackIndex (index),
      engine (audioEngine),
      waveformCache (cache)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    buildInputControls();
    setWantsKeyboardFocus (true);
    setOpaque (true); // paint fills the whole lane, so the canvas and the view behind it are not drawn

    pianoRoll = std::make_unique<PianoRollComponent> (engine);
    pianoRoll->setEmbedded();
    pianoRoll->setReadsNotesOnlyWhileVisible (true); // shown only while the lane is expanded
    pianoRoll->setActiveTrack (trackIndex);
    pianoRoll->addListener (this);
    addChildComponent (*pianoRoll);

    if (waveformCache != nullptr)
        waveformCache->addListener (this);
}

TrackLaneContent::~TrackLaneContent()
{
    // Undoes both registrations of the constructor, so neither the roll nor the cache, which the
    // lane only borrows, calls back into a destroyed lane.
    pianoRoll->removeListener (this);

    if (waveformCache != nullptr)
        waveformCache->removeListener (this);
}

//==============================================================================
void TrackLaneContent::setProjectState (Project::ProjectState* state)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    projectState = state;
    // The roll lets go of a project the lane lets go of, so it never listens to a freed one.
    pianoRoll->setProjectState (state);

    if (state != nullptr)
        fitRollToTrackRole();

    refreshInputControls();
    repaint();
}

void TrackLaneContent::setExpanded (bool shouldBeExpanded)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (expanded == shouldBeExpanded)
        return;

    expanded = shouldBeExpanded;
    // No real height equals -1, so the next resized with enough height fits the rows again, even
    // at the same height as before.
    rollFittedHeight = -1;
    clipPictures.clear(); // an expanded lane shows its roll, and the pictures only take memory
    const bool showRoll = expanded && laneKind == midiLane;
    pianoRoll->setVisible (showRoll);

    if (showRoll)
    {
        fitRollToTrackRole();
        pianoRoll->setBounds (getLocalBounds());
    }

    refreshInputControls();
    layoutInputControls();
    repaint();
}

void TrackLaneContent::setLaneKind (int kind)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (laneKind == kind)
        return;

    laneKind = kind;
    pianoRoll->setVisible (expanded && laneKind != audioLane);
    refreshInputControls();
    layoutInputControls();
    repaint();
}

void TrackLaneContent::setTrackIndex (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    trackIndex = index;
    pianoRoll->setActiveTrack (index);
    refreshInputControls();
    repaint();
}

void TrackLaneContent::setTrackInfo (const juce::String& name, juce::uint32 colour, bool selected)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool nameChanged = name != trackName;
    trackName = name;
    trackColour = colour;
    trackSelected = selected;

    // The name feeds the role guess, so here only a new name resets the roll's key range; a change
    // of colour or selection leaves it alone.
    if (nameChanged)
        fitRollToTrackRole();

    repaint();
}

void TrackLaneContent::setBpm (int newBpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (newBpm <= 0 || newBpm == bpm)
        return;

    bpm = newBpm;
    pianoRoll->setBpm (newBpm);
    repaint();
}

void TrackLaneContent::setHorizontalZoom (float newZoom)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    zoom = newZoom;
    pianoRoll->setHorizontalZoom (newZoom);
    repaint();
}

void TrackLaneContent::setVisibleArea (int x, int width)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    visibleX = juce::jmax (x, 0);
    visibleWidth = juce::jmax (width, 200);

    if (expanded && laneKind == audioLane)
        layoutInputControls();
}

void TrackLaneContent::setSelectedMidiClip (const juce::String& clipId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (selectedMidiClipId == clipId)
        return;

    selectedMidiClipId = clipId;
    repaint();
}

void TrackLaneContent::setSelectedAudioClip (const juce::String& clipId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (selectedAudioClipId == clipId)
        return;

    selectedAudioClipId = clipId;
    repaint();
}

//==============================================================================
double TrackLaneContent::secondsPerBeat() const noexcept { return 60.0 / juce::jmax (bpm, 40); }

// Converts a lane x to beats through seconds: at 100 pixels per second and 120 BPM, x = 200 is 2
// s, which is 4 beats. A scale of zero pixels per second returns 0 and avoids a division by zero.
// A negative x gives negative beats, which snapToGrid would clamp.
double TrackLaneContent::xToBeats (double x) const noexcept
{
    const auto pps = pixelsPerSecond();
    return pps > 0.0 ? x / pps / secondsPerBeat() : 0.0;
}

// The division counts steps per 4 beats: 16 gives steps of 0.25, so beat 1.3 is 5.2 steps and
// snaps to 1.25. Zero or less turns the grid off, but the result still never falls below 0.
double TrackLaneContent::snapToGrid (double beat, int division) noexcept
{
    if (division <= 0)
        return juce::jmax (beat, 0.0);

    const double step = 4.0 / division;
    return juce::jmax (std::round (beat / step) * step, 0.0);
}

// Guesses what the track plays from its type, its name and its instrument, and sets the roll's row
// mode and key range to suit. Without a project or with a negative index only the lane's name
// counts. Pads win over drums, so the two modes are never on together.
void TrackLaneContent::fitRollToTrackRole()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto text = trackName.toLowerCase();
    bool drum = false, pads = false;

    if (projectState != nullptr && trackIndex >= 0)
    {
        const auto track = projectState->getTracks().getTrack (trackIndex);
        drum = Project::isDrumChannelTrack (track);
        const int slot = Project::trackMidiChannel (track, trackIndex);
        pads = track.getProperty (IDs::instrumentId).toString() == "mpc_pads"
               || (juce::isPositiveAndBelow (slot, 16) && engine.getSlots().isTrackPadMode (slot));
        text << " " << track.getProperty (IDs::midiInstrumentName).toString().toLowerCase() << " "
             << track.getProperty (IDs::instrumentId).toString().toLowerCase();
    }

    // Words match anywhere in the text, and drums are tested before bass: a track called "808
    // Kick" gets keys 35 to 81 and not the bass range.
    for (const auto* word : { "drum", "perc", "kit", "hihat", "snare", "kick" })
        drum = drum || text.contains (word);

    // The inline roll names its rows after the pads on a pad track and after the General MIDI
    // drums on a drum lane.
    drumLane = drum && ! pads;
    pianoRoll->setPadLaneMode (pads);
    pianoRoll->setDrumLaneMode (drumLane);

    if (drum || pads)
        roleKeyRange = { 35, 81 };
    else if (text.contains ("bass") || text.contains ("808") || text.contains ("sub"))
        roleKeyRange = { 24, 64 };
    else if (text.contains ("guitar") || text.contains ("gtr"))
        roleKeyRange = { 40, 88 };
    else
        roleKeyRange = { 21, 108 };

    pianoRoll->setKeyRange (roleKeyRange.getStart(), roleKeyRange.getEnd());
}

// The 40 BPM floor is the same as in secondsPerBeat, so the playhead and xToBeats agree on the
// scale. At 120 BPM, 3 s is beat 6; a negative time counts as 0.
double TrackLaneContent::playheadBeat() const noexcept
{
    return juce::jmax (playheadSeconds, 0.0) * juce::jmax (bpm, 40) / 60.0;
}

int TrackLaneContent::clipTop() const noexcept
{
    return laneKind == audioLane && expanded ? 40 : 5;
}

// A collapsed lane 80 high gives 80 - 5 - 6 = 69, and a very low lane still gives 20, so the
// height is never zero or negative.
int TrackLaneContent::clipHeight() const noexcept { return juce::jmax (getHeight() - clipTop() - 6, 20); }

//==============================================================================
void TrackLaneContent::zoomChangeRequested (float newZoom)
{
    // The roll only asks: the lane leaves its own zoom alone, and a new value has to come back
    // through setHorizontalZoom to take effect.
    if (onZoomChangeRequested != nullptr)
        onZoomChangeRequested (newZoom);
}

void TrackLaneContent::resized()
{
    if (expanded && laneKind == midiLane)
    {
        pianoRoll->setBounds (getLocalBounds());

        // The arrangement makes an expanded lane tall only after expanding it, so the rows are
        // fitted again once it has its height; a width change keeps the user's key scroll.
        if (getHeight() >= 160 && getHeight() != rollFittedHeight)
        {
            rollFittedHeight = getHeight();
            pianoRoll->fitKeyRangeToNotes();
        }
    }

    if (laneKind == audioLane)
        layoutInputControls();
}

juce::Colour TrackLaneContent::laneBackground() const noexcept
{
    const auto background = juce::Colour (Palette::windowBackground);

    if (trackSelected)
        return background.interpolatedWith (juce::Colour (laneKind == audioLane ? audioBlue : Palette::accent), 0.06f);

    return trackIndex % 2 != 0 ? background.brighter (0.025f) : background;
}

void TrackLaneContent::paint (juce::Graphics& g)
{
    const auto background = laneBackground();
    const bool collapsedMidi = laneKind != audioLane && ! expanded;
    // The callback is asked once, so the clips and the lines drawn at the end of this paint use
    // the same grid.
    const auto gridLines = collapsedMidi && gridLinesFrom != nullptr ? gridLinesFrom() : LaneGridLines {};
    picturedAreas.clear();

    if (collapsedMidi && findMidiClipsInView (g))
    {
        // What the clips will cover with solid pixels is not filled twice.
        const auto covered = midiClipsCovering (g, background);
        // The exclusions must end with this block, or the clips painted later would be cut out as
        // well. As the lane is opaque, each excluded area has to be painted solid afterwards; a
        // gap would show stale pixels.
        juce::Graphics::ScopedSaveState saved (g);

        for (const auto& r : covered)
            g.excludeClipRegion (r);

        g.fillAll (background);
    }
    else
    {
        g.fillAll (background);
    }

    if (laneKind == audioLane)
    {
        if (expanded)
        {
            g.setColour (juce::Colour (Palette::panelBackground).darker (0.08f));
            g.fillRect (0, 0, getWidth(), controlsStripHeight);
            g.setColour (juce::Colour (audioBlue).withAlpha ((juce::uint8) 0x52));
            g.fillRect (0, controlsStripHeight - 1, getWidth(), 1);
        }

        paintAudioLane (g);
    }
    else if (collapsedMidi)
    {
        paintMidiLane (g, background, gridLines);
    }

    g.setColour (juce::Colour (Palette::frameOutline).withAlpha ((juce::uint8) 0x99));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    // Last, as the arrangement draws them over its lanes; pictures brought their own.
    if (gridLines.inLanes)
    {
        juce::Graphics::ScopedSaveState saved (g);

        for (const auto& r : picturedAreas)
            g.excludeClipRegion (r);

        paintLaneGridLines (g, gridLines);
    }
}

// Repeats the conditions under which paint draws the lines, so a change to one has to be made in
// the other.
bool TrackLaneContent::drawsGridLines() const
{
    return laneKind != audioLane && ! expanded && gridLinesFrom != nullptr && gridLinesFrom().inLanes;
}

void TrackLaneContent::paintLaneGridLines (juce::Graphics& g, const LaneGridLines& lines) const
{
    // The lane starts at the song's start, so its x is the grid's with no origin or scroll.
    const auto clip = g.getClipBounds();
    paintGridColumns (g, lines.pixelsPerSecond, lines.beatSeconds, 0.0, 0.0, clip.getX() - 2.0, clip.getRight() + 2.0,
                    0, getHeight());
}

//==============================================================================
void TrackLaneContent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;

    // An expanded MIDI lane is covered by its roll, so a hover change there needs no repaint.
    if (!(expanded && laneKind == midiLane))
        repaint();
}

void TrackLaneContent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (!(expanded && laneKind == midiLane))
        repaint();
}

void TrackLaneContent::mouseMove (const juce::MouseEvent& e)
{
    auto cursor = juce::MouseCursor::NormalCursor;

    if (laneKind == audioLane)
    {
        switch (hitTestAudioClip (e.position).mode)
        {
            case moveDrag: cursor = juce::MouseCursor::DraggingHandCursor; break;
            case leftEdgeDrag:
            case rightEdgeDrag: cursor = juce::MouseCursor::LeftRightResizeCursor; break;
            case fadeInDrag:
            case fadeOutDrag: cursor = juce::MouseCursor::PointingHandCursor; break;
            default: break;
        }
    }
    else if (!expanded)
    {
        const auto hit = hitTestMidiClip (e.position);

        if (hit.hit)
            cursor = hit.inHeader ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::PointingHandCursor;
    }

    setMouseCursor (cursor);
}

void TrackLaneContent::mouseDown (const juce::MouseEvent& e)
{
    // Selection comes before the kind's own handler and also happens on an expanded MIDI lane,
    // which handles nothing more here.
    if (onTrackSelected != nullptr)
        onTrackSelected (trackIndex);

    if (laneKind == audioLane)
        audioMouseDown (e);
    else if (!expanded)
        midiMouseDown (e);
}

void TrackLaneContent::mouseDrag (const juce::MouseEvent& e)
{
    if (laneKind == audioLane)
        audioMouseDrag (e);
    else if (!expanded)
        midiMouseDrag (e);
}

void TrackLaneContent::mouseUp (const juce::MouseEvent&)
{
    if (laneKind == audioLane)
        audioMouseUp();
    else if (!expanded)
        midiMouseUp();
}

void TrackLaneContent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (laneKind == audioLane)
    {
        // Double-clicks in the controls strip, y from 0 up to but not including 36, do not open
        // the track. A collapsed lane has no strip, so its whole height counts.
        if (expanded && e.position.y < controlsStripHeight)
            return;

        // The lane's own menu still folds and unfolds it.
        if (onTrackOpenRequested != nullptr)
            onTrackOpenRequested (trackIndex);
        return;
    }

    if (!expanded)
        midiDoubleClick (e);
}

bool TrackLaneContent::keyPressed (const juce::KeyPress& key)
{
    if (laneKind == audioLane)
        return audioKeyPressed (key);

    // Returning false lets JUCE offer the key to the parent component; an expanded MIDI lane does
    // so for every key.
    return !expanded && midiKeyPressed (key);
}
} // namespace UI
