/*
 * Keeps one lane per track list row and feeds the lanes from the project tree, the track list's
 * headers and the user's scrolling. Project changes arrive through the value tree callbacks, which
 * reload, resync or repaint by the child's type. A resync matches the number of lanes to the list,
 * copies header state into them and then lays them out, so the track list has to be brought up to
 * date before the lanes. The lanes viewport leads the vertical scroll and the list follows, with
 * syncingScroll stopping the echoes. Lanes ask for things through the callbacks set in wireLane,
 * and slow or self-deleting work is put off to a later message.
 */
#include "ui/arrangement/ArrangementView.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementPainting.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace UI
{
namespace IDs = Project::IDs;

namespace
{
// stepZoom and setZoom share this clamp, so a requested zoom can be compared directly with the
// stored one. At 100 x zoom pixels per second the range runs from 10 to 1000 pixels per second.
float clampZoom (float zoom) noexcept { return juce::jlimit (0.1f, 10.0f, zoom); }
} // namespace

void ArrangementView::SyncedViewport::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    // The check matters during construction: setViewedComponent can move the visible area before
    // the view has set the callback.
    if (onVisibleAreaChanged != nullptr)
        onVisibleAreaChanged (newVisibleArea);
}

void ArrangementView::LanesCanvasComponent::paint (juce::Graphics& g)
{
    // Draws from the values layoutLanes last stored in the canvas. In the focus view both section
    // flags are false, so no band is asked for.
    paintLaneSectionBands (g, getWidth(), getHeight(), hasMidiSection, midiSectionY, hasAudioSection,
                           audioSectionY, sectionHeaderHeight);
}

void ArrangementView::LanesCanvasComponent::mouseDown (const juce::MouseEvent& e)
{
    // Runs for either mouse button, so a right-click also clears the repaired overlay before its
    // menu opens.
    if (onBackgroundClicked != nullptr)
        onBackgroundClicked();

    if (e.mods.isPopupMenu() && onMenuRequested != nullptr)
        onMenuRequested (e);
}

//==============================================================================
ArrangementView::ArrangementView (hxv::AudioEngine& audioEngine)
    : engine (audioEngine)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An opaque component promises JUCE to cover its whole area, so what lies behind is not
    // painted; paint has to fill every pixel.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setupToolbar();

    // Captures the engine and not the view, so the engine must live as long as the track list can
    // ask for names.
    trackList.setInputChannelNamesProvider ([&audioEngine] { return audioEngine.getDevice().getInputChannelNames (); });
    trackList.addListener (this);
    addAndMakeVisible (trackList);
    // Both deferred jobs get their work here, before any tree change can trigger them:
    // handleAsyncUpdate calls run without a check, and an empty std::function throws when called.
    trackOrderRefresh.run = [this] { followProjectTrackOrder(); };
    songReload.run = [this] { reloadFromProject(); };

    // The pointer turns null once the view is deleted, so each callback below tests it before
    // touching the view.
    juce::Component::SafePointer<ArrangementView> safeThis (this);
    lanesCanvas.onBackgroundClicked = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->clearRepairedBars();
    };
    lanesCanvas.onMenuRequested = [safeThis] (const juce::MouseEvent& e)
    {
        if (safeThis != nullptr)
            safeThis->showTrackContextMenu (e);
    };

    // False leaves the ownership with the view: the canvas is a member, and the viewport must not
    // delete it.
    lanesViewport.setViewedComponent (&lanesCanvas, false);
    lanesViewport.setScrollBarsShown (true, true);
    lanesViewport.onVisibleAreaChanged = [safeThis] (const juce::Rectangle<int>& area)
    {
        // A move made while the view itself is aligning the list and the lanes is ignored here, or
        // the two would answer each other.
        if (safeThis == nullptr || safeThis->syncingScroll)
            return;

        const juce::ScopedValueSetter<bool> guard (safeThis->syncingScroll, true);
        // A move up or down leaves the ruler and toolbar as they were.
        const bool sideways = area.getX() != safeThis->syncedViewPosition.x || area.getWidth() != safeThis->syncedViewWidth;
        safeThis->trackList.getViewport().setViewPosition (0, area.getY());
        safeThis->updateVisibleRange (sideways);
    };
    addAndMakeVisible (lanesViewport);
    lanesViewport.getVerticalScrollBar().addListener (this);
    lanesViewport.getHorizontalScrollBar().addListener (this);

    engine.getNotices().addListener (this);
    // Read before the lanes are made below, since syncLanesWithTracks hands this position to each
    // new lane.
    playheadSeconds = engine.getPlayback().getCurrentPosition();
    startTimer (33);

    syncLanesWithTracks();
    refreshBarRangeLabel();
    refreshMonitoringStatus();
}

