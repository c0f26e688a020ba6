// The MIDI side of a track lane: clip blocks with their note miniature, and their editing.

#include "ui/arrangement/TrackLaneContent.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "ui/arrangement/TrackNoteIndex.h"
#include "ui/window/BoxShowing.h"
#include "util/ThreadChecks.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace UI
{
namespace
{
namespace IDs = Project::IDs;

// Travel below this counts as a click, so selecting a clip does not nudge it.
constexpr int dragThresholdPixels = 3;
// Distance in beats that the playhead must keep from either end of a clip for the menu to offer a
// split.
constexpr double splitMarginBeats = 0.0625;

enum MidiClipMenuItem
{
    duplicateItem = 1,
    splitItem,
    muteItem,
    renameItem,
    openItem,
    deleteItem
};
} // namespace

// Moves the listener to the given nodes and marks the cache as changed if either is a different
// node from before. The listener comes off before the assignment, because assigning to a ValueTree
// that still has listeners makes JUCE send them a redirect callback.
void TrackLaneContent::NoteWatcher::watch (const juce::ValueTree& notesNode, const juce::ValueTree& track)
{
    if (notesNode != watched)
    {
        watched.removeListener (this);
        watched = notesNode;
        watched.addListener (this);
        changed();
        built = false;
    }

    if (track != watchedTrack)
    {
        watchedTrack.removeListener (this);
        watchedTrack = track;
        watchedTrack.addListener (this);
        changed();
        built = false;
    }
}

// Returns the cached notes of this lane's track, refreshed first if something changed. The
// reference is to the cache itself, so a later call may alter what it refers to.
const std::vector<juce::ValueTree>& TrackLaneContent::getTrackNotes()
{
    // A project load swaps in other nodes without telling their listeners, so the nodes themselves
    // are compared as well.
    noteWatcher.watch (
        projectState != nullptr ? projectState->getTree().getChildWithName (IDs::NOTES) : juce::ValueTree(),
        projectState != nullptr ? projectState->getTracks().getTrack (trackIndex) : juce::ValueTree());

    // The same nodes can be watched while the lane has been given another index, in which case the
    // cached notes belong to the wrong track.
    if (noteWatcher.trackIndex != trackIndex)
    {
        noteWatcher.trackIndex = trackIndex;
        noteWatcher.changed();
        noteWatcher.built = false;
    }

    if (noteWatcher.stale)
    {
        // An index, where one is set, supplies the track's notes. Without it every note of the
        // project is walked; a note lacking the property counts for track 0.
        if (noteIndex != nullptr)
        {
            noteWatcher.notes = noteIndex->getNotes (noteWatcher.watched, trackIndex);
        }
        else
        {
            noteWatcher.notes.clear();

            for (const auto& note : noteWatcher.watched)
                if (note.hasType (IDs::NOTE) && (int) note.getProperty (IDs::c, 0) == trackIndex)
                    noteWatcher.notes.push_back (note);
        }

        noteWatcher.stale = false;
    }

    return noteWatcher.notes;
}

// The clips must be current before notes are sorted into them, as the assertion in
// refreshNoteMiniatureSome demands. The huge limit makes it finish in a single call.
void TrackLaneContent::refreshNoteMiniature()
{
    getTrackClips();
    refreshNoteMiniatureSome (std::numeric_limits<int>::max());
}

// Sorts at most maxNotes further notes into their clips and returns true once the miniature is
// complete. Progress is kept in slices: 2500 notes at 1000 per call stand at 1000, 2000 and 2500,
// and the third call publishes.
bool TrackLaneContent::refreshNoteMiniatureSome (int maxNotes)
{
    jassert (! noteWatcher.clipsStale);

    if (! noteWatcher.miniatureStale)
        return true;

    const auto& clips = noteWatcher.clips;
    auto& slices = noteWatcher.slices;

    if (slices == nullptr)
        slices = std::make_unique<NoteWatcher::Slices>();

    if (slices->clipOfNote == nullptr)
    {
        // Walking every clip for each note is most of a big song's first frame.
        slices->clipOfNote = std::make_unique<Project::NoteClipIndex> (clips);
        slices->notesByIndex.assign (clips.size(), {});
        slices->sorted = 0;
    }

    const auto& notes = noteWatcher.notes;
    const auto end = juce::jmin (notes.size(), slices->sorted + (size_t) juce::jmax (maxNotes, 0));

    for (; slices->sorted < end; ++slices->sorted)
    {
        const auto& note = notes[slices->sorted];
        NoteWatcher::MiniNote mini;
        mini.start = note.getProperty (IDs::s, 0.0);
        // Very short notes are widened to an eighth of a beat for the miniature; the note itself
        // is not changed.
        mini.length = juce::jmax ((double) note.getProperty (IDs::l, 0.25), 0.125);
        mini.pitch = note.getProperty (IDs::n, 60);
        slices->lowest = juce::jmin (slices->lowest, mini.pitch);
        slices->highest = juce::jmax (slices->highest, mini.pitch);

        // A note in no clip gives a negative index and is left out, though its pitch has already
        // counted towards the range.
        if (const auto clip = slices->clipOfNote->find (note); clip >= 0)
            slices->notesByIndex[(size_t) clip].push_back (mini);
    }

    // Until the last note is sorted, notesByClip keeps its previous content, so nobody sees a
    // half-filled miniature.
    if (slices->sorted < notes.size())
        return false;

    auto& notesByClip = noteWatcher.notesByClip;
    notesByClip.clear();

    for (size_t i = 0; i < clips.size(); ++i)
    {
        // Clips without notes get no entry in the map.
        if (slices->notesByIndex[i].empty())
            continue;

        auto& clipNotes = notesByClip[clips[i].clipId];
        clipNotes.notes = std::move (slices->notesByIndex[i]);

        for (size_t n = 0; n < clipNotes.notes.size(); ++n)
        {
            clipNotes.longest = juce::jmax (clipNotes.longest, clipNotes.notes[n].length);
            // Stays true only while each note starts no earlier than the one before it, so it
            // tells whether the list is in order of start.
            clipNotes.startsRise = clipNotes.startsRise && (n == 0 || clipNotes.notes[n - 1].start <= clipNotes.notes[n].start);
        }
    }

    // A track without notes has no lowest or highest pitch, so a fixed range of 48 to 72 stands
    // in.
    const bool anyNote = ! notes.empty();
    noteWatcher.lowest = anyNote ? slices->lowest : 48;
    noteWatcher.highest = anyNote ? slices->highest : 72;
    noteWatcher.miniatureStale = false;
    noteWatcher.built = true;
    slices.reset();
    // Raised only after the new data is complete, so a changed number means a finished miniature.
    ++noteWatcher.miniatureVersion;
    return true;
}

// While a refresh in steps is under way, the last finished list is returned as it is. Otherwise
// the list is brought up to date in one go.
const Project::MidiClipList& TrackLaneContent::getShownClips()
{
    return midiListsRefreshing ? noteWatcher.clips : getTrackClips();
}

// Leaves the work to prepareMidiListsSome while that is refreshing in steps.
void TrackLaneContent::refreshShownMiniature()
{
    if (! midiListsRefreshing)
        refreshNoteMiniature();
}

// Does one portion of the work and returns true when nothing is left, so it has to be called until
// then. A lane that is expanded, is not a MIDI lane or has no project is finished at once.
bool TrackLaneContent::prepareMidiListsSome (int maxNotes)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The clips on calls of their own, then the notes they draw.
    if (projectState != nullptr && laneKind == midiLane && ! expanded)
    {
        getTrackNotes(); // finds a swapped notes node or track

        if (noteWatcher.clipsStale)
        {
            readTrackClipsSome (maxNotes);
            // Also returned when the clips were just completed; the notes begin on the next call,
            // which keeps each call small.
            return false;
        }

        if (! refreshNoteMiniatureSome (maxNotes))
            return false;
    }

    // Read into a variable first so that both flags are cleared; inside the condition below,
    // short-circuiting could skip the second one. The repaint happens only if someone was waiting
    // or a refresh was running.
    const bool wasWaiting = std::exchange (midiListsWaiting, false);

    if (std::exchange (midiListsRefreshing, false) || wasWaiting)
        repaint();

    return true;
}

