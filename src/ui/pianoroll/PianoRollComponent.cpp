/*
 * Keeps the roll's cache of notes in seconds, filled either from the project tree, which stores
 * beats, or straight from a MIDI file. Tree callbacks only set flags and post one async update;
 * handleAsyncUpdate() then restarts the read through reloadFromProject() or takes the next slice
 * with readNotes(). The notes gathered so far wait in noteRead, and the last slice moves them into
 * the cache and refreshes palette, selector and view. The note and selection flag vectors share
 * their indices, so they are cleared and filled together. Changes of project, tempo or an embedded
 * roll's track go through the same reload.
 */
#include "ui/pianoroll/PianoRollComponent.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/MidiFileReader.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <tuple>

namespace IDs = Project::IDs;

namespace
{
// resetTrackPalette() picks from this with i % 8, so track 8 gets track 0's colour again; the
// table must keep at least eight entries.
constexpr juce::uint32 trackPalette[] = { 0xffe91e63, 0xff2196f3, 0xff4caf50, 0xffff9800,
                                          0xff9c27b0, 0xff00bcd4, 0xffffeb3b, 0xfff44336 };
constexpr juce::uint32 outsidePaletteColour = 0xff007acc;

// Track numbers from a file are outside input: a huge "c" or "index" must not size the tables.
constexpr int maxTrackTables = 1024;

// Tracks 0..1023 count. A note on track 5000 is still cached and drawn, but does not enlarge the
// tables; getTrackColour() gives it the outside colour.
bool countsAsTrack (int track) noexcept { return track >= 0 && track < maxTrackTables; }

// One NaN or infinite start or length would otherwise spread into the cached times and everything
// computed from them.
double finiteOrZero (double value) noexcept { return std::isfinite (value) ? value : 0.0; }

/** The key a selected node is found by again after a rebuild; nodes sharing one are told apart
    by identity. */
using NoteKey = std::tuple<int, int, double>;

NoteKey keyOf (const juce::ValueTree& node)
{
    // The start is taken as stored, without finiteOrZero, and the defaults are 0; readNotes()
    // builds its lookup key the same way, and the two must stay alike or selected notes are lost
    // on a rebuild.
    return { (int) node.getProperty (IDs::n, 0), (int) node.getProperty (IDs::c, 0),
             (double) node.getProperty (IDs::s, 0.0) };
}
} // namespace

PianoRollComponent::PianoRollComponent (hxv::AudioEngine& audioEngine)
    : engine (audioEngine)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);

    buildToolbar();

    for (auto* bar : { &horizontalBar, &verticalBar })
    {
        bar->addListener (this);
        // The bars stay on show even when everything fits, so the layout does not shift as notes
        // come and go.
        bar->setAutoHide (false);
        addAndMakeVisible (*bar);
    }

    engine.getNotices().addListener (this);
    // A tick every 33 ms, about 30 a second.
    startTimer (33);
}

PianoRollComponent::~PianoRollComponent()
{
    keyRecordPending = false; // nothing is written into the project while the roll goes away
    endKeyPreview();
    horizontalBar.removeListener (this);
    verticalBar.removeListener (this);
    setProjectState (nullptr);
    engine.getNotices().removeListener (this);
    stopTimer();
    // Comes after the listeners are gone, so no tree change can post another update to a roll
    // being destroyed.
    cancelPendingUpdate();
}

void PianoRollComponent::addListener (Listener* listener)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (listener != nullptr)
        listeners.add (listener); // the framework's list ignores a second add
}

void PianoRollComponent::removeListener (Listener* listener) { listeners.remove (listener); }

//==============================================================================
void PianoRollComponent::setProjectState (Project::ProjectState* state)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project != nullptr)
    {
        project->removeListener (this);
        // JUCE keeps tree listeners per ValueTree object, not per shared node, so this must reach
        // the same object that addListener was called on.
        project->getTree().removeListener (this);
    }

    project = state;

    if (project == nullptr)
    {
        // Only a read under way is dropped here; notes already cached stay.
        noteRead.reset();
        return;
    }

    // Set before the reload, because a small song is read to its end inside it and readNotes()
    // uses the flag there.
    pendingCentreOnTrack = true;
    project->addListener (this);
    project->getTree().addListener (this);
    reloadFromProject();
}