ArrangementView::~ArrangementView()
{
    // The timer and the listeners go first, while the members their callbacks use still exist. The
    // project is held by a raw pointer and called here, so it must outlive the view or be detached
    // earlier with setProjectState (nullptr).
    stopTimer();
    engine.getNotices().removeListener (this);
    lanesViewport.getVerticalScrollBar().removeListener (this);
    lanesViewport.getHorizontalScrollBar().removeListener (this);

    if (project != nullptr)
    {
        project->removeListener (this);
        project->removeListener (&songLength);
    }

    trackList.removeListener (this);
    importChooser.reset();
}

//==============================================================================
void ArrangementView::setProjectState (Project::ProjectState* state)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The listeners are already registered for this project, so reloading is enough. A null state
    // goes on to the detaching below, even when no project was set.
    if (state != nullptr && state == project)
    {
        reloadFromProject();
        return;
    }

    if (project != nullptr)
    {
        project->removeListener (this);
        project->removeListener (&songLength);
    }

    project = state;
    // -1 marks the length as not counted, the same value SongLengthCache::forget stores.
    songLength.bars = -1;

    if (project == nullptr)
        return;

    // The length forgets itself before the view reacts to the same change.
    project->addListener (&songLength);
    project->addListener (this);

    // Rebinds the lanes that exist already; lanes the reload adds get the project in
    // syncLanesWithTracks.
    for (auto* lane : lanes)
        lane->setProjectState (project);

    reloadFromProject();
}

// Brings tempo, track list and lanes up to date in that order, then either fits the zoom at once
// or starts the sliced work for a big song.
void ArrangementView::reloadFromProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // This reload does the work of a deferred one, which would otherwise run it a second time. It
    // also has to come before syncLanesWithTracks, which makes new lanes wait while a reload is
    // pending.
    songReload.cancelPendingUpdate();

    if (project == nullptr)
        return;

    // A load swaps the tree in without notifications.
    songLength.bars = -1;
    const auto generation = project->getTree().getChildWithName (IDs::GENERATION);

    // A tree without a GENERATION child or without a tempo keeps the view's current one. A stored
    // 119.6 becomes 120 and a stored 300 becomes 240.
    if (generation.hasProperty (IDs::bpm))
        bpm = juce::jlimit (40, 240, juce::roundToInt ((double) generation.getProperty (IDs::bpm)));

    // The list comes first because the number of lanes and their rows are read from it.
    trackList.setProjectState (project);
    syncLanesWithTracks();

    for (auto* lane : lanes)
    {
        if (lane->getBpm() != bpm)
        {
            lane->setBpm (bpm);
            lane->repaint();
        }
    }

    pushHeaderPropertiesToLanes();
    trackList.refreshTakeInfo();
    barRangeActive = false;
    refreshMonitoringStatus();
    const auto notes = project->getTree().getChildWithName (IDs::NOTES);

    // A song of exactly 20000 notes is still handled here and one of 20001 goes to the sliced
    // path. A missing NOTES child counts as no notes.
    if (notes.getNumChildren() <= notesReloadedAtOnce)
    {
        // Also lets go of the lanes a deferred reload held waiting.
        endSongArrival();
        zoomToFit();
        return;
    }

    // A big song's fit and lane lists walk every note, so they come a slice per message after
    // this one, not in it or in the first frame.
    beginSongArrival (notes);
}

void ArrangementView::setBpm (int newBpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    bpm = juce::jlimit (40, 240, newBpm);
    songLength.bars = -1;

    for (auto* lane : lanes)
    {
        if (lane->getBpm() != bpm)
        {
            lane->setBpm (bpm);
            lane->repaint();
        }
    }

    // The loop is held in bars, so its place in seconds shifts with the tempo and the engine has
    // to be told again. False asks for no seek into the loop.
    if (barRangeActive || loopEnabled)
        syncLoopToEngine (false);

    repaint();
}

