/*
 * Turns mouse and keyboard input on the piano roll into note edits, selection, seeking and key
 * auditions. A press sets one mode (key preview, playhead drag, pan, move, resize or lasso);
 * mouseDrag acts on that mode, and mouseUp ends it. Edits go to nodes of the project tree, while
 * the notes cache holds the same notes in seconds and is patched during a drag. The selection is
 * held twice, as nodes in selection and as selectedFlags indexed like notes, so both must change
 * together. Methods that turn seconds into beats need bpm of at least 1, which their callers or
 * they themselves check.
 */
#include "ui/pianoroll/PianoRollComponent.h"

#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
constexpr int headerHeight = 30, rulerBottom = 54;
constexpr float auditionSeconds = 0.2f, keyVelocity = 0.85f;
constexpr int addedVelocity = 100;

// Width in pixels of the grab area at a note's right end: a quarter of the note, held between 6
// and 14. A 40 px note gets 10, a 10 px note 6 and a 100 px note 14.
float resizeZone (float left, float right) { return juce::jlimit (6.0f, 14.0f, (right - left) * 0.25f); }
} // namespace

//==============================================================================
int PianoRollComponent::noteAt (juce::Point<float> p) const
{
    // Returns an index into notes, or -1 when the point is outside the note area or on no note.
    // Where hit boxes overlap, the lowest index wins, and both searches below must keep to that.
    const auto area = getNoteArea().toFloat();

    if (!(p.x >= area.getX() && p.x < area.getRight() && p.y >= area.getY() && p.y < area.getBottom()))
        return -1;

    const float row = getRowHeight();
    const auto hits = [&] (const auto& n)
    {
        if ((activeTrack >= 0 && n.track != activeTrack) || !isTrackVisible (n.track))
            return false;

        const float l = timeToX (n.startSeconds), r = timeToX (n.endSeconds);
        const float top = keyToY (n.note) - 2.0f;

        // The box reaches 6 px past each side and 2 px above and below the note, so short notes
        // can still be caught. A note drawn from 100 to 140 is hit from 94 up to, but not
        // including, 146.
        return p.x >= l - 6.0f && p.x < l - 6.0f + juce::jmax (r - l + 12.0f, 0.0f) && p.y >= top
               && p.y < top + juce::jmax (row + 4.0f, 0.0f);
    };

    // Among many notes only the keys whose rows reach the point are searched, each in cache order;
    // the first note of them all is the one hit.
    if (notes.size() >= 2048 && makeKeyNotes())
    {
        int first = -1;

        for (int key = 0; key < keyCount; ++key)
        {
            const float top = keyToY (key) - 2.0f;

            if (!(p.y >= top && p.y < top + juce::jmax (row + 4.0f, 0.0f)))
                continue;

            const auto& k = keyRanges[(size_t) key];

            for (int j = k.begin; j < k.end; ++j)
            {
                if (hits (keyNotes[(size_t) j]))
                {
                    const int index = keyNotes[(size_t) j].index;
                    // The first hit within a key ends that key's search, but rows overlap by their
                    // margins, so two keys can both hit. Taking the smaller index gives the same
                    // answer as the plain scan below.
                    first = first < 0 ? index : juce::jmin (first, index);
                    break;
                }
            }
        }

        return first;
    }

    for (size_t i = 0; i < notes.size(); ++i)
        if (hits (notes[i]))
            return (int) i;

    return -1;
}

// Gives null when nothing is hovered or the index no longer fits the cache. The pointer leads into
// notes, so it must not be kept across a change to that vector.
const PianoRollComponent::NoteEntry* PianoRollComponent::getHoveredNote() const noexcept
{
    return hoveredNote >= 0 && hoveredNote < (int) notes.size() ? &notes[(size_t) hoveredNote] : nullptr;
}

// Queues both notes for restyling but does not repaint. Callers follow it with repaintHoverChange,
// passing the index and box they read beforehand.
void PianoRollComponent::setHoveredNote (int index)
{
    if (index == hoveredNote)
        return;

    // Only the two notes look different: the note layer draws just their pixels again.
    for (const int i : { hoveredNote, index })
        if (i >= 0)
            restyledNotes.push_back (i);

    if (restyledNotes.size() > 32) // long unpainted, as when hidden: all of it is drawn again
        layerChanged();

    hoveredNote = index;
}

