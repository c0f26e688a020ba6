/*
 * Turns track list events, context menu choices, key presses and project tree changes into changes
 * of the arrangement view. Events that alter lanes are handled on the spot, while many others are
 * passed on to the view's listeners. Lanes are found by track index, so lanes, headers and the
 * project's track order have to agree; moves renumber the lanes, and an order changed in the
 * project is picked up by a later rebuild. Menu and key commands end in the same methods the
 * events use. After a structural change the usual sequence is to push header properties to the
 * lanes, lay them out, then repaint.
 */
#include "ui/arrangement/ArrangementView.h"

#include "project/Identifiers.h"
#include "ui/arrangement/ArrangementTrackMenu.h"
#include "ui/arrangement/SongSections.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "util/ThreadChecks.h"

#include <algorithm>

namespace UI
{
// Track list events: the ones that change lanes act here, the rest go to the view's listeners.
void ArrangementView::trackSelected (int trackIndex)
{
    if (overlays.repaired)
        clearRepairedBars();

    // Listeners run before the push, so whatever they change in the headers reaches the lanes in
    // the same pass.
    listeners.call ([trackIndex] (Listener& l) { l.trackSelected (trackIndex); });
    pushHeaderPropertiesToLanes();
}

// The argument is ignored because the sync works on the whole list, not on one track.
void ArrangementView::trackListChanged (int) { syncLanesWithTracks(); }

void ArrangementView::laneExpandToggled (int trackIndex, bool expanded)
{
    // An index outside the array yields null here, so a header without a lane still gets the
    // layout below.
    if (auto* lane = lanes[trackIndex])
        lane->setExpanded (expanded);

    trackList.resized();
    layoutLanes();
    repaint();
}

void ArrangementView::instrumentSelected (int trackIndex, const juce::String& instrumentId)
{
    listeners.call ([&] (Listener& l) { l.instrumentSelected (trackIndex, instrumentId); });
}

void ArrangementView::loadSoundFontRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.loadSoundFontRequested (trackIndex); });
}

void ArrangementView::loadSfzRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.loadSfzRequested (trackIndex); });
}

void ArrangementView::openInPianoRollRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.trackOpenRequested (trackIndex); });
}

void ArrangementView::trackMoved (int fromIndex, int toIndex)
{
    const int count = lanes.size();

    // Both ends must name existing lanes: with four lanes, 0 to 3 pass and 4 is refused. JUCE's
    // move would otherwise take a bad target as the end of the array.
    if (! juce::isPositiveAndBelow (fromIndex, count) || ! juce::isPositiveAndBelow (toIndex, count))
        return;

    if (fromIndex != toIndex)
        lanes.move (fromIndex, toIndex);

    // One move shifts the lanes in between as well: taking A, B, C from 0 to 2 gives B, C, A, and
    // all three need a new index. The index is set first, so the input controls are refreshed for
    // the track the lane now stands for.
    for (int i = 0; i < lanes.size(); ++i)
    {
        auto* lane = lanes[i];
        lane->setTrackIndex (i);
        lane->refreshInputControls();
        lane->repaint();
    }

    pushHeaderPropertiesToLanes();
    layoutLanes();
    repaint();
}

void ArrangementView::trackColourChanged (int, juce::Colour) { pushHeaderPropertiesToLanes(); }

void ArrangementView::recordArmToggled (int trackIndex, bool armed)
{
    // The project decides whether the track is audio; without a project its header does, and a
    // missing header counts as not audio.
    const bool audio = project != nullptr ? project->getTracks().isAudioTrackIndex (trackIndex)
                                          : (trackList.getTrackHeader (trackIndex) != nullptr
                                             && trackList.getTrackHeader (trackIndex)->isAudioTrack);

    // Arming an audio track opens its input and ends here, and disarming one does nothing in this
    // method. The listeners hear of the other tracks' arming only.
    if (audio)
    {
        if (armed)
            openAudioInputForTrack (trackIndex, false);

        return;
    }

    listeners.call ([trackIndex, armed] (Listener& l) { l.recordArmToggled (trackIndex, armed); });
}