void ArrangementView::stepZoom (float newZoom)
{
    // Compares after clamping: at zoom 10 a request for 12 becomes 10 and ends here. setZoom has
    // no such test and lays out again even for an unchanged zoom.
    if (clampZoom (newZoom) != zoom)
        setZoom (newZoom);
}

void ArrangementView::setZoom (float newZoom)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    zoom = clampZoom (newZoom);

    for (auto* lane : lanes)
    {
        lane->setHorizontalZoom (zoom);
        lane->repaint();
    }

    layoutLanes(); // repaints what the zoom changes
}

double ArrangementView::projectTempo() const
{
    if (bpm >= 1)
        return bpm;

    return project != nullptr ? getProjectBpm (project->getTree(), 120.0) : 120.0;
}

//==============================================================================
void ArrangementView::placeLaneVisibleArea (TrackLaneContent& lane) const
{
    // Hands the lane the part of the canvas in view, never narrower than 200 pixels, so a viewport
    // that has no size yet still gives the lane a usable width.
    lane.setVisibleArea (juce::jmax (0, lanesViewport.getViewPositionX()),
                         juce::jmax (200, lanesViewport.getViewWidth()));

    if (lane.isExpanded() && lane.getLaneKind() == TrackLaneContent::audioLane)
        lane.layoutInputControls();
}

// Places the lanes in one of two ways: the focused lane alone at the top of the canvas, or every
// listed lane at its header's row. The second way also evens out the scroll ranges of the two
// columns and moves the list to the lanes' position.
void ArrangementView::layoutLanes()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Room for 600 seconds at the current scale: zoom 1 gives 60000 pixels and zoom 0.1 gives
    // 6000. A wider viewport stretches the canvas to its own width.
    const int canvasWidth = juce::jmax (lanesViewport.getWidth(), 1000, juce::roundToInt (zoom * 100.0 * 600.0));

    // Both -1, meaning no focus, and an index past the last lane fail this test and get the
    // ordinary layout.
    if (juce::isPositiveAndBelow (focusedTrackIndex, lanes.size()))
    {
        lanesCanvas.hasMidiSection = lanesCanvas.hasAudioSection = false;
        lanesCanvas.rows.clear();

        for (int i = 0; i < lanes.size(); ++i)
            if (i != focusedTrackIndex)
                lanes[i]->setVisible (false);

        auto& lane = *lanes[focusedTrackIndex];
        lane.setVisible (true);
        // Expands the lane without touching its header, whose own flag comes back with the next
        // pushHeaderPropertiesToLanes.
        lane.setExpanded (true);
        placeLaneVisibleArea (lane);
        // Half the viewport, but at least 220 pixels: a viewport 600 high gives 300, one 400 high
        // gives 220.
        const int height = juce::jmax (220, lanesViewport.getHeight() / 2);
        lane.setBounds (0, 0, canvasWidth, height);
        lanesCanvas.setSize (canvasWidth, height);
        trackList.setBottomPadding (0);
        lanesCanvas.repaint();
        repaintTimeline(); // the ruler and grid follow the zoom here too
        return;
    }

    // A lane whose track lost its row stays hidden until the list lists it again.
    for (auto* lane : lanes)
        lane->setVisible (false);

    // Headers and lanes take their y positions and heights from this one layout, which keeps each
    // lane level with its header.
    const auto layout = trackList.computeRowLayout();
    lanesCanvas.hasMidiSection = layout.midiSectionShown;
    lanesCanvas.midiSectionY = layout.midiSectionY;
    lanesCanvas.hasAudioSection = layout.audioSectionShown;
    lanesCanvas.audioSectionY = layout.audioSectionY;
    lanesCanvas.rows = layout.rows;
    lanesCanvas.sectionHeaderHeight = TrackListComponent::sectionHeaderHeight;

    for (const auto& row : layout.rows)
    {
        // OwnedArray returns null for an index out of range, so a row whose lane has not been made
        // yet is passed over.
        if (auto* lane = lanes[row.trackIndex])
        {
            // Placed while hidden: a showing component asks the display server whether its window
            // is minimised on every move, once per lane and again for its roll.
            placeLaneVisibleArea (*lane);
            lane->setBounds (0, row.y, canvasWidth, row.height);
            lane->setVisible (true);
        }
    }

    // The lanes lose height to their horizontal scroll bar; the two columns are evened out so they
    // scroll over the same range.
    int canvasHeight = layout.totalHeight;
    // A first size, so that the viewport has decided on its scroll bars before the loop reads the
    // visible heights.
    lanesCanvas.setSize (canvasWidth, juce::jmax (canvasHeight, lanesViewport.getMaximumVisibleHeight()));

    // Pads whichever column would scroll less far. With rows 1000 high, a list showing 500 and
    // lanes showing 482, the list gets 18 of padding, and both then scroll over 518 pixels.
    // Resizing the canvas can show or hide a scroll bar and change the visible height, hence a
    // second pass; the limit of two keeps a bar that flips each time from looping forever.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int listVisible = trackList.getViewport().getViewHeight();
        const int lanesVisible = lanesViewport.getViewHeight();
        int padding = 0;
        canvasHeight = layout.totalHeight;

        if (listVisible > lanesVisible)
            padding = listVisible - lanesVisible;
        else if (lanesVisible > listVisible)
            canvasHeight += lanesVisible - listVisible;

        trackList.setBottomPadding (padding);
        lanesCanvas.setSize (canvasWidth, juce::jmax (canvasHeight, lanesVisible));

        if (lanesViewport.getViewHeight() == lanesVisible)
            break;
    }

    auto& listViewport = trackList.getViewport();
    // How far the list can scroll: its content height less its visible height, and 0 when
    // everything fits or there is no content.
    const int listRange = juce::jmax (0, listViewport.getViewedComponent() != nullptr
                                             ? listViewport.getViewedComponent()->getHeight() - listViewport.getViewHeight()
                                             : 0);
    {
        // The lanes' position is the one that counts. The guard keeps this correction of the list
        // from being followed back.
        const juce::ScopedValueSetter<bool> guard (syncingScroll, true);
        listViewport.setViewPosition (0, juce::jlimit (0, listRange, lanesViewport.getViewPositionY()));
    }

    updateVisibleRange();
    lanesCanvas.repaint();
}