/** A read of the project's notes under way, taken a slice per message so the window answers
    while a big song is read. */
struct PianoRollComponent::NoteRead
{
    // Holding the node keeps it alive between messages; next is the index of the first child not
    // yet visited.
    juce::ValueTree notesNode;
    int next = 0;
    int maxTrack = 0;
    bool filter = false;
    // Fixed for the whole read, so all slices agree on the tempo; setBpm() starts a new read.
    double secondsPerBeat = 0.5;
    std::vector<NoteEntry> notes;
    std::vector<char> selectedFlags;
    // A multimap, because stacked notes can share key, track and start.
    std::multimap<NoteKey, juce::ValueTree> selected;
};

// Empties the cache first and fills it only when the read is complete, so callers see either no
// notes or all of them, never a part.
void PianoRollComponent::reloadFromProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    noteRead.reset();

    if (project == nullptr)
        return;

    rebuildPending = false;
    // The hovered note is an index into the old cache, so it is let go before that is cleared.
    setHoveredNote (-1);
    notes.clear();
    notesChanged();
    selectedFlags.clear();

    // The old notes go now, so a hidden roll holds no song that left.
    notesStale = readsOnlyWhileVisible && ! isVisible();

    // isVisible() is the component's own flag: a visible roll inside a hidden parent still reads.
    if (notesStale)
        return;

    auto& tree = project->getTree();
    const auto notesNode = tree.getChildWithName (IDs::NOTES);

    if (!notesNode.isValid())
        return;

    auto read = std::make_unique<NoteRead>();
    read->notesNode = notesNode;
    // At 120 bpm a beat is 0.5 s, so a note at beat 4 with length 1 runs from 2.0 to 2.5 s.
    // setBpm() keeps bpm at 30 or more, so this never divides by zero.
    read->secondsPerBeat = 60.0 / bpm;

    // Tracks without notes count too, so that they get a colour and a visibility flag.
    for (const auto& track : tree.getChildWithName (IDs::MIXER))
        if (track.hasType (IDs::TRACK))
            if (const int index = track.getProperty (IDs::index, 0); countsAsTrack (index))
                read->maxTrack = juce::jmax (read->maxTrack, index);

    // Survivors of the selection are found again by value, then by identity.
    for (int i = selection.size(); --i >= 0;)
        if (!selection.getReference (i).isValid() || selection.getReference (i).getParent() != notesNode)
            selection.remove (i);

    // Looking each note up by key saves a scan of the whole selection for every note read.
    for (const auto& node : selection)
        read->selected.emplace (keyOf (node), node);

    // A lane caches its own track only; the full editor caches every track.
    read->filter = embedded && activeTrack >= 0;

    if (!read->filter)
    {
        read->notes.reserve ((size_t) notesNode.getNumChildren());
        read->selectedFlags.reserve ((size_t) notesNode.getNumChildren());
    }

    // Must be in place before readNotes(), which dereferences it without a check. Exactly 40000
    // children are still read at once; 40001 take two messages.
    noteRead = std::move (read);

    // A big song is read over several messages; every tree change in between starts it over.
    if (notesNode.getNumChildren() > notesReadPerMessage)
        triggerAsyncUpdate();
    else
        readNotes (std::numeric_limits<int>::max());
}