// Call this after setHoveredNote, since it reads the new note from hoveredNote. The old index is
// checked against the cache size because it may come from before the cache shrank.
void PianoRollComponent::repaintHoverChange (int noteBefore, juce::Rectangle<int> boxBefore)
{
    for (const int i : { noteBefore, hoveredNote })
        if (i >= 0 && i < (int) notes.size())
            repaint (getNoteFootprint (i));

    repaint (boxBefore.getUnion (getHoverBoxBounds()).expanded (2));
}

// Finds the tree node for a cache entry that has none, by key, track, start and length. Times are
// compared in beats: at 120 bpm an entry from 1.0 to 1.5 s is sought at beat 2 with length 1. An
// invalid tree means that no note was close enough.
juce::ValueTree PianoRollComponent::findNodeForEntry (const NoteEntry& e) const
{
    if (project == nullptr || bpm < 1)
        return {};

    const auto notesNode = project->getTree().getChildWithName (IDs::NOTES);

    if (!notesNode.isValid())
        return {};

    const double spb = 60.0 / bpm;
    const double start = e.startSeconds / spb, length = (e.endSeconds - e.startSeconds) / spb;
    const auto sameNote = [&e] (const juce::ValueTree& node)
    {
        return node.hasType (IDs::NOTE) && (int) node.getProperty (IDs::n, 0) == e.note
               && (int) node.getProperty (IDs::c, 0) == e.track;
    };

    // The first pass takes a node at once if start and length each lie within 0.001 beats, which
    // absorbs rounding from the conversion.
    for (const auto& node : notesNode)
        if (sameNote (node) && std::abs ((double) node.getProperty (IDs::s, 0.0) - start) <= 0.001
            && std::abs ((double) node.getProperty (IDs::l, 0.0) - length) <= 0.001)
            return node;

    juce::ValueTree best;
    double bestDistance = 0.0;

    for (const auto& node : notesNode)
    {
        if (!sameNote (node))
            continue;

        // The second pass ranks the rest by start error plus length error. With errors of 0.02 and
        // 0.01 the distance is 0.03 and the node is accepted; above 0.05 in total even the nearest
        // one is refused. On a tie the earlier node stays.
        const double distance = std::abs ((double) node.getProperty (IDs::l, 0.0) - length)
                                + std::abs ((double) node.getProperty (IDs::s, 0.0) - start);

        if (!best.isValid() || distance < bestDistance)
        {
            best = node;
            bestDistance = distance;
        }
    }

    return best.isValid() && bestDistance <= 0.05 ? best : juce::ValueTree();
}

// Copies a node's values into the cache entries that hold it, converting beats to seconds. The
// tree itself is not touched.
void PianoRollComponent::refreshEntryFromNode (const juce::ValueTree& node)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!node.isValid() || bpm < 1)
        return;

    for (auto& e : notes)
    {
        if (e.node != node)
            continue;

        const double spb = 60.0 / bpm;
        const double s = node.getProperty (IDs::s, 0.0), l = node.getProperty (IDs::l, 0.0);
        e.note = node.getProperty (IDs::n, 0);
        e.channel = e.track = node.getProperty (IDs::c, 0);
        e.startSeconds = s * spb;
        e.endSeconds = (s + l) * spb;
        notesChanged();
    }
}

//==============================================================================
bool PianoRollComponent::isEntrySelected (int index) const
{
    // An index outside the flags counts as not selected, so -1 from noteAt may be passed in.
    return index >= 0 && index < (int) selectedFlags.size() && selectedFlags[(size_t) index] != 0;
}

// Changes the flag only; the caller adds the node to selection or removes it.
void PianoRollComponent::markSelected (int index, bool isSelected)
{
    if (index >= 0 && index < (int) selectedFlags.size())
        selectedFlags[(size_t) index] = isSelected ? 1 : 0;

    layerChanged();
}

void PianoRollComponent::resetSelectionFlags()
{
    std::fill (selectedFlags.begin(), selectedFlags.end(), 0);
    layerChanged();
}

void PianoRollComponent::clearSelection()
{
    selection.clearQuick();
    resetSelectionFlags();
}