void ArrangementView::updateVisibleRange (bool repaintRuler)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Pixels back to seconds: a view position of 300 at zoom 1.5 is 300 / 150 = 2 seconds.
    scrollStartSeconds = lanesViewport.getViewPositionX() / (zoom * 100.0);

    for (auto* lane : lanes)
    {
        placeLaneVisibleArea (*lane);

        if (lane->getLaneKind() == TrackLaneContent::audioLane || lane->isExpanded())
            lane->repaint();
    }

    // Records what has now been followed. The viewport's callback compares against these to tell a
    // sideways move from a vertical one, and scrollBarMoved to skip a move already dealt with.
    syncedViewPosition = lanesViewport.getViewPosition();
    syncedViewWidth = lanesViewport.getViewWidth();

    if (repaintRuler)
        repaintTimeline();
}

void ArrangementView::repaintTimeline()
{
    // The toolbar and the track list neither scroll sideways nor zoom; grid lines just left of the
    // lanes reach the last pixels of the list's column, in the ruler's rows too.
    const auto list = trackList.getBounds();
    // With the list's right edge at 248 the repaint starts at 245. Before the first layout that
    // edge is 0, and the clamp keeps the start from going negative.
    const int left = juce::jmax (0, list.getRight() - 3);
    const int top = juce::jmin (toolbarHeight, getHeight());
    repaint (left, top, getWidth() - left, getHeight() - top);
}

void ArrangementView::scrollBarMoved (juce::ScrollBar* bar, double)
{
    // The bars tell of a move only after the viewport has, and that move was followed already.
    if (syncingScroll || lanesViewport.getViewPosition() == syncedViewPosition)
        return;

    {
        const juce::ScopedValueSetter<bool> guard (syncingScroll, true);

        // The view listens to just two bars, so any other bar here is the horizontal one, which
        // changes the visible time range and not the list.
        if (bar == &lanesViewport.getVerticalScrollBar())
            trackList.getViewport().setViewPosition (0, lanesViewport.getViewPositionY());
        else
            updateVisibleRange();
    }

    repaint();
}