void ArrangementView::overdubToggled (int trackIndex, bool on)
{
    listeners.call ([trackIndex, on] (Listener& l) { l.overdubToggled (trackIndex, on); });
}

void ArrangementView::inputMonitorModeChanged (int trackIndex, int mode)
{
    if (auto* lane = lanes[trackIndex])
        lane->refreshInputControls();

    // Mode 0 opens no input; any other mode needs one to be heard.
    if (mode != 0)
        openAudioInputForTrack (trackIndex, false);
}

void ArrangementView::inputChannelChanged (int trackIndex, int, bool, bool retry)
{
    // Only this path can ask for a retry; arming and monitoring pass false.
    openAudioInputForTrack (trackIndex, retry);
}

// No beat is known from a header, so -1.0 goes where the context menu passes the beat under the
// mouse.
void ArrangementView::importAudioRequested (int trackIndex) { showImportAudioChooser (trackIndex, -1.0); }

void ArrangementView::vocalFxChainRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.vocalFxChainRequested (trackIndex); });
}

void ArrangementView::pluginEditorToggled (int trackIndex)
{
    if (onPluginEditorToggled != nullptr)
        onPluginEditorToggled (trackIndex);

    listeners.call ([trackIndex] (Listener& l) { l.pluginEditorToggled (trackIndex); });
}

void ArrangementView::synthControlsToggled (int trackIndex)
{
    trackList.selectTrack (trackIndex);

    if (onSynthControlsToggled != nullptr)
        onSynthControlsToggled (trackIndex);

    listeners.call ([trackIndex] (Listener& l) { l.synthControlsToggled (trackIndex); });
}

void ArrangementView::takeChipClicked (int trackIndex, int takeNumber)
{
    // The second callback is a fallback, called only when the first is not set. Listeners are told
    // in either case.
    if (onTakeChipClicked != nullptr)
        onTakeChipClicked (trackIndex, takeNumber);
    else if (onTakeSelected != nullptr)
        onTakeSelected (trackIndex, takeNumber);

    listeners.call ([trackIndex, takeNumber] (Listener& l) { l.takeChipClicked (trackIndex, takeNumber); });
}

//==============================================================================
void ArrangementView::setFocusedTrack (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex == focusedTrackIndex)
        return;

    // Stored before the selection, so code that runs because of selectTrack already sees the new
    // focus. A negative index clears the focus and leaves the selection alone.
    focusedTrackIndex = trackIndex;

    if (trackIndex >= 0)
        trackList.selectTrack (trackIndex);

    // The focus view expands its lane; the lane it leaves takes its header's state back.
    pushHeaderPropertiesToLanes();
    layoutLanes();
    repaint();
}

void ArrangementView::exitFocusView()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (focusedTrackIndex == -1)
        return;

    focusedTrackIndex = -1;
    pushHeaderPropertiesToLanes();
    layoutLanes();
    repaint();
}


//==============================================================================
int ArrangementView::trackIndexForMenuAt (juce::Point<int> position) const
{
    // Points over the header column or above the bottom of the strip belong to no lane, which -1
    // reports.
    if (position.x < headerColumnWidth || position.y < getStripBounds().getBottom())
        return -1;

    return trackIndexAtY (position.y);
}

juce::PopupMenu ArrangementView::buildTrackContextMenu (int trackIndex) const
{
    ArrangementTrackMenu::MenuContext context;
    context.trackIndex = trackIndex;
    context.focusedTrackIndex = focusedTrackIndex;
    context.headerCount = trackList.getNumTracks();
    context.barRangeLabel = barRangeLabel.getText();

    if (const auto* header = trackList.getTrackHeader (trackIndex))
    {
        context.hasHeader = true;
        context.headerName = header->trackName;
        context.audio = header->isAudioTrack;
        context.expanded = header->expanded;
    }

    return ArrangementTrackMenu::buildMenu (context);
}