// The index must be valid, as it is used on notes unchecked.
void PianoRollComponent::selectOnly (int index)
{
    clearSelection();
    selection.add (notes[(size_t) index].node);
    markSelected (index, true);
}

void PianoRollComponent::beginDragFromSelection (bool resize)
{
    // Old origins go first, so that an early return leaves nothing for dragSelection to move.
    dragOrigins.clear();

    if (project == nullptr || selection.isEmpty())
        return;

    // The transaction is opened once per press and not per drag step, so the steps are not split
    // into separate undo entries.
    project->getUndoManager().beginNewTransaction (resize ? "Resize Note" : "Move Note");

    // The cache index of each node is found once here, so a drag step never searches the cache.
    std::vector<int> cached;

    for (size_t i = 0; i < selectedFlags.size(); ++i)
        if (selectedFlags[i] != 0)
            cached.push_back ((int) i);

    // A lasso builds the selection in cache order, so the next candidate is nearly always the one.
    size_t cursor = 0;

    for (const auto& node : selection)
    {
        if (!node.isValid())
            continue;

        int index = -1;

        // If cached is 3, 7 but the selection was clicked as 7, 3, the first node misses at the
        // cursor and is found by the search below; the second then matches at the cursor.
        if (cursor < cached.size() && notes[(size_t) cached[cursor]].node == node)
        {
            index = cached[cursor++];
        }
        else
        {
            for (auto& candidate : cached)
            {
                if (candidate >= 0 && notes[(size_t) candidate].node == node)
                {
                    index = candidate;
                    break;
                }
            }
        }

        // An index of -1 is kept for a node not found in the cache; dragSelection then falls back
        // to refreshEntryFromNode.
        dragOrigins.push_back ({ node, (double) node.getProperty (IDs::s, 0.0), (double) node.getProperty (IDs::l, 0.0),
                                 (int) node.getProperty (IDs::n, 0), index });
    }
}

// Each step is worked out from the origins and the press position, not from the previous step, so
// rounding does not build up and dragging back restores the original spacing. The caller must have
// checked project and bpm.
void PianoRollComponent::dragSelection (float x, float y, bool alt)
{
    const double spb = 60.0 / bpm;
    // The view shows zoom * 100 pixels per second. At zoom 1 and 120 bpm, a pull of 50 px is 0.5
    // s, or 1 beat.
    const double deltaBeats = (x - pressPosition.x) / (zoom * 100.0) / spb;
    const int division = getGridDivision();
    const int keyDelta = yToKey (y) - yToKey (pressPosition.y);
    // The flag stays set while the edits below run and gets its former value back on leaving the
    // method.
    const juce::ScopedValueSetter<bool> echo (applyingDragEcho, true);

    for (const auto& origin : dragOrigins)
    {
        if (!origin.node.isValid())
            continue;

        if (moving)
        {
            // The resulting start is snapped, not the distance moved, and it cannot fall below
            // beat 0. Alt skips the snapping.
            double start = juce::jmax (origin.startBeats + deltaBeats, 0.0);

            if (!alt)
                start = snapToDivision (start, division);

            // Keys are limited note by note: 125 and 127 moved up by 3 both land on 127, and part
            // again when the pointer returns.
            project->getNotes().moveNote (origin.node, start, juce::jlimit (0, 127, origin.note + keyDelta));
        }
        else
        {
            double length = origin.lengthBeats + deltaBeats;
            // A note never shrinks to nothing: the floor is 0.1 beat with Alt, otherwise one grid
            // step, such as 0.25 for a division of 4. The inner jmax keeps a division of 0 from
            // dividing by zero.
            length = alt ? juce::jmax (length, 0.1)
                         : juce::jmax (snapToDivision (length, division), 1.0 / juce::jmax (division, 1));
            project->getNotes().resizeNote (origin.node, length);
        }

        // The echo of the drag: the tree's own rebuild follows on the next message.
        if (origin.entryIndex >= 0 && origin.entryIndex < (int) notes.size()
            && notes[(size_t) origin.entryIndex].node == origin.node)
        {
            // The stored index is used only while it still leads to the same node, as the cache
            // may have been rebuilt since the press. Values are read back from the node, so the
            // entry shows what the tree holds after snapping and limiting.
            auto& e = notes[(size_t) origin.entryIndex];
            const double s = origin.node.getProperty (IDs::s, 0.0), l = origin.node.getProperty (IDs::l, 0.0);
            e.note = origin.node.getProperty (IDs::n, 0);
            e.channel = e.track = origin.node.getProperty (IDs::c, 0);
            e.startSeconds = s * spb;
            e.endSeconds = (s + l) * spb;
            notesChanged();
        }
        else
        {
            refreshEntryFromNode (origin.node);
        }
    }
}