//==============================================================================
void ArrangementView::wireLane (TrackLaneContent& lane)
{
    // Run once for each lane as it is created. The lane passes its own track index with a request,
    // which is why pushHeaderPropertiesToLanes has to keep those indices current.
    juce::Component::SafePointer<ArrangementView> safeThis (this);

    // The view owns its lanes, so it outlives every call.
    lane.gridLinesFrom = [this] { return getLaneGridLines(); };

    lane.onZoomChangeRequested = [safeThis] (float newZoom)
    {
        if (safeThis != nullptr)
            safeThis->stepZoom (newZoom);
    };
    lane.onLaneMenuRequested = [safeThis] (const juce::MouseEvent& e)
    {
        if (safeThis != nullptr)
            safeThis->showTrackContextMenu (e);
    };
    lane.onTrackSelected = [safeThis] (int index)
    {
        if (safeThis == nullptr)
            return;

        if (safeThis->overlays.repaired)
            safeThis->clearRepairedBars();

        safeThis->trackList.selectTrack (index);
    };
    lane.onExpandToggleRequested = [safeThis] (int index)
    {
        if (safeThis == nullptr)
            return;

        // The header holds the expanded state and the lane merely asks for a change. The flag is
        // flipped there first, then laneExpandToggled is called with the new value; an index
        // without a header does nothing.
        if (auto* header = safeThis->trackList.getTrackHeader (index))
        {
            const bool expanded = ! header->expanded;
            header->setExpanded (expanded);
            safeThis->laneExpandToggled (index, expanded);
        }
    };
    lane.onTrackOpenRequested = [safeThis] (int index)
    {
        if (safeThis != nullptr)
            safeThis->openInPianoRollRequested (index);
    };
    lane.onAudioClipSelected = [safeThis] (int index, const juce::String& clipId)
    {
        if (safeThis != nullptr)
            safeThis->laneAudioClipSelected (index, clipId);
    };
    lane.onMidiClipSelected = [safeThis] (int index, const juce::String& clipId)
    {
        if (safeThis != nullptr)
            safeThis->laneMidiClipSelected (index, clipId);
    };
    lane.onClipOpenRequested = [safeThis] (int index, double startBeat, double endBeat)
    {
        // A listener that does not override clipOpenRequested gets trackOpenRequested through the
        // base class, so opening a clip then opens its track.
        if (safeThis != nullptr)
            safeThis->listeners.call ([=] (Listener& l) { l.clipOpenRequested (index, startBeat, endBeat); });
    };
    lane.onImportAudioRequested = [safeThis] (int index, double beat)
    {
        if (safeThis != nullptr)
            safeThis->showImportAudioChooser (index, beat);
    };
    lane.onDeleteTrackRequested = [safeThis] (int index)
    {
        if (safeThis != nullptr)
            safeThis->deleteTrackFromLane (index);
    };
    lane.onInputMonitorModeChanged = [safeThis] (int index, int mode)
    {
        if (safeThis != nullptr)
            safeThis->inputMonitorModeChanged (index, mode);
    };
}

void ArrangementView::deleteTrackFromLane (int trackIndex)
{
    // The lane that asks is among the lanes the delete removes, so the delete runs once its
    // callback has returned.
    juce::Component::SafePointer<ArrangementView> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, trackIndex]
        {
            // Everything is tested when the message runs, not when it is posted, as the view or
            // the track may have gone in between. The last remaining track is not deleted.
            if (safeThis == nullptr || safeThis->trackList.getNumTracks() <= 1
                || ! juce::isPositiveAndBelow (trackIndex, safeThis->trackList.getNumTracks()))
                return;

            // The focus view follows the delete as the track menu's delete does.
            if (trackIndex == safeThis->focusedTrackIndex)
                safeThis->exitFocusView();
            else if (trackIndex < safeThis->focusedTrackIndex)
                --safeThis->focusedTrackIndex;

            // The focus index is corrected before this call because the removal lays the lanes out
            // again from it. With track 3 focused, deleting track 1 makes the focus 2; without a
            // focus, -1 stays as it is.
            safeThis->trackList.deleteTrack (trackIndex);
        });
}

