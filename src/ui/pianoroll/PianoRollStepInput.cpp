/*
 * Writes notes from pads into the project's note list as undoable edits and moves the playhead
 * past them while the transport is stopped. Positions and lengths are in beats, while
 * playheadSeconds and scrollSeconds are in seconds, so the tempo is needed to convert between
 * them. While the transport runs, the device supplies the position and these methods leave the
 * playhead alone. The three entry methods clamp pitch to 0-127 and velocity to 1-127 before
 * storing a note.
 */
#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/pads/MpcNoteRepeat.h"
#include "util/ThreadChecks.h"

// Notes the pad deck enters: recorded pad notes, step input and note-repeat batches.
namespace
{

int clampVelocity (int v) noexcept { return juce::jlimit (1, 127, v); }
} // namespace

// Without a usable tempo the result is beat 0, which also avoids dividing by zero.
double PianoRollComponent::getSnappedPlayheadBeat() const
{
    const double spb = getSecondsPerBeat();
    if (spb <= 0.0)
        return 0.0;

    const double beats = hxv::isRunning (engine.getTransport().getState()) ? engine.getDevice().getPlayheadBeats () : playheadSeconds / spb;
    return snapBeatToGrid (juce::jmax (beats, 0.0));
}

// Takes seconds. The view's own position, playback and the listeners are all updated here so that
// they agree.
void PianoRollComponent::moveStoppedPlayheadTo (double t)
{
    playheadSeconds = t;
    engine.getPlayback().setPosition (t, false);
    listeners.call ([t] (Listener& l) { l.playheadClicked (t); });

    // Keep the new position in view once it nears the right edge.
    const int keys = getKeyboardWidth();
    // zoom * 100 is pixels per second, so the scroll leaves t a quarter of the way across the
    // visible width. With 800 px visible at zoom 1, t = 10 gives a scroll of 10 - 8 * 0.25 = 8
    // seconds.
    if (! embedded && getWidth() > keys + 40 && timeToX (t) > (float) getWidth() - 36.0f)
        scrollSeconds = juce::jmax (t - (getWidth() - keys) / (zoom * 100.0) * 0.25, 0.0);
}

void PianoRollComponent::addRecordedNote (int note, int velocity, double startBeat, double lengthBeats, bool advance,
                                          const juce::String& name)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr || bpm < 1)
        return;

    project->getUndoManager().beginNewTransaction (name.isNotEmpty() ? name : "MPC Pad Note");
    const double start = juce::jmax (startBeat, 0.0);
    // Keeps a very short tap from becoming a zero-length note.
    const double length = juce::jmax (lengthBeats, 1.0 / 32.0);
    project->getNotes().addNote (juce::jlimit (0, 127, note),
                                 start,
                                 length,
                                 clampVelocity (velocity),
                                 writeTrack());

    if (! hxv::isRunning (engine.getTransport().getState()) && advance)
    {
        const double step = 1.0 / juce::jmax (getGridDivision(), 1);
        // Moves to the note's end, or one grid step past its start if that is later, but never
        // backwards. At 120 bpm with division 4, a 0.1-beat note at beat 4 gives 4.25 beats, or
        // 2.125 seconds.
        const double t = juce::jmax ((juce::jmax (length, step) + start) * 60.0 / bpm, playheadSeconds);
        playheadSeconds = t;
        engine.getPlayback().setPosition (t, false);
        listeners.call ([t] (Listener& l) { l.playheadClicked (t); });

        const auto area = getNoteArea();
        if (! embedded && area.getWidth() > 40 && timeToX (t) > (float) (area.getRight() - 36))
            scrollSeconds = juce::jmax (t - area.getWidth() / (zoom * 100.0) * 0.25, 0.0);
    }

    updateScrollBars();
    repaint();
}

// Places the note on the grid at the playhead. A lengthBeats of zero or less means one grid step.
void PianoRollComponent::stepInputNote (int note, int velocity, double lengthBeats)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr || bpm < 1)
        return;

    const bool running = hxv::isRunning (engine.getTransport().getState());
    const double position = running ? engine.getDevice().getPlayheadBeats () : playheadSeconds / (60.0 / bpm);
    const int division = getGridDivision();
    const double beat = snapToDivision (juce::jmax (position, 0.0), division);
    const double step = 1.0 / juce::jmax (division, 1);

    project->getUndoManager().beginNewTransaction ("MPC Pad Note");
    project->getNotes().addNote (juce::jlimit (0, 127, note),
                                 beat,
                                 lengthBeats > 0.0 ? lengthBeats : step,
                                 clampVelocity (velocity),
                                 writeTrack());

    // Advances by one step whatever the note's length, so a long note can overlap the next one
    // entered.
    if (! running)
        moveStoppedPlayheadTo ((beat + step) * 60.0 / bpm);

    repaint();
}

void PianoRollComponent::addNoteRepeatNotes (const std::vector<NoteRepeatHit>& hits, const juce::String& name,
                                             bool newTransaction)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr || hits.empty())
        return;

    auto& undo = project->getUndoManager();
    if (newTransaction)
        undo.beginNewTransaction (name);

    const double step = hxv::repeatStepBeats (juce::jlimit (0, 9, engine.getPads().getNoteRepeat().getDivision()));
    const int track = writeTrack();
    double farthest = 0.0;
    bool advanced = false;

    for (size_t i = 0; i < hits.size(); ++i)
    {
        const auto& hit = hits[i];
        // The first hit must not open a second transaction when one was just begun above.
        // Unflagged hits join the current undo step.
        if (hit.newTransaction && ! (i == 0 && newTransaction))
            undo.beginNewTransaction (name);

        const double start = juce::jmax (hit.startBeats, 0.0);
        project->getNotes().addNote (juce::jlimit (0, 127, hit.note),
                                     start,
                                     juce::jmax (hit.lengthBeats, 1.0 / 96.0),
                                     clampVelocity (hit.velocity),
                                     track);

        if (hit.advance)
        {
            advanced = true;
            // Hits may come in any order, so the latest end is kept, counting at least one repeat
            // step per hit.
            farthest = juce::jmax (farthest, start + juce::jmax (hit.lengthBeats, step));
        }
    }

    // The notes are stored even without a tempo; just the move needs bpm, as it divides by it.
    if (advanced && ! hxv::isRunning (engine.getTransport().getState()) && bpm > 0)
        moveStoppedPlayheadTo (farthest * 60.0 / bpm);

    repaint();
}

void PianoRollComponent::setPendingPadNotes (const std::vector<PendingPadNote>& pending)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Skips the repaint when nothing was or will be shown. An empty list still passes if old notes
    // need clearing.
    if (pending.empty() && pendingPadNotes.empty())
        return;

    pendingPadNotes = pending;
    layerChanged();
    repaint();
}