void PianoRollComponent::updateLasso (juce::Point<float> position)
{
    const auto a = pressPosition.toInt(), b = position.toInt();
    // Taking minimum and absolute difference lets the box be pulled in any direction: from (200,
    // 150) to (120, 90) gives x 120, y 90, width 80, height 60.
    lasso = { juce::jmin (a.x, b.x), juce::jmin (a.y, b.y), std::abs (a.x - b.x), std::abs (a.y - b.y) };

    // The selection is rebuilt on each step, so notes that the box has left drop out again.
    clearSelection();

    if (lasso.getWidth() <= 0 || lasso.getHeight() <= 0)
        return;

    const float row = getRowHeight();
    const auto box = lasso.toFloat();

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];

        // The same filter as in noteAt, plus a valid node, since the selection stores nodes.
        if ((activeTrack >= 0 && n.track != activeTrack) || !isTrackVisible (n.track) || !n.node.isValid())
            continue;

        const float noteX = timeToX (n.startSeconds), noteRight = timeToX (n.endSeconds);
        const float noteY = keyToY (n.note);

        // The drawn note counts here, without the margins of noteAt. The comparisons are strict,
        // so a note that merely touches the box edge stays out.
        if (noteRight - noteX > 0.0f && row > 0.0f && noteX < box.getRight() && noteY < box.getBottom()
            && box.getX() < noteRight && box.getY() < noteY + row)
        {
            selection.add (n.node);
            markSelected ((int) i, true);
        }
    }
}

void PianoRollComponent::deleteSelection()
{
    // The nodes are copied because clearSelection empties the list before the deletion uses it.
    // The caller must make sure that project is not null.
    juce::Array<juce::ValueTree> doomed;

    for (const auto& node : selection)
        if (node.isValid())
            doomed.add (node);

    clearSelection();
    project->getUndoManager().beginNewTransaction ("Delete Notes");
    project->getNotes().deleteNotes (doomed);
}

// The time is taken as given; callers in this file limit it to 0 or more.
void PianoRollComponent::seekTo (double seconds)
{
    playheadSeconds = seconds;
    engine.getPlayback().setPosition (seconds, true);
    listeners.call ([seconds] (Listener& l) { l.playheadClicked (seconds); });
    repaint();
}

void PianoRollComponent::pianoKeyPressed (int key, float velocity)
{
    // Must come first: it releases the previous key and writes its pending recording, and it
    // resets previewKey and previewSlot, which are set anew below.
    endKeyPreview();
    int low = 21, high = 108;
    if (embedded)
        low = fittedKeyLow, high = fittedKeyHigh;
    key = juce::jlimit (low, high, key);
    velocity = juce::jlimit (0.05f, 1.0f, velocity);

    // The active track wins, then the last one edited; a negative result becomes track 0.
    const int track = juce::jmax (activeTrack >= 0 ? activeTrack : lastEditTrack, 0);
    const int slot = slotForTrack (track);
    previewSlot = slot;
    lastEditTrack = track;
    previewKey = key;

    // A key that maps to a loaded pad plays the pad; anything else is auditioned on the instrument.
    if (juce::isPositiveAndBelow (slot, 16))
    {
        const bool padMode = engine.getSlots().isTrackPadMode (slot);
        auto& sampler = engine.getPads().getPadSampler (slot);
        const int pad = sampler.findPadByNote (key);
        const bool mapped = pad >= 0 && sampler.padHasSample (pad);

        // Goes straight to the instrument only when the slot is not in pad mode, the key has no
        // loaded pad, and the slot is not the active pad track with samples.
        if (! padMode && ! mapped && ! (slot == engine.getPads().getActivePadTrack() && sampler.hasAnySample()))
        {
            engine.getAudition().previewNote (slot, key, velocity, false);
        }
        else if (! engine.getPads().isPadNoteMuted (slot, key))
        {
            // A failed trigger falls back to the instrument unless the slot is in pad mode, where
            // the key then stays silent.
            if (sampler.triggerNote (key, velocity, 0.0f, -1.0f, -1.0f))
            {
                if (pad >= 0)
                    engine.getNoteRouting().setControllerPadLit (pad, velocity, true);
            }
            else if (! padMode)
            {
                engine.getAudition().previewNote (slot, key, velocity, false);
            }
        }
    }

    if (project != nullptr && engine.getPlayback().isRecordingAudio())
        beginKeyRecording (key, velocity, slot);

    repaint();
}