// Reads the clips in portions and returns true when the list is current. Notes are fetched first
// because that call also notices replaced nodes, which can make the clips stale.
bool TrackLaneContent::readTrackClipsSome (int maxNotes)
{
    getTrackNotes();

    if (! noteWatcher.clipsStale)
        return true;

    auto& slices = noteWatcher.slices;

    if (slices == nullptr)
        slices = std::make_unique<NoteWatcher::Slices>();

    // The first call begins the read and sets the flag; later calls carry on with the same one.
    if (! std::exchange (slices->readingClips, true))
        slices->clipRead = projectState != nullptr ? projectState->getNotes().beginMidiClipRead (trackIndex)
                                                   : Project::MidiClipRead();

    // The track's notes are at hand, so the clips need not walk every note of the project.
    if (! slices->clipRead.readSome (noteWatcher.notes, maxNotes))
        return false;

    noteWatcher.clips = slices->clipRead.finish();
    noteWatcher.clipsStale = false;
    // Discards the reading state, so the miniature starts afresh with an index built from the new
    // clips.
    slices.reset();
    // Drops the pictures of clips that are no longer in the list.
    clipPictures.keepOnly ([this] (const juce::String& clipId)
                           {
                               return std::any_of (noteWatcher.clips.begin(), noteWatcher.clips.end(),
                                                   [&clipId] (const auto& clip) { return clip.clipId == clipId; });
                           });
    return true;
}