// Call only with a read under way. With 100000 children the slices end at 40000, 80000 and 100000.
void PianoRollComponent::readNotes (int count)
{
    auto& read = *noteRead;
    // Added in 64 bits: after one slice, 40000 plus the largest int, as flushPendingRebuild()
    // passes, would overflow an int.
    const int end = (int) juce::jmin ((juce::int64) read.notesNode.getNumChildren(), (juce::int64) read.next + count);

    for (; read.next < end; ++read.next)
    {
        const auto node = read.notesNode.getChild (read.next);

        if (!node.hasType (IDs::NOTE))
            continue;

        const int c = node.getProperty (IDs::c, 0);
        const double s = finiteOrZero (node.getProperty (IDs::s, 0.0));
        const double l = finiteOrZero (node.getProperty (IDs::l, 0.0));

        // Done before the filter, so a lane's palette covers the tracks whose notes it leaves out.
        if (countsAsTrack (c))
            read.maxTrack = juce::jmax (read.maxTrack, c);

        if (read.filter && c != activeTrack)
            continue;

        NoteEntry entry;
        entry.note = node.getProperty (IDs::n, 0);
        entry.velocity = node.getProperty (IDs::v, 0);
        entry.startSeconds = s * read.secondsPerBeat;
        entry.endSeconds = (s + l) * read.secondsPerBeat;
        entry.channel = c;
        entry.track = c;
        entry.node = node;
        read.notes.push_back (std::move (entry));

        bool isSelected = false;

        if (!read.selected.empty())
        {
            const auto range = read.selected.equal_range ({ read.notes.back().note, c, (double) node.getProperty (IDs::s, 0.0) });

            // Of two notes at the same key, track and start, only the very node that was selected
            // is flagged, since ValueTree's == compares identity, not content.
            for (auto it = range.first; it != range.second && !isSelected; ++it)
                isSelected = it->second == node;
        }

        // One flag for each note kept, whether selected or not, to hold the indices in step.
        read.selectedFlags.push_back (isSelected ? 1 : 0);
    }

    if (read.next < read.notesNode.getNumChildren())
        return;

    // Moving it out leaves noteRead null, so isReadingNotes() is already false for the calls
    // below.
    const auto finished = std::move (noteRead);
    notes = std::move (finished->notes);
    selectedFlags = std::move (finished->selectedFlags);
    notesChanged();

    // Tracks count from 0: a highest track of 7 needs 8 entries.
    resetTrackPalette (finished->maxTrack + 1);
    rebuildTrackSelector();

    if (embedded)
    {
        // Only the first read fits the view; later rebuilds leave the user's zoom and scroll alone
        // until loadMidiFile() clears the flag.
        if (!initialFitDone)
        {
            initialFitDone = true;
            fitToContent();
        }
    }
    else if (pendingCentreOnTrack && activeTrack >= 0 && !notes.empty())
    {
        centreOnTrack (activeTrack);
        // Cleared only once notes were there to centre on, so a read of an empty project leaves
        // the request waiting.
        pendingCentreOnTrack = false;
    }

    updateScrollBars();
    repaint();
}

void PianoRollComponent::flushPendingRebuild()
{
    // This may only start a big song's read, so the rest is read below. A message still posted
    // then finds no read to continue.
    handleUpdateNowIfNeeded();

    if (noteRead != nullptr)
        readNotes (std::numeric_limits<int>::max());
}

void PianoRollComponent::setReadsNotesOnlyWhileVisible (bool onlyWhileVisible)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    readsOnlyWhileVisible = onlyWhileVisible;

    if (notesStale && ! onlyWhileVisible)
        reloadFromProject();
}

void PianoRollComponent::setBpm (int newBpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    newBpm = juce::jlimit (30, 300, newBpm);

    // With an empty cache the same tempo still reloads.
    if (newBpm == bpm && !notes.empty())
        return;

    bpm = newBpm;
    // The cache is in seconds, so beat 4 moves from 2.0 s at 120 bpm to 4.0 s at 60. Without a
    // project this returns early and notes from a MIDI file keep their times.
    reloadFromProject();
    updateScrollBars();
    repaint();
}

bool PianoRollComponent::loadMidiFile (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    initialFitDone = false;
    pendingCentreOnTrack = true;

    if (project != nullptr)
    {
        // The main window imports a generation's file itself before it shows it here; importing
        // it again would drop the track settings it restored meanwhile.
        if (project->getNotes().holdsUneditedMidiImport (file))
        {
            loadedFile = file;
            reloadFromProject();
            return true;
        }

        project->importMidiFile (file);

        // Failure is known only by this prefix of the status text; loadedFile then keeps its
        // earlier value.
        if (project->statusText.startsWith ("FAILED"))
            return false;

        loadedFile = file;
        return true;
    }

    juce::MidiFile midi;

    if (util::readMidiFile (file, midi).isNotEmpty())
        return false;

    loadedFile = file;
    loadNotesFromMidiFile (midi);
    return true;
}