void ArrangementView::showTrackContextMenu (const juce::MouseEvent& event)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The event may come from a child component, so its position is converted to this view's
    // coordinates before it is used.
    const auto position = event.getEventRelativeTo (this).getPosition();
    const int trackIndex = trackIndexForMenuAt (position);
    const double beat = xToSnappedBeat ((float) position.x);

    // The menu answers after this method has returned, and the view may be gone by then. Track and
    // beat are captured as they were at the click; a result of 0 means the menu was dismissed.
    juce::Component::SafePointer<ArrangementView> safeThis (this);
    buildTrackContextMenu (trackIndex)
        .showMenuAsync (juce::PopupMenu::Options(),
                        [safeThis, trackIndex, beat] (int result)
                        {
                            if (safeThis != nullptr && result != 0)
                                safeThis->performTrackMenuItem (result, trackIndex, beat);
                        });
}

void ArrangementView::performTrackMenuItem (int itemId, int trackIndex, double beat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    using namespace ArrangementTrackMenu;
    const int start = loopStartBar, end = loopEndBar;

    switch (itemId)
    {
        case exitFocusItem:
            exitFocusView();
            break;
        case focusItem:
            setFocusedTrack (trackIndex);
            break;
        case toggleExpandItem:
            if (auto* header = trackList.getTrackHeader (trackIndex))
            {
                // The header is flipped first, then its new state is read back for the lane, so
                // the two cannot end up opposite.
                header->setExpanded (! header->expanded);
                laneExpandToggled (trackIndex, header->expanded);
            }
            break;
        case deleteTrackItem:
            if (trackIndex >= 0)
            {
                // The focus index is put right before the track goes. With track 3 focused,
                // deleting 3 leaves the focus view, deleting 1 moves the focus to 2, and deleting
                // 4 changes nothing. An unfocused view holds -1, which matches neither branch.
                if (trackIndex == focusedTrackIndex)
                    exitFocusView();
                else if (trackIndex < focusedTrackIndex)
                    --focusedTrackIndex;

                trackList.deleteTrack (trackIndex);
            }
            break;
        case openPianoRollItem:
            if (trackIndex >= 0)
                openInPianoRollRequested (trackIndex);
            break;
        case duplicateTrackItem:
            if (trackIndex >= 0)
                trackList.duplicateTrack (trackIndex);
            break;
        case zoomToFitItem:
            zoomToFit();
            break;
        case resetZoomItem:
            setZoom (1.0f);
            break;
        case regenerateTrackItem:
            if (trackIndex >= 0)
            {
                // By index: two tracks may carry one name.
                const juce::Array<int> tracks { trackIndex };
                listeners.call ([&] (Listener& l) { l.regenerateRequested (start, end, tracks); });
            }
            break;
        case regenerateAllItem:
            // An empty track list stands for no particular track, unlike the single index sent
            // above.
            listeners.call ([&] (Listener& l) { l.regenerateRequested (start, end, {}); });
            break;
        case importAudioItem:
            if (trackIndex >= 0)
                showImportAudioChooser (trackIndex, beat);
            break;
        default:
            break;
    }
}

//==============================================================================
void ArrangementView::selectMidiClipInLanes (const juce::String& clipId)
{
    // A caller selecting a clip must have set selectedMidiClipTrack already, since the loop below
    // uses it to find the lane. An empty id resets that track to -1, so no lane matches and each
    // one is cleared.
    selectedMidiClipId = clipId;

    if (clipId.isEmpty())
        selectedMidiClipTrack = -1;

    for (int i = 0; i < lanes.size(); ++i)
        lanes[i]->setSelectedMidiClip (i == selectedMidiClipTrack ? clipId : juce::String());

    repaint();
}