const Project::MidiClipList& TrackLaneContent::getTrackClips()
{
    readTrackClipsSome (std::numeric_limits<int>::max());
    return noteWatcher.clips;
}

// The offset is in beats and serves as the drag preview. A clip from x 100 to 200 is drawn from
// 101 with width 98, which leaves a gap between neighbours. At least a quarter beat and 18 px
// remain, so that a tiny clip can still be grabbed.
juce::Rectangle<float> TrackLaneContent::getMidiClipBounds (const Project::MidiClipInfo& clip, double offset) const
{
    const double start = juce::jmax (clip.startBeats + offset, 0.0);
    const double x = beatToX (start) + 1.0;
    const double end = juce::jmax (clip.endBeats + offset, start + 0.25);
    const double width = juce::jmax (beatToX (end) - 1.0 - x, 18.0);
    return { (float) x, 5.0f, (float) width, (float) juce::jmax (getHeight() - 11, 20) };
}

// Finds the clip under a point, preferring the later one in the list where clips overlap. It
// reports no hit while the lists are pending, so a press then acts on no clip.
TrackLaneContent::MidiHit TrackLaneContent::hitTestMidiClip (juce::Point<float> point)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    MidiHit result;

    if (projectState == nullptr || laneKind != midiLane || expanded || midiListsPending())
        return result;

    // The cached list: every mouse move over the lane hit-tests, and reading the clips afresh
    // walks every note of the project.
    const auto& clips = getShownClips();

    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
    {
        // A dragged clip is hit where it is shown, and only after the drag has passed its
        // threshold.
        const double offset = midiDragMoved && it->clipId == draggedMidiClipId ? midiDragOffset : 0.0;
        const auto bounds = getMidiClipBounds (*it, offset);

        if (bounds.contains (point))
        {
            result.hit = true;
            result.clip = *it;
            // The header is the top 20 px of the block; midiMouseDown starts a drag only from
            // there.
            result.inHeader = point.y <= bounds.getY() + 20.0f;
            return result;
        }
    }

    return result;
}

//==============================================================================
void TrackLaneContent::selectMidiClipAndNotify (const juce::String& clipId)
{
    setSelectedMidiClip (clipId);

    if (onMidiClipSelected != nullptr)
        onMidiClipSelected (trackIndex, clipId);
}

// Returns the lane to the state without a drag. Clearing the offset and the id matters for
// hitTestMidiClip, which would otherwise keep shifting the clip.
void TrackLaneContent::resetMidiDrag() noexcept
{
    midiDragging = false;
    midiDragMoved = false;
    draggedMidiClipId.clear();
    midiDragOffset = 0.0;
}

void TrackLaneContent::midiMouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto hit = hitTestMidiClip (e.position);

    // Returns before any drag state is set. On an empty spot the menu is left to the owner of the
    // lane.
    if (e.mods.isPopupMenu())
    {
        if (hit.hit)
        {
            selectMidiClipAndNotify (hit.clip.clipId);
            showMidiClipMenu (hit.clip);
        }
        else if (onLaneMenuRequested != nullptr)
        {
            onLaneMenuRequested (e);
        }
        return;
    }

    if (!hit.hit)
    {
        selectMidiClipAndNotify ({});
        return;
    }

    selectMidiClipAndNotify (hit.clip.clipId);

    // A press below the header selects the clip but does not move it.
    if (hit.inHeader)
    {
        midiDragging = true;
        midiDragMoved = false;
        draggedMidiClipId = hit.clip.clipId;
        midiDragStart = hit.clip;
        midiDragMouseDownX = e.position.x;
        midiDragOffset = 0.0;
    }
}