void PianoRollComponent::loadNotesFromMidiFile (const juce::MidiFile& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setHoveredNote (-1);
    // Swapping frees the old storage, which clear() would keep.
    std::vector<NoteEntry>().swap (notes);
    notesChanged();
    selectedFlags.clear();

    // The conversion changes the file in place, and the caller's is const.
    juce::MidiFile copy (file);
    copy.convertTimestampTicksToSeconds();

    struct OpenNote
    {
        double time;
        int velocity;
    };

    for (int j = 0; j < copy.getNumTracks(); ++j)
    {
        // Started anew for each track, so a note left open at a track's end is dropped and cannot
        // pair with the next track's note-offs.
        std::map<int, std::deque<OpenNote>> open;

        for (const auto* event : *copy.getTrack (j))
        {
            const auto& m = event->message;

            if (m.isNoteOn())
            {
                open[m.getNoteNumber()].push_back ({ m.getTimeStamp(), m.getVelocity() });
            }
            else if (m.isNoteOff (true))
            {
                auto found = open.find (m.getNoteNumber());

                if (found == open.end() || found->second.empty())
                    continue;

                // The oldest open note of the key ends first: starts at 1.0 and 1.5 s with ends at
                // 2.0 and 3.0 s give 1.0..2.0 and 1.5..3.0. Notes are therefore stored in order of
                // their ends, not their starts.
                const auto first = found->second.front();
                found->second.pop_front();

                const int status = m.getRawData()[0];
                NoteEntry entry;
                entry.note = m.getNoteNumber();
                entry.velocity = first.velocity;
                entry.startSeconds = first.time;
                entry.endSeconds = m.getTimeStamp();
                // Channels count from 1 here: status 0x83 gives 4.
                entry.channel = status >= 0xf0 ? 0 : (status & 0x0f) + 1;
                entry.track = j;
                notes.push_back (std::move (entry));
            }
        }
    }

    selectedFlags.assign (notes.size(), 0);
    resetTrackPalette (copy.getNumTracks());
    fitToContent();
    repaint();
}

//==============================================================================
void PianoRollComponent::setActiveTrack (int track)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool changed = track != activeTrack;

    // Ends the held key while activeTrack still names the old track, as writeTrack() depends on
    // it.
    if (changed)
        endKeyPreview();

    activeTrack = track;

    // A negative track means no single one is active; edits then still go to the last real track.
    if (track >= 0)
        lastEditTrack = track;

    if (changed)
    {
        clearSelection();
        setHoveredNote (-1);
    }

    if (!embedded)
    {
        // JUCE reserves id 0 for no selection, so 1 stands for every negative track, track 0 has
        // id 2 and track 5 has id 7.
        const int id = track < 0 ? 1 : track + 2;

        if (trackSelector.getSelectedId() != id)
            trackSelector.setSelectedId (id, juce::dontSendNotification);
    }

    if (changed)
    {
        if (!embedded && track >= 0)
        {
            centreOnTrack (track);
        }
        else if (embedded && project != nullptr)
        {
            // A lane's cache holds only the former track's notes, so a repaint alone would not
            // show the new one's.
            reloadFromProject();
            fitKeyRangeToNotes();
            return;
        }
    }

    refreshToolbarColours();
    updateScrollBars();
    repaint();
}

void PianoRollComponent::setLastEditTrack (int track)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (track < 0)
        return;

    lastEditTrack = track;
    repaint();
}

void PianoRollComponent::initialiseTracks (int count)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (count <= 0)
        return;

    resetTrackPalette (count);
    rebuildTrackSelector();
}

void PianoRollComponent::resetTrackPalette (int count)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    count = juce::jlimit (0, maxTrackTables, count);

    // Rebuilds mostly arrive with the same count; returning here preserves which tracks are
    // hidden. A different count shows all tracks again.
    if (count == (int) trackColours.size())
        return;

    trackColours.clear();
    trackVisible.assign ((size_t) count, true);
    layerChanged();

    for (int i = 0; i < count; ++i)
        trackColours.push_back (juce::Colour (trackPalette[i % 8]));
}

