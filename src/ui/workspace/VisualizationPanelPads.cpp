/*
 * Connects the pad deck and the hardware controller to the rest of the panel. Notes from the pads
 * are converted to the piano roll's own types and handed to it, while controller buttons arrive as
 * numbered commands that change the view, the selection, playback or the undo history and report
 * in the status label. The piano roll and the arrangement may be absent, and the methods that test
 * for this then do nothing or return a fallback.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"

namespace IDs = Project::IDs;

namespace
{
// These numbers are what controllerCommand() receives, so they must match its sender. A number
// that is not listed is ignored.
enum ControllerCommands
{
    undoCommand = 13,
    trackCommand = 17,
    muteCommand = 19,
    browseCommand = 20,
    mainCommand = 21,
    locateCommand = 22,
    padDeckCommand = 24,
    jogCommand = 25
};

} // namespace

//==============================================================================
void VisualizationPanel::mpcPadNoteRecorded (int note, int velocity, double startBeat, double lengthBeats, bool advance)
{
    if (pianoRoll != nullptr)
        pianoRoll->addRecordedNote (note, velocity, startBeat, lengthBeats, advance, "MPC Pad Note");
}

void VisualizationPanel::mpcPadNotesRecorded (const juce::Array<MpcPadDeckComponent::PadNoteMark>& marks)
{
    if (pianoRoll == nullptr)
        return;

    std::vector<PianoRollComponent::PendingPadNote> pending;

    // Only pitch, start and length are passed on. An empty array still reaches the roll, as an
    // empty list.
    for (const auto& mark : marks)
        pending.push_back ({ mark.note, mark.startBeat, mark.lengthBeats });

    pianoRoll->setPendingPadNotes (pending);
}

double VisualizationPanel::getQuantizedPlayheadBeat()
{
    // Without a roll the answer is -1.0, which callers must not take for a position.
    return pianoRoll != nullptr ? pianoRoll->getSnappedPlayheadBeat() : -1.0;
}

double VisualizationPanel::getGridStepBeats()
{
    if (pianoRoll == nullptr)
        return 0.25;

    const int division = pianoRoll->getGridDivision();
    // A division of 4 gives 0.25 beats. Values below 2, zero included, count as 1 and give a whole
    // beat, which also avoids dividing by zero.
    return 1.0 / (division < 2 ? 1 : division);
}

int VisualizationPanel::mpcKitLoadedResolveChannel (const juce::String& kitName, bool createNewTrack)
{
    // The kit is loaded before the track is read, so if loading changes the active track, the
    // channel returned belongs to the new one.
    mpcKitLoaded (kitName, createNewTrack);
    // The roll's active track comes first; the panel's selection is the fallback, with "none
    // selected" treated as track 0.
    const int track = pianoRoll != nullptr && pianoRoll->getActiveTrack() >= 0 ? pianoRoll->getActiveTrack()
                                                                                : juce::jmax (0, selectedTrack);
    return padChannelOfTrack (track);
}

int VisualizationPanel::padChannelOfTrack (int trackIndex) const
{
    const auto tree = appState.getProjectState().getTracks().getTrack (trackIndex);
    return Project::trackPlayChannel (tree, trackIndex);
}

void VisualizationPanel::mpcNoteRepeatNotesRecorded (const juce::Array<MpcPadDeckComponent::RepeatNote>& hits,
                                                     bool startNewUndoStep)
{
    if (pianoRoll == nullptr)
        return;

    std::vector<PianoRollComponent::NoteRepeatHit> converted;

    for (const auto& hit : hits)
    {
        PianoRollComponent::NoteRepeatHit note;
        note.note = hit.note;
        note.velocity = hit.velocity;
        note.startBeats = hit.startBeat;
        note.lengthBeats = hit.lengthBeats;
        // Each hit carries its own undo flag, separate from startNewUndoStep, which applies to the
        // whole batch.
        note.newTransaction = hit.startsUndoStep;
        note.advance = hit.advancesPlayhead;
        converted.push_back (note);
    }

    pianoRoll->addNoteRepeatNotes (converted, "MPC Note Repeat", startNewUndoStep);
}

void VisualizationPanel::mpcStatusMessage (const juce::String& text)
{
    // Deck messages appear only in the piano roll view, so they do not overwrite the status of
    // another view. Controller commands below write to the label in any view.
    if (viewMode == 1)
        statusLabel.setText (text, juce::dontSendNotification);
}

void VisualizationPanel::mpcPadInstrumentChosen (int trackIndex, const juce::String& instrumentId)
{
    instrumentSelected (trackIndex, instrumentId);
}

//==============================================================================
void VisualizationPanel::controllerCommand (int command, int value, bool pressed)
{
    // Commands act on the press; the release of the same button is dropped, otherwise each toggle
    // would run twice.
    if (!pressed)
        return;

    const bool shift = engine.getMidiInputs().isShiftHeld();
    const auto show = [this] (const juce::String& text) { statusLabel.setText (text, juce::dontSendNotification); };

    switch (command)
    {
        case undoCommand:
        {
            // Names the step that moved, as the window's Ctrl+Z does.
            auto& undo = appState.getProjectState().getUndoManager();
            // The description must be read before the step is taken, because afterwards the
            // manager describes the next one.
            const auto step = shift ? undo.getRedoDescription() : undo.getUndoDescription();
            const bool moved = shift ? undo.redo() : undo.undo();
            const juce::String verb = shift ? "MPC Redo" : "MPC Undo";
            show (! moved ? (shift ? "MPC: nothing to redo" : "MPC: nothing to undo")
                          : (step.isNotEmpty() ? verb + " " + step : verb));
            break;
        }
        case trackCommand: stepSelectedTrack (shift ? -1 : 1); break;
        case muteCommand:
            // Without shift this only reports the pad mute mode held by the MIDI inputs. With
            // shift, a non-zero value reports that the pads were unmuted, and zero toggles solo on
            // the selected track.
            if (!shift)
                show (engine.getMidiInputs().isPadMuteMode() ? "MPC Pad Mute Mode: ON (tap pads to mute/unmute)" : "MPC Pad Mute Mode: OFF");
            else if (value != 0)
                show ("MPC Shift+Pad Mute: All Pads Unmuted");
            else
                toggleSelectedTrackSolo();
            break;
        case browseCommand:
            if (!shift)
            {
                setViewMode (4);
                show ("MPC Browse: Files");
            }
            break;
        case mainCommand:
            // Switches to the piano roll from any other view, and from the piano roll back to the
            // arrangement. The message reads viewMode afterwards, so it names the view actually
            // reached.
            setViewMode (viewMode != 1 ? 1 : 0);
            show (viewMode == 1 ? "MPC Main: Piano Roll" : "MPC Main: Arrange View");
            break;
        case locateCommand: show ("MPC Locate: 0.00s"); break;
        case padDeckCommand:
            if (shift)
            {
                hxv::isRunning (engine.getTransport().getState()) ? engine.getPlayback().pause() : engine.getPlayback().play();
                // The state is read again after the call, so the label tells what the transport
                // did and not what was asked for.
                show (hxv::isRunning (engine.getTransport().getState()) ? "MPC Play" : "MPC Pause");
            }
            else
            {
                // The deck gets its bounds only in view 1, so that view has to be current before
                // the deck is toggled.
                if (viewMode != 1)
                    setViewMode (1);

                // Read once, so that the roll and the panel are both given the same new state even
                // if the first call changes padDeckShown.
                const bool wasShown = padDeckShown;

                if (pianoRoll != nullptr)
                    pianoRoll->setPadDeckVisible (!wasShown);

                padDeckToggled (!wasShown);
                show (wasShown ? "MPC Pad Deck: Hidden" : "MPC Pad Deck: Open");
            }
            break;
        case jogCommand:
        {
            // Each jog unit moves half a second: value 3 at 10.0 s goes to 11.5 s, and value -4 at
            // 1.0 s would give -1.0 and stops at 0. With no known length only the lower limit
            // applies.
            double position = engine.getPlayback().getCurrentPosition() + 0.5 * value;
            const double length = engine.getPlayback().getTotalLength();
            position = length > 0.0 ? juce::jlimit (0.0, length, position) : juce::jmax (0.0, position);
            engine.getPlayback().setPosition (position, true);
            show ("MPC Jog: " + juce::String (position, 2) + "s");
            break;
        }
        default: break;
    }
}

void VisualizationPanel::stepSelectedTrack (int direction)
{
    if (arrangement == nullptr)
        return;

    auto& list = arrangement->getTrackList();
    const int n = list.getNumTracks();

    if (n <= 0)
        return;

    // The selection may be -1 or past the end after tracks were removed, so it is brought into
    // range first.
    const int current = juce::jlimit (0, n - 1, selectedTrack);
    // Adding n keeps the left side from going negative, since % keeps the sign in C++. With 4
    // tracks, stepping back from 0 gives (0 - 1 + 4) % 4 = 3, and stepping on from 3 gives 0.
    const int next = (current + direction + n) % n;
    list.selectTrack (next);
    trackSelected (next);
    statusLabel.setText ("MPC Track: " + juce::String (next + 1) + "/" + juce::String (n), juce::dontSendNotification);
}

void VisualizationPanel::toggleSelectedTrackSolo()
{
    if (arrangement == nullptr)
        return;

    const int n = arrangement->getTrackList().getNumTracks();

    if (n <= 0)
        return;

    auto& project = appState.getProjectState();
    const int index = juce::jlimit (0, n - 1, selectedTrack);
    const auto tree = project.getTracks().getTrack (index);
    // Read before the mixer call, because the label below needs the old state to say which way it
    // went.
    const bool wasSoloed = (bool) tree.getProperty (IDs::solo, false);
    project.getMixer().setTrackSolo (index, !wasSoloed); // the engine follows the project tree

    statusLabel.setText ("MPC Track " + juce::String (index + 1) + (wasSoloed ? " Solo OFF" : " Solo ON"),
                         juce::dontSendNotification);
}