// Matches lanes to tracks by number, not by identity: lanes come and go at the end of the array.
// Deleting the second of four tracks drops the fourth lane, and the remaining ones take on their
// new tracks through pushHeaderPropertiesToLanes.
void ArrangementView::syncLanesWithTracks()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int target = trackList.getNumTracks();

    while (lanes.size() > target)
    {
        if (lanes.size() == 1)
            lanes.clear();
        else
            lanes.removeLast();
    }

    while (lanes.size() < target)
    {
        // The size is read before the lane is added, so it equals the lane's index. The lane keeps
        // pointers to the waveform cache here and the note index below, both members declared
        // ahead of the lanes and so destroyed after them.
        auto* lane = lanes.add (std::make_unique<TrackLaneContent> (lanes.size(), engine, &waveformCache));
        lane->setNoteIndex (&noteIndex);
        // A lane made while a big song is arriving, or while its reload is pending, has to wait
        // like the others, or its first paint would build its lists in one go.
        lane->setMidiListsWaiting (arrival.ticket != 0 || songReload.isUpdatePending());
        wireLane (*lane);

        if (project != nullptr)
            lane->setProjectState (project);

        if (bpm > 0 && lane->getBpm() != bpm)
            lane->setBpm (bpm);

        // Catches the new lane up with view state that the existing lanes were told of when it
        // changed.
        lane->setSnapDivision (snapDivision);
        lane->setPlayheadSeconds (playheadSeconds);
        lane->setHorizontalZoom (zoom);
        lane->repaint();
        placeLaneVisibleArea (*lane);
        lanesCanvas.addAndMakeVisible (*lane);
    }

    // Header state goes first because the layout reads each lane's kind and expansion. Laying out
    // last also lets the focus view expand its lane again after the header's flag was copied over
    // it.
    pushHeaderPropertiesToLanes();
    layoutLanes();
}

// Copies index, kind, expansion, name, colour and selection from each header to the lane at the
// same index. It can run at any time, since the headers are the source and the lanes just repeat
// them.
void ArrangementView::pushHeaderPropertiesToLanes()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int selected = getSelectedTrack();

    for (int i = 0; i < lanes.size(); ++i)
    {
        auto* header = trackList.getTrackHeader (i);

        // The list may have no header for this index yet; the lane then keeps what it had.
        if (header == nullptr)
            continue;

        auto& lane = *lanes[i];
        lane.setTrackIndex (i);
        lane.refreshInputControls();
        lane.repaint();

        const int kind = header->isAudioTrack ? TrackLaneContent::audioLane : TrackLaneContent::midiLane;

        // A reused lane can change between audio and MIDI when tracks are removed or moved, and
        // its input controls then need placing again for the new kind.
        if (lane.getLaneKind() != kind)
        {
            lane.setLaneKind (kind);
            lane.refreshInputControls();
            lane.layoutInputControls();
            lane.repaint();
        }

        lane.setExpanded (header->expanded);
        lane.setTrackInfo (header->trackName, header->trackColour.getARGB(), i == selected);
        lane.repaint();
        lane.refreshInputControls();
    }
}

TrackLaneContent* ArrangementView::getLaneComponent (int trackIndex) const
{
    // The array checks the index itself, so -1 or one past the end gives null instead of reading
    // outside it.
    return lanes[trackIndex];
}

juce::StringArray ArrangementView::getTrackNames() const
{
    juce::StringArray names;

    for (int i = 0; i < trackList.getNumTracks(); ++i)
        if (auto* header = trackList.getTrackHeader (i))
            names.add (header->trackName);

    return names;
}

//==============================================================================
void ArrangementView::clearLaneClipSelections (bool audio, int exceptTrack)
{
    // Clears one kind of selection in all lanes but exceptTrack; -1 matches no lane and so clears
    // them all. Lanes with nothing selected are skipped, which saves their repaint.
    for (int i = 0; i < lanes.size(); ++i)
    {
        auto* lane = lanes[i];
        const bool selected = audio ? lane->getSelectedAudioClip().isNotEmpty()
                                    : lane->getSelectedMidiClip().isNotEmpty();

        if (i == exceptTrack || ! selected)
            continue;

        if (audio)
            lane->setSelectedAudioClip ({});
        else
            lane->setSelectedMidiClip ({});

        lane->repaint();
    }
}

// One clip is selected in the whole arrangement: choosing one kind drops every clip of the other.
void ArrangementView::laneAudioClipSelected (int trackIndex, const juce::String& clipId)
{
    selectedAudioClipId = clipId;

    // An empty id reports a deselection. It leaves a selected MIDI clip alone, while the other
    // lanes' audio selections are still cleared below.
    if (clipId.isNotEmpty())
    {
        selectedMidiClipId.clear();
        selectedMidiClipTrack = -1;
        clearLaneClipSelections (false, -1);
    }

    // The reporting lane is left out because it already shows its own choice.
    clearLaneClipSelections (true, trackIndex);
}