juce::Colour PianoRollComponent::getTrackColour (int track) const
{
    if (track < 0 || track >= (int) trackColours.size())
        return juce::Colour (outsidePaletteColour);

    return trackColours[(size_t) track];
}

bool PianoRollComponent::isTrackVisible (int track) const
{
    // A track beyond the tables counts as visible, so its notes do not vanish.
    if (track < 0 || track >= (int) trackVisible.size())
        return true;

    return trackVisible[(size_t) track];
}

int PianoRollComponent::slotForTrack (int track) const
{
    if (project == nullptr || track < 0)
        return track;

    // Read only: a paint or an audition must never add a track to the project.
    const auto node = project->getTracks().getTrack (track);

    return Project::trackMidiChannel (node, track);
}

void PianoRollComponent::setPadDeckButtonState (bool visible)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (padDeckVisible == visible)
        return;

    // Stored before the listeners are called, so one that calls back with the same state stops at
    // the check above.
    padDeckVisible = visible;
    refreshToolbarColours();
    listeners.call ([visible] (Listener& l) { l.padDeckToggled (visible); });
    repaint();
}

//==============================================================================
// Tree changes arrive in bursts (a drag moves every selected note), so they are gathered and the
// cache is rebuilt once on the next message.
void PianoRollComponent::requestRebuild()
{
    rebuildPending = true;
    triggerAsyncUpdate();
}

// For changes that touch only the selector's labels, which need no new read of the notes.
void PianoRollComponent::requestSelectorRebuild()
{
    selectorPending = true;
    triggerAsyncUpdate();
}

void PianoRollComponent::handleAsyncUpdate()
{
    // A rebuild goes first because it discards any read under way, whose child index may no longer
    // fit the tree. The selector comes last, as a completed read rebuilds it anyway.
    if (rebuildPending)
        reloadFromProject();
    else if (noteRead != nullptr)
    {
        readNotes (notesReadPerMessage);

        // The next slice is posted only after this one, which lets input and paint messages in
        // between.
        if (noteRead != nullptr)
            triggerAsyncUpdate();
    }
    else if (selectorPending)
        rebuildTrackSelector();
}

void PianoRollComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (IDs::NOTE))
    {
        // A drag step keeps its own notes in step; only changes from elsewhere need the rebuild.
        if (!applyingDragEcho)
            requestRebuild();
    }
    else if (tree.hasType (IDs::MPC_PADS) || tree.hasType (IDs::PAD))
        repaint();
    else if (tree.hasType (IDs::TRACK))
    {
        if (property == IDs::name || property == IDs::trackType)
            requestSelectorRebuild();
        else if (property == IDs::mpcKitName || property == IDs::mpcKitPath || property == IDs::instrumentId)
            repaint();
    }
    else if (tree.hasType (IDs::AUDIO_CLIP) && property == IDs::path)
        requestSelectorRebuild();
}

void PianoRollComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // An import adding thousands of notes comes through here for each; the requests merge into one
    // pending update.
    if (child.hasType (IDs::NOTE) || child.hasType (IDs::NOTES) || child.hasType (IDs::TRACK)
        || child.hasType (IDs::AUDIO_CLIP))
        requestRebuild();
    else if (child.hasType (IDs::MPC_PADS) || child.hasType (IDs::PAD))
        repaint();
}

void PianoRollComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // Until that update runs, the cache still lists the removed note; flushPendingRebuild() brings
    // it up to date at once.
    if (child.hasType (IDs::NOTE) || child.hasType (IDs::TRACK) || child.hasType (IDs::AUDIO_CLIP))
        requestRebuild();
    else if (child.hasType (IDs::MPC_PADS) || child.hasType (IDs::PAD))
        repaint();
}

void PianoRollComponent::setPadLaneMode (bool padLanes) { setSamplePadLanes (padLanes); }

void PianoRollComponent::setDrumLaneMode (bool drum) { setDrumLanes (drum); }