void TrackLaneContent::midiMouseDrag (const juce::MouseEvent& e)
{
    if (!midiDragging)
        return;

    const double dx = e.position.x - midiDragMouseDownX;

    // Once the threshold has been passed the test no longer applies, so the clip can be brought
    // back to its exact start.
    if (!midiDragMoved && std::abs (dx) < dragThresholdPixels)
        return;

    midiDragMoved = true;

    if (pixelsPerSecond() <= 0.0)
        return;

    // Limited to beat 0 before snapping; Alt switches snapping off.
    auto newStart = juce::jmax (xToBeats (dx) + midiDragStart.startBeats, 0.0);

    if (!e.mods.isAltDown())
        newStart = snapBeat (newStart);

    // Kept as a distance, since start and end shift together. A clip from beat 4 that is snapped
    // to 6 has offset 2.
    midiDragOffset = newStart - midiDragStart.startBeats;
    repaint();
}

void TrackLaneContent::midiMouseUp()
{
    // Copied first because resetMidiDrag clears all three. Resetting before the edit keeps the
    // preview offset from being added to a clip that has already moved.
    const bool moved = midiDragMoved;
    const auto offset = midiDragOffset;
    const auto clipId = draggedMidiClipId;
    resetMidiDrag();

    // A drag that ends at its starting point makes no project edit.
    if (moved && std::abs (offset) > 1.0e-6 && projectState != nullptr && clipId.isNotEmpty())
        projectState->getNotes().moveMidiClip (trackIndex, clipId, offset);

    repaint();
}

void TrackLaneContent::midiDoubleClick (const juce::MouseEvent& e)
{
    // With the drag cleared, the hit test below uses the clip's stored position.
    resetMidiDrag();
    const auto hit = hitTestMidiClip (e.position);

    if (hit.hit && onClipOpenRequested != nullptr)
    {
        onClipOpenRequested (trackIndex, hit.clip.startBeats, hit.clip.endBeats);
        return;
    }

    // A double click beside the clips, or one with no open callback set, expands or collapses the
    // lane.
    if (onExpandToggleRequested != nullptr)
        onExpandToggleRequested (trackIndex);
}

bool TrackLaneContent::midiKeyPressed (const juce::KeyPress& key)
{
    if (projectState == nullptr || selectedMidiClipId.isEmpty())
        return false;

    const auto mods = key.getModifiers();
    // Under X11 a letter arrives as its lower-case key code, and Ctrl turns its text into a control code.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    // Shift and Alt are excluded, so other combinations with D pass on to the parent components.
    if (letter == 'D' && mods.isCtrlDown() && !mods.isShiftDown() && !mods.isAltDown())
        return duplicateSelectedMidiClip();

    // Only the key code is compared here, so the delete keys work with any modifiers held.
    if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        return deleteSelectedMidiClip();

    if (letter == 'S' && !mods.isAnyModifierKeyDown())
        return splitSelectedMidiClipAtPlayhead();

    return false;
}

bool TrackLaneContent::duplicateSelectedMidiClip()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (laneKind != midiLane || selectedMidiClipId.isEmpty() || projectState == nullptr)
        return false;

    // An empty id means that no copy was made. The method then returns false and the selection
    // stays on the original; otherwise it moves to the copy.
    const auto newId = projectState->getNotes().duplicateMidiClip (trackIndex, selectedMidiClipId);

    if (newId.isEmpty())
        return false;

    selectMidiClipAndNotify (newId);
    repaint();
    return true;
}

bool TrackLaneContent::splitSelectedMidiClipAtPlayhead()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (laneKind != midiLane || selectedMidiClipId.isEmpty() || projectState == nullptr)
        return false;

    // The playhead is passed without checking the menu's margin; whether a split took place is
    // judged by the id returned.
    const auto newId =
        projectState->getNotes().splitMidiClip (trackIndex, selectedMidiClipId, playheadBeat());

    if (newId.isEmpty())
        return false;

    selectMidiClipAndNotify (newId);
    repaint();
    return true;
}