void ArrangementView::laneMidiClipSelected (int trackIndex, const juce::String& clipId)
{
    selectedMidiClipId = clipId;
    // The track is kept in step with the id: whenever no MIDI clip is selected it is -1.
    selectedMidiClipTrack = clipId.isNotEmpty() ? trackIndex : -1;

    if (clipId.isNotEmpty())
    {
        selectedAudioClipId.clear();
        clearLaneClipSelections (true, -1);
    }

    clearLaneClipSelections (false, trackIndex);
}

bool ArrangementView::deleteSelectedAudioClip()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr || selectedAudioClipId.isEmpty())
        return false;

    // When the project refuses, the method leaves before the selection is cleared, so the clip
    // stays selected.
    if (! project->getAudioClips().deleteAudioClip (selectedAudioClipId))
        return false;

    selectedAudioClipId.clear();

    for (auto* lane : lanes)
        lane->setSelectedAudioClip ({});

    repaint();
    return true;
}

//==============================================================================
void ArrangementView::selectTrack (int trackIndex) { trackList.selectTrack (trackIndex); }

// The track list holds the selection and the view keeps no copy that could fall out of step.
int ArrangementView::getSelectedTrack() const { return trackList.getSelectedIndex(); }

void ArrangementView::setRecordTargetTrack (int trackIndex, bool armed, bool overdub)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    recordTarget = trackIndex;
    // A negative track means no target, so both flags end up false whatever was passed: (-1, true,
    // true) stores false twice.
    recordTargetRecord = trackIndex >= 0 && armed;
    recordTargetOverdub = trackIndex >= 0 && overdub;
    trackList.setRecordTargetTrack (trackIndex, armed, overdub);
}

void ArrangementView::performHeaderMenuItem (int trackIndex, int item)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Each item calls the same handler the track list uses for that request. Other values do
    // nothing, including the 0 that a JUCE menu returns when it is dismissed.
    switch (item)
    {
        case openVocalFxChain: vocalFxChainRequested (trackIndex); break;
        case loadSoundFont: loadSoundFontRequested (trackIndex); break;
        case loadSfz: loadSfzRequested (trackIndex); break;
        case togglePluginEditor: pluginEditorToggled (trackIndex); break;
        case toggleSynthControls: synthControlsToggled (trackIndex); break;
        default: break;
    }
}

void ArrangementView::refreshTakeInfo() { trackList.refreshTakeInfo(); }

void ArrangementView::reportStatus (const juce::String& text, bool isError)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    listeners.call ([&] (Listener& l) { l.statusMessage (text, isError); });
}

//==============================================================================
void ArrangementView::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // A whole NOTES list means new song content and needs a full reload, whereas a single NOTE,
    // further down, goes through songNotesEdited and a repaint.
    if (child.hasType (IDs::NOTES))
    {
        // Each reload walks every note, so a big song's waits for the next message.
        if (child.getNumChildren() > notesReloadedAtOnce)
        {
            // A frame painted before the reload would build every lane's lists in one go.
            for (auto* lane : lanes)
                lane->setMidiListsWaiting (true);

            // However many lists arrive before the next message, this reload runs once, and a
            // direct reloadFromProject in the meantime cancels it.
            songReload.triggerAsyncUpdate();
        }
        else
            reloadFromProject();
    }
    else if (child.hasType (IDs::TRACK))
    {
        if (project != nullptr)
        {
            // The list rebuilds its rows from the project before the lanes are counted against it.
            trackList.setProjectState (project);
            syncLanesWithTracks();
        }
    }
    else if (child.hasType (IDs::AUDIO_CLIP))
    {
        repaintLanesAndView (true);
    }
    else if (child.hasType (IDs::MIDI_CLIP) || child.hasType (IDs::MIDI_CLIPS))
    {
        repaintLanesAndView (false);
    }
    else if (child.hasType (IDs::NOTE))
    {
        // Called before the repaints, so the song's counts are already marked as changed when the
        // lanes next paint.
        songNotesEdited();

        for (auto* lane : lanes)
            lane->repaint();
    }
}