bool ArrangementView::keyPressed (const juce::KeyPress& key)
{
    using ArrangementTrackMenu::KeyCommand;
    const auto command = ArrangementTrackMenu::classifyKey (key);

    // A selected audio clip takes the delete key ahead of any selected MIDI clip, and needs no
    // project check here.
    if (command == KeyCommand::deleteClip && selectedAudioClipId.isNotEmpty())
        return deleteSelectedAudioClip();

    // Returning false tells JUCE the key was not used, so it can travel on to other components.
    if (command == KeyCommand::none || project == nullptr || selectedMidiClipId.isEmpty() || selectedMidiClipTrack < 0)
        return false;

    if (command == KeyCommand::deleteClip)
    {
        if (! project->getNotes().deleteMidiClip (selectedMidiClipTrack, selectedMidiClipId))
            return false;

        selectMidiClipInLanes ({});
        return true;
    }

    juce::String newClip;

    if (command == KeyCommand::duplicateClip)
    {
        newClip = project->getNotes().duplicateMidiClip (selectedMidiClipTrack, selectedMidiClipId);
    }
    else
    {
        // The playhead is held in seconds, so a tempo is needed to find the beat to split at. The
        // view's own bpm serves when it is at least 1, otherwise the project is asked.
        const double tempo = bpm >= 1 ? (double) bpm : getProjectBpm (project->getTree(), 120.0);
        newClip = project->getNotes().splitMidiClip (selectedMidiClipTrack, selectedMidiClipId,
                                          ArrangementTrackMenu::splitBeatAt (playheadSeconds, tempo));
    }

    // An empty id means no clip was made, and the old selection stays.
    if (newClip.isEmpty())
        return false;

    // The new clip lies on the same track, so only the id changes. Duplicating again therefore
    // copies the latest copy.
    selectMidiClipInLanes (newClip);
    return true;
}

void ArrangementView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    namespace IDs = Project::IDs;

    if (tree.hasType (IDs::TRACK))
    {
        // A track without an index gives -1, for which no lane is found below.
        const int index = tree.getProperty (IDs::index, -1);

        if (property == IDs::name || property == IDs::trackType)
        {
            pushHeaderPropertiesToLanes();
        }
        else if (property == IDs::index)
        {
            // A reorder writes several indices one after another, and halfway through two tracks
            // may share one. The async update folds these writes into one later call.
            trackOrderRefresh.triggerAsyncUpdate();
        }
        else if (property == IDs::inputTrimDb || property == IDs::hpfMode || property == IDs::phaseInvert
                 || property == IDs::monitorMode)
        {
            if (auto* lane = lanes[index])
                lane->refreshInputControls();
        }
        else if (property == IDs::activeTakeNumber || property == IDs::takeRatingsRevision)
        {
            trackList.refreshTakeInfo();

            if (auto* lane = lanes[index])
                lane->repaint();
        }

        return;
    }

    if (tree.hasType (IDs::AUDIO_CLIP))
    {
        repaintLanesAndView (true);
    }
    else if (tree.hasType (IDs::MIDI_CLIP) || tree.hasType (IDs::MIDI_CLIPS))
    {
        repaintLanesAndView (false);
    }
    else if (tree.hasType (IDs::NOTE))
    {
        // For a song small enough this returns without doing anything, so the repaint below is
        // what shows the edit.
        songNotesEdited();
        repaint();
    }
}

void ArrangementView::followProjectTrackOrder()
{
    namespace IDs = Project::IDs;

    if (project == nullptr)
        return;

    std::vector<juce::ValueTree> trees;
    for (const auto& child : project->getMixerNode())
        if (child.hasType (IDs::TRACK))
            trees.push_back (child);
    // Tracks with equal indices keep their order in the mixer node. The sort moves handles in this
    // vector and leaves the project's tree as it is.
    std::stable_sort (trees.begin(), trees.end(), TrackListComponent::trackIndexLess);

    // The counts are compared first, so the loop asks only for headers that exist. Trees are equal
    // when they refer to the same node, not when their contents match, so a replaced track counts
    // as a change.
    bool inOrder = (int) trees.size() == trackList.getNumTracks();
    for (int i = 0; inOrder && i < (int) trees.size(); ++i)
        inOrder = trackList.getTrackHeader (i)->trackTree == trees[(size_t) i];

    // The list's own moves bind the headers in the new order already.
    if (inOrder)
        return;

    // The headers are rebound first because the lanes are then synced with them and take their
    // properties from them.
    trackList.setProjectState (project);
    syncLanesWithTracks();
    pushHeaderPropertiesToLanes();
    layoutLanes();
    repaint();
}
} // namespace UI