void PianoRollComponent::endKeyPreview() { releaseKeyPreview (true); }

//==============================================================================
void PianoRollComponent::mouseMove (const juce::MouseEvent& e)
{
    // The old box must be read before lastPosition and the hovered note change, or its pixels
    // would not be repainted.
    const auto boxBefore = getHoverBoxBounds();
    lastPosition = e.position;
    const int hit = noteAt (e.position);

    if (hit != hoveredNote)
    {
        const int before = hoveredNote;
        setHoveredNote (hit);
        const auto* entry = getHoveredNote();
        listeners.call ([entry] (Listener& l) { l.noteHovered (entry); });
        repaintHoverChange (before, boxBefore);
    }
    else if (hit >= 0)
    {
        // The hover box follows the pointer over the same note.
        repaint (boxBefore.getUnion (getHoverBoxBounds()).expanded (2));
    }

    bool inZone = false;

    // Uses the same zone as mouseDown, so the cursor tells what a press will do. For a note from
    // 100 to 140 the zone is 10 px, so resizing starts at 130 and includes the hit margin right of
    // the note.
    if (const auto* n = getHoveredNote())
        inZone = e.position.x >= timeToX (n->endSeconds) - resizeZone (timeToX (n->startSeconds), timeToX (n->endSeconds));

    setMouseCursor (inZone ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void PianoRollComponent::mouseExit (const juce::MouseEvent&)
{
    if (hoveredNote < 0)
        return;

    const auto boxBefore = getHoverBoxBounds();
    const int before = hoveredNote;
    setHoveredNote (-1);
    listeners.call ([] (Listener& l) { l.noteHovered ((const NoteEntry*) nullptr); });
    repaintHoverChange (before, boxBefore);
}

void PianoRollComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();

    pressPosition = lastPosition = e.position;
    const float x = e.position.x, y = e.position.y;

    if (!embedded && (y < headerHeight || stemInspectorDocked))
        return;

    // Checked before the left button and the areas below, so a pan can start over the ruler, the
    // keys or the notes.
    if (e.mods.isMiddleButtonDown())
    {
        middlePan = true;
        return;
    }

    if (!e.mods.isLeftButtonDown())
        return;

    if (!embedded && y >= headerHeight && y < rulerBottom)
    {
        // A press grabs the playhead only within 12 px of it; elsewhere in the ruler a single
        // press does nothing.
        if (x > getKeyboardWidth() && std::abs (x - timeToX (playheadSeconds)) <= 12.0f)
        {
            draggingPlayhead = true;
            seekTo (juce::jmax (xToTime (x), 0.0));
        }

        return;
    }

    if (!embedded && x <= getKeyboardWidth())
    {
        if (y >= rulerBottom && y < (float) getNoteArea().getBottom())
            pianoKeyPressed (yToKey (y), keyVelocity);

        return;
    }

    const int hit = noteAt (e.position);

    if (hit >= 0)
    {
        auto& n = notes[(size_t) hit];

        // An entry without a node is linked on demand. If no node is found, the note still sounds
        // but cannot be selected.
        if (project != nullptr && !n.node.isValid())
            if (auto found = findNodeForEntry (n); found.isValid())
                n.node = found;

        engine.getNoteRouting().playNoteForDuration (slotForTrack (n.track), n.note, (float) n.velocity / 127.0f, auditionSeconds);
        lastEditTrack = n.track;

        if (n.node.isValid())
        {
            if (e.mods.isShiftDown())
            {
                const bool wasSelected = selection.contains (n.node);

                if (wasSelected)
                    selection.removeAllInstancesOf (n.node);
                else
                    selection.add (n.node);

                // Shift toggles this one note and leaves the others as they were.
                markSelected (hit, !wasSelected);
            }
            else if (!isEntrySelected (hit) && !selection.contains (n.node))
            {
                selectOnly (hit);
            }
        }

        const float l = timeToX (n.startSeconds), r = timeToX (n.endSeconds);
        resizing = x >= r - resizeZone (l, r);
        moving = !resizing;
        beginDragFromSelection (resizing);
    }
    else
    {
        if (!e.mods.isShiftDown())
            clearSelection();

        lassoActive = true;
        lasso = { (int) x, (int) y, 0, 0 };
    }

    repaint();
}

void PianoRollComponent::mouseDrag (const juce::MouseEvent& e)
{
    const float x = e.position.x, y = e.position.y;

    // The modes are tested in a fixed order, and the first that applies takes the whole event.
    if (previewKey >= 0)
    {
        if (const int key = yToKey (y); key != previewKey)
            pianoKeyPressed (key, keyVelocity); // glissando: the sounding key is released first

        return;
    }

    if (draggingPlayhead)
    {
        seekTo (juce::jmax (xToTime (x), 0.0));
        return;
    }

    if (middlePan)
    {
        // Panning is measured from the last position, unlike dragSelection, so lastPosition has to
        // be updated below. Moving the pointer right scrolls towards earlier time.
        const double s = juce::jlimit (0.0, getMaxScrollSeconds(), scrollSeconds - (x - lastPosition.x) / (zoom * 100.0));

        if (std::abs (s - scrollSeconds) > 1e-5)
        {
            scrollSeconds = s;

            if (hxv::isRunning (engine.getTransport().getState()) && follow)
                setFollowPlayhead (false);
        }

        centreKey = clampCentreKey (centreKey + (int) ((y - lastPosition.y) / juce::jmax (getRowHeight(), 1.0f)));
        lastPosition = e.position;
        updateScrollBars();
        repaint();
        return;
    }

    // Protects the division by bpm in dragSelection.
    if (project == nullptr || bpm < 1)
        return;

    if (moving || resizing)
        dragSelection (x, y, e.mods.isAltDown());
    else if (lassoActive)
        updateLasso (e.position);
    else
        return;

    repaint();
}

void PianoRollComponent::mouseUp (const juce::MouseEvent&)
{
    if (previewKey >= 0)
    {
        // Ending the preview also stores the note if the key was being recorded.
        endKeyPreview();
        return;
    }

    if (draggingPlayhead)
    {
        draggingPlayhead = false;
        return;
    }

    if (lassoActive)
    {
        lassoActive = false;
        repaint();
    }

    moving = resizing = middlePan = false;
}

// In the ruler it seeks; over the notes it adds a note one beat long. The key column is ignored.
void PianoRollComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    const float x = e.position.x, y = e.position.y;

    if (x <= (float) getKeyboardWidth())
        return;

    if (!embedded)
    {
        if (y < headerHeight || stemInspectorDocked)
            return;

        if (y < rulerBottom)
        {
            seekTo (juce::jmax (xToTime (x), 0.0));
            return;
        }
    }

    if (project == nullptr || bpm < 1)
        return;

    const int track = activeTrack >= 0 ? activeTrack : lastEditTrack;
    // Seconds become beats before snapping: at 120 bpm, 3.0 s is beat 6.
    const double beat = snapBeatToGrid (xToTime (x) / (60.0 / bpm));
    const int key = yToKey (y);

    // No hit test: the first click of the pair already selected the note under the pointer.
    project->getUndoManager().beginNewTransaction ("Add Note");
    project->getNotes().addNote (key, beat, 1.0, addedVelocity, track);
    engine.getNoteRouting().playNoteForDuration (slotForTrack (track), key, addedVelocity / 127.0f, auditionSeconds);
}

// Returns true only when notes were deleted, so other keys pass on to the next handler.
bool PianoRollComponent::keyPressed (const juce::KeyPress& key)
{
    const bool deleting = key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);

    if (!deleting || selection.isEmpty() || project == nullptr)
        return false;

    deleteSelection();
    return true;
}