void ArrangementView::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (IDs::TRACK))
    {
        if (project != nullptr)
        {
            trackList.tracksRemoved();
            syncLanesWithTracks();
        }
    }
    else if (child.hasType (IDs::AUDIO_CLIP))
    {
        // A removed child keeps its properties, so its id can still be read. Removing some other
        // clip leaves the selection as it is.
        if (child.getProperty (IDs::clipId).toString() == selectedAudioClipId)
            selectedAudioClipId.clear();

        repaintLanesAndView (true);
    }
    else if (child.hasType (IDs::MIDI_CLIPS)
             || (child.hasType (IDs::MIDI_CLIP) && child.getProperty (IDs::clipId).toString() == selectedMidiClipId))
    {
        // Reached when the selected MIDI clip goes or when the whole MIDI_CLIPS container does,
        // which takes any selected clip with it. This test has to stand before the plain MIDI_CLIP
        // one, which would otherwise catch the selected clip and keep its id.
        selectedMidiClipId.clear();
        selectedMidiClipTrack = -1;

        for (auto* lane : lanes)
            lane->setSelectedMidiClip ({});

        repaintLanesAndView (false);
    }
    else if (child.hasType (IDs::MIDI_CLIP))
    {
        repaintLanesAndView (false);
    }
    else if (child.hasType (IDs::NOTE))
    {
        songNotesEdited();

        for (auto* lane : lanes)
            lane->repaint();
    }
}

//==============================================================================
ArrangementGeometry ArrangementView::getGeometry() const
{
    // Collects sizes, tempo, zoom and scroll position in one value, so everything painted from it
    // uses the same time scale.
    ArrangementGeometry geometry;
    geometry.width = getWidth();
    geometry.height = getHeight();
    geometry.toolbarHeight = toolbarHeight;
    geometry.stripHeight = stripHeight;
    geometry.headerColumnWidth = headerColumnWidth;
    // Uses the visible height, which leaves out the horizontal scroll bar: lanes starting at 72
    // with 520 visible end at 592. It is 0 until the viewport has a height.
    geometry.viewportBottom = lanesViewport.getHeight() > 0 ? lanesViewport.getY() + lanesViewport.getViewHeight() : 0;
    geometry.bpm = bpm;
    geometry.zoom = zoom;
    geometry.scrollX = lanesViewport.getViewPositionX();
    geometry.scrollY = lanesViewport.getViewPositionY();
    return geometry;
}

juce::Rectangle<int> ArrangementView::getStripBounds() const
{
    // The toolbar takes its height first and the strip gets what is left: a view 50 high with the
    // default 36 and 36 leaves the strip 14. resized clamps the same way, so the two must be
    // changed together.
    const int t = juce::jmin (toolbarHeight, getHeight());
    const int r = juce::jmin (stripHeight, getHeight() - t);
    return { 0, t, getWidth(), r };
}

void ArrangementView::resized()
{
    const int w = getWidth(), h = getHeight();
    layoutToolbar (w, h);

    const int t = juce::jmin (toolbarHeight, h);
    const int r = juce::jmin (stripHeight, h - t);
    const int column = juce::jmin (headerColumnWidth, w);
    // With the default sizes, a view of 1000 x 600 puts the list at x 0, 248 wide, and the lanes
    // at x 248, 752 wide, both from y 72 and 528 high.
    trackList.setBounds (0, t + r, column, h - t - r);
    lanesViewport.setBounds (column, t + r, w - column, h - t - r);
    // Comes last because it reads the sizes just given to the list and the viewport.
    layoutLanes();
}

void ArrangementView::paint (juce::Graphics& g)
{
    const auto geometry = getGeometry();
    // The caption is empty outside the focus view, where focusedTrackIndex is -1.
    const auto caption = focusedTrackIndex >= 0 ? makeFocusCaption (focusedTrackIndex, getTrackNames()) : juce::String();
    paintArrangementFrame (g, geometry, caption,
                           [this] (juce::Graphics& rulerGraphics, juce::Rectangle<int> ruler)
                           { paintRuler (rulerGraphics, ruler); });
}

void ArrangementView::repaintLanesAndView (bool audioLanes)
{
    // Comparing the two truth values lets one loop serve both kinds: true picks the audio lanes,
    // false all the others.
    for (auto* lane : lanes)
        if ((lane->getLaneKind() == TrackLaneContent::audioLane) == audioLanes)
            lane->repaint();

    repaint();
}
} // namespace UI
