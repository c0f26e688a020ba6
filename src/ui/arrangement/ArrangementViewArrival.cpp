// A big song arriving: what the view builds from all its notes, cut into message-sized steps.

#include "ui/arrangement/ArrangementView.h"

#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

namespace UI
{
namespace IDs = Project::IDs;

void ArrangementView::beginSongArrival (const juce::ValueTree& notes)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (auto* lane : lanes)
    {
        lane->setMidiListsRefreshing (false);
        lane->setMidiListsWaiting (true);
    }

    startSongSteps (notes, false);
}

void ArrangementView::startSongSteps (const juce::ValueTree& notes, bool forAnEdit)
{
    // A new ticket leaves the steps an older run posted nothing to do.
    arrival = {};
    arrival.notes = notes;
    arrival.ticket = ++lastArrivalTicket;
    arrival.lengthChanges = songLength.changes;
    arrival.zoomBefore = zoom;
    arrival.edit = forAnEdit;
    postSongArrivalStep();
}

void ArrangementView::songNotesEdited()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr)
        return;

    const auto notes = project->getTree().getChildWithName (IDs::NOTES);

    if (notes.getNumChildren() <= notesReloadedAtOnce)
        return;

    // Every lane's lists went stale with the change, those already prepared among them.
    for (auto* lane : lanes)
        lane->setMidiListsRefreshing (true);

    if (arrival.ticket != 0 && arrival.notes == notes)
    {
        // The length count starts over by itself, and the index walk with the change.
        if (arrival.step == SongArrival::preparingLanes)
        {
            arrival.step = SongArrival::indexingNotes;
            arrival.read = 0;
        }
        return;
    }

    startSongSteps (notes, true);
}

void ArrangementView::endSongArrival()
{
    arrival = {};

    // Whatever did not get its lists builds them when next painted, as a small song's lanes do.
    for (auto* lane : lanes)
    {
        lane->setMidiListsWaiting (false);
        lane->setMidiListsRefreshing (false);
    }
}

void ArrangementView::finishPreparingSong()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The steps each posts find their ticket gone and do nothing.
    while (arrival.ticket != 0)
        continueSongArrival();
}

void ArrangementView::postSongArrivalStep()
{
    juce::MessageManager::callAsync ([view = juce::Component::SafePointer<ArrangementView> (this), ticket = arrival.ticket]
                                     {
                                         if (view != nullptr && view->arrival.ticket == ticket)
                                             view->continueSongArrival();
                                     });
}

void ArrangementView::continueSongArrival()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr || project->getTree().getChildWithName (IDs::NOTES) != arrival.notes)
    {
        endSongArrival();
        return;
    }

    const auto& notes = arrival.notes;

    switch (arrival.step)
    {
        case SongArrival::countingLength:
        {
            // A change meanwhile may have moved the end of what was counted already.
            if (songLength.changes != arrival.lengthChanges)
            {
                arrival.length = {};
                arrival.read = 0;
                arrival.lengthChanges = songLength.changes;
            }

            const int total = notes.getNumChildren();
            const int end = juce::jmin (total, arrival.read + notesReadPerMessage);
            arrival.length.count (notes, arrival.read, end);
            arrival.read = end;

            if (end == total)
            {
                storeSongLength (arrival.length);
                arrival.step = SongArrival::indexingNotes;
                arrival.read = 0;

                // A zoom chosen meanwhile stays, and so does the zoom an edit was made at.
                if (zoom == arrival.zoomBefore && ! arrival.edit)
                    zoomToFit();
                else
                    repaint();
            }
            break;
        }
        case SongArrival::indexingNotes:
            if (noteIndex.readSome (notes, notesReadPerMessage))
                arrival.step = SongArrival::preparingLanes;
            break;
        case SongArrival::preparingLanes:
            // A lane's clips, then the notes they draw, a slice a message: one track may hold
            // most of the song.
            if (auto* lane = getLaneComponent (arrival.read))
            {
                if (lane->prepareMidiListsSome (notesReadPerMessage))
                    ++arrival.read;
                break;
            }

            endSongArrival();
            return;
    }

    postSongArrivalStep();
}
} // namespace UI