bool TrackLaneContent::deleteSelectedMidiClip()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (laneKind != midiLane || selectedMidiClipId.isEmpty() || projectState == nullptr)
        return false;

    // Copied because the selection is cleared before the delete, so listeners are told to let go
    // of the clip while it still exists.
    const auto clipId = selectedMidiClipId;
    selectMidiClipAndNotify ({});
    const bool deleted = projectState->getNotes().deleteMidiClip (trackIndex, clipId);
    repaint();
    return deleted;
}

//==============================================================================
juce::PopupMenu TrackLaneContent::buildMidiClipMenu (const Project::MidiClipInfo& clip) const
{
    const double beat = playheadBeat();
    // Both margins are strict. A clip from beat 4 to 8 can be split with the playhead between
    // 4.0625 and 7.9375, but not at those beats.
    const bool canSplit = clip.startBeats + splitMarginBeats < beat && beat < clip.endBeats - splitMarginBeats;

    juce::PopupMenu menu;
    menu.addItem (duplicateItem, "Duplicate (Ctrl+D)");
    menu.addItem (splitItem, "Split at Playhead", canSplit);
    menu.addItem (muteItem, clip.muted ? "Unmute Clip" : "Mute Clip");
    menu.addItem (renameItem, "Rename Clip...");
    menu.addItem (openItem, "Open in Piano Roll");
    menu.addSeparator();
    menu.addItem (deleteItem, "Delete Clip");
    return menu;
}

void TrackLaneContent::showMidiClipMenu (const Project::MidiClipInfo& clip)
{
    if (projectState == nullptr)
        return;

    // The playhead is read when the menu opens, the same moment at which the split item was
    // enabled or greyed out.
    const double beat = playheadBeat();
    juce::Component::SafePointer<TrackLaneContent> safeThis (this);
    const auto at = juce::Desktop::getMousePosition();
    buildMidiClipMenu (clip).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                            [safeThis, clip, beat] (int item)
                                            {
                                                if (safeThis != nullptr)
                                                    safeThis->performMidiClipMenuItem (clip, item, beat);
                                            });
}

void TrackLaneContent::performMidiClipMenuItem (const Project::MidiClipInfo& clip, int item, double beat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (item <= 0 || projectState == nullptr)
        return;

    switch (item)
    {
        case duplicateItem:
        case splitItem:
        {
            const auto newId = item == duplicateItem
                                   ? projectState->getNotes().duplicateMidiClip (trackIndex, clip.clipId)
                                   : projectState->getNotes().splitMidiClip (trackIndex, clip.clipId, beat);
            // An empty id means that nothing was created, so the selection stays where it is.
            if (newId.isNotEmpty())
                selectMidiClipAndNotify (newId);
            break;
        }
        case muteItem:
            projectState->getNotes().setMidiClipMuted (trackIndex, clip.clipId, !clip.muted);
            break;
        case renameItem: showRenameMidiClipDialog (clip); break;
        case openItem:
            if (onClipOpenRequested != nullptr)
                onClipOpenRequested (trackIndex, clip.startBeats, clip.endBeats);
            break;
        case deleteItem:
            // The selection is dropped only if it is still this clip; another may have been
            // selected while the menu was open.
            if (clip.clipId == selectedMidiClipId)
                selectMidiClipAndNotify ({});
            projectState->getNotes().deleteMidiClip (trackIndex, clip.clipId);
            break;
        default: break;
    }

    repaint();
}

void TrackLaneContent::showRenameMidiClipDialog (const Project::MidiClipInfo& clip)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* window =
        UI::makeBox ("Rename MIDI Clip", "Enter new clip name:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", clip.name, "Name:");
    window->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<TrackLaneContent> safeThis (this);
    // Id and SafePointer are copied into the callback, which runs after this method has returned.
    const auto clipId = clip.clipId;
    UI::showBox (*window,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, window, clipId] (int result)
                                 {
                                     if (result == 1 && safeThis != nullptr && safeThis->projectState != nullptr)
                                     {
                                         const auto name = window->getTextEditorContents ("name").trim();

                                         // A name that is empty after trimming is ignored, so the
                                         // clip keeps its old one.
                                         if (name.isNotEmpty())
                                         {
                                             safeThis->projectState->getNotes().renameMidiClip (
                                                 safeThis->trackIndex,
                                                 clipId,
                                                 name);
                                             safeThis->repaint();
                                         }
                                     }
                                 }),
                             true);
}
} // namespace UI
