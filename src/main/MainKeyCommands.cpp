/*
 * Turns key presses into transport, undo, recording and project actions. A key passes through
 * stages in a fixed order, and the first that takes it ends the search: save and quit, a focused
 * text field, Return inside certain inspectors, the pad deck, then the general shortcuts, with the
 * left and right arrows handled apart. True means the key is used up, false leaves it to others.
 * The wait for a count-in is shared with the owner through a reference to its flag, so that flag
 * must outlive this object.
 */
#include "main/MainKeyCommands.h"

#include "state/AppState.h"
#include "state/SongTimeline.h"
#include "engine/AudioEngine.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/StemStudioPopOutContent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/transport/SilentPlayback.h"
#include "util/ThreadChecks.h"

namespace
{
// A key code may carry either case of a letter, so both match: 's' accepts 's' and 'S'. Modifiers
// are left to the caller.
bool isLetter (const juce::KeyPress& key, char lower)
{
    const auto code = key.getKeyCode();
    return code == lower || code == juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) lower);
}

// Walks from the focused component up through its parents, so a control nested deep inside a Kind
// counts as well as the Kind itself. Null focus gives false.
template <typename Kind>
bool focusLiesInside (juce::Component* focused)
{
    for (auto* c = focused; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<Kind*> (c) != nullptr)
            return true;

    return false;
}

/** "Undo Pan Track 2": the status line names the step that moved, or says that none could. */
juce::String undoStatus (bool undoing, bool moved, const juce::String& step, bool historyFull)
{
    // Only a failed undo looks at historyFull: with a full history older steps may have been
    // dropped, so the text gives the limit instead of saying there was nothing.
    if (! moved && undoing && historyFull)
        return "Nothing more to undo: the undo history keeps the last " + juce::String (Project::UndoHistory::stepsKept)
               + " steps";

    if (! moved)
        return undoing ? "Nothing to undo" : "Nothing to redo";

    const juce::String verb = undoing ? "Undo" : "Redo";
    return step.isNotEmpty() ? verb + " " + step : verb;
}
} // namespace

MainKeyCommands::MainKeyCommands (
    Host& h, AppState& state, hxv::AudioEngine& audioEngine, SongTimeline& t, bool& awaitingCountIn)
    : host (h)
    , appState (state)
    , engine (audioEngine)
    , timeline (t)
    , audioRecordAwaitingCountIn (awaitingCountIn)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

// Loaded audio is tested first and so wins over the dry preview when both are set.
juce::String MainKeyCommands::playStatusText (bool playing, bool loadedAudio, bool dryMidiPreview)
{
    if (loadedAudio)
        return playing ? "Playing loaded audio file/reference" : "Paused loaded audio file/reference";

    if (dryMidiPreview)
        return playing ? "Playing dry/unmastered MIDI preview (no live FX/mastering)"
                       : "Paused dry/unmastered MIDI preview (no live FX/mastering)";

    return playing ? "Playing" : "Paused";
}

bool MainKeyCommands::countInRunning() const
{
    return engine.getAudioTrackEngine().countInActive.load() || audioRecordAwaitingCountIn;
}

bool MainKeyCommands::transportRunning() const
{
    return hxv::isRunning (engine.getTransport().getState());
}

// The awaiting flag must be cleared along with the engine's count-in; left set, countInRunning
// would stay true and the next Space would cancel again instead of playing.
void MainKeyCommands::cancelCountIn()
{
    engine.getAudioTrackEngine().cancelCountIn();
    audioRecordAwaitingCountIn = false;
    host.showStatus ("Count-In cancelled", true);
}

void MainKeyCommands::seek (double seconds, const juce::String& status)
{
    if (status.isNotEmpty())
        host.showStatus (status, false);

    engine.getPlayback().setPosition (seconds, true);
}

bool MainKeyCommands::keyPressed (const juce::KeyPress& key)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto mods = key.getModifiers();

    // Tested before the focused text field, so saving and quitting work while typing.
    if (mods.isCtrlDown() && isLetter (key, 's'))
    {
        host.saveProjectFromShortcut (mods.isShiftDown());
        return true;
    }

    if (mods.isCtrlDown() && !mods.isShiftDown() && !mods.isAltDown() && isLetter (key, 'q'))
    {
        host.quitFromShortcut();
        return true;
    }

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (auto* editor = dynamic_cast<juce::TextEditor*> (focused))
    {
        // While typing, every key but Escape is left to the editor, so Space types a blank and
        // does not start playback. Escape here only leaves the field and does not stop the
        // transport.
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;

        editor->giveAwayKeyboardFocus();
        host.showStatus ("Exited text input", false);
        return true;
    }

    // Return is swallowed while focus is in one of these three, so neither the pad deck nor a
    // shortcut gets it.
    if (key.getKeyCode() == juce::KeyPress::returnKey
        && (focusLiesInside<UI::AudioStemInspector> (focused)
            || focusLiesInside<UI::OrvaneSynthInspector> (focused)
            || focusLiesInside<UI::StemStudioPopOutContent> (focused)))
        return true;

    // The deck comes before the shortcuts, so a key it takes does not act as a shortcut as well.
    if (auto* deck = host.padDeckForKeys())
        if (deck->handleKeyPress (key))
            return true;

    return handleShortcut (key);
}

bool MainKeyCommands::handleShortcut (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const bool ctrl = mods.isCtrlDown(), shift = mods.isShiftDown(), alt = mods.isAltDown();
    auto& undo = appState.getProjectState().getUndoManager();

    if (code == juce::KeyPress::spaceKey)
    {
        if (countInRunning())
            cancelCountIn();
        else if (engine.getPlayback().isRecordingAudio())
            host.stopAudioTrackRecording();
        else
        {
            // Read before the toggle: it picks pause or play, and the silence warning is given
            // only on a start. The play text asks the transport again, so it tells the state
            // reached, not the one requested.
            const bool wasRunning = transportRunning();

            if (wasRunning)
                engine.getPlayback().pause();
            else
                engine.getPlayback().play();

            host.showStatus (! wasRunning && playbackIsSilent (engine)
                                 ? silentPlaybackText()
                                 : playStatusText (transportRunning(),
                                                   engine.getPlayback().usesAudioFileSource(),
                                                   !engine.getPlayback().usesAudioFileSource() && engine.getMidiPlayer().isLoaded()),
                             false);
        }

        return true;
    }

    if (code == juce::KeyPress::homeKey)
    {
        if (shift && timeline.hasLoopRange())
            seek (timeline.getLoopStart(), "At loop start");
        else
            seek (0.0, "At start");

        return true;
    }

    if (code == juce::KeyPress::endKey)
    {
        // Without a loop range Shift makes no difference. With a length of zero nothing moves, but
        // the key is still used up.
        if (shift && timeline.hasLoopRange())
            seek (timeline.getLoopEnd(), "At loop end");
        else if (engine.getPlayback().getTotalLength() > 0.0)
            seek (engine.getPlayback().getTotalLength(), "At end");

        return true;
    }

    if (code == juce::KeyPress::upKey && shift && !ctrl && !alt)
    {
        seek (0.0, "At start");
        return true;
    }

    if (code == juce::KeyPress::downKey && shift && !ctrl && !alt)
    {
        if (engine.getPlayback().getTotalLength() > 0.0)
            seek (engine.getPlayback().getTotalLength(), "At end");

        return true;
    }

    if (isLetter (key, 'r') && !ctrl && !alt)
    {
        host.recordButtonPressed();
        return true;
    }

    if (isLetter (key, 'c') && !ctrl && !alt)
    {
        auto& metronome = engine.getAudioTrackEngine().metronomeEnabled;
        const bool wasOn = metronome.load();
        metronome = !wasOn;
        const juce::String text = wasOn ? "Metronome Click OFF" : "Metronome Click ON";
        host.metronomeToggled (text);
        host.showStatus (text, true);
        return true;
    }

    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
    {
        // A selected clip goes first, and the loop range is cleared only when no clip was deleted.
        // With neither, the key falls through to the false at the end.
        if (host.deleteSelectedAudioClip())
        {
            host.showStatus ("Deleted audio clip", true);
            return true;
        }

        if (timeline.hasLoopRange())
        {
            timeline.clearLoopRange();
            host.showStatus ("Loop region cleared", false);
            return true;
        }
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        return handleSkip (key);

    if (ctrl && isLetter (key, 'y'))
    {
        // The description is read before the move; afterwards it would name the next step in line,
        // not the one just moved.
        const auto step = undo.getRedoDescription();
        const bool moved = undo.redo();

        if (moved)
            host.undoStepMoved (step);

        host.showStatus (undoStatus (false, moved, step, false), true);
        return true;
    }

    if (ctrl && isLetter (key, 'z'))
    {
        const auto step = shift ? undo.getRedoDescription() : undo.getUndoDescription();
        const bool moved = shift ? undo.redo() : undo.undo();

        if (moved)
            host.undoStepMoved (step);

        host.showStatus (undoStatus (! shift, moved, step, appState.getProjectState().getUndoHistory().isFull()), true);
        return true;
    }

    if (code == 'l' && !ctrl)
    {
        const bool on = !engine.getTransport().isLoopEnabled();
        engine.getPlayback().setLoopEnabled (on);
        host.showStatus (on ? "Loop ON" : "Loop OFF", false);
        return true;
    }

    if (code == 'g')
    {
        if (ctrl || alt)
            return false;

        if (host.hasPromptPanel())
            host.showStatus (host.composerReturnAsksAgent() ? "Press Enter in prompt to ask the Producer Agent"
                                                            : "Press Enter in prompt to generate",
                             false);

        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        // One press ends one thing: the count-in, else the recording, else playback. The key is
        // used up even when nothing runs.
        if (countInRunning())
            cancelCountIn();
        else if (engine.getPlayback().isRecordingAudio())
            host.stopAudioTrackRecording();
        else if (transportRunning())
        {
            engine.getPlayback().stop();
            host.showStatus ("Stopped", false);
        }

        return true;
    }

    return false;
}

bool MainKeyCommands::handleSkip (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool ctrl = mods.isCtrlDown(), shift = mods.isShiftDown(), alt = mods.isAltDown();
    const bool forward = key.getKeyCode() == juce::KeyPress::rightKey;
    const auto total = engine.getPlayback().getTotalLength();

    // Alt alone jumps to the loop's edges, or to the song's when no loop range is set.
    if (alt && !shift && !ctrl)
    {
        if (forward)
        {
            if (timeline.hasLoopRange())
                seek (timeline.getLoopEnd(), "At loop end");
            else if (total > 0.0)
                seek (total, "At end");
        }
        else
        {
            if (timeline.hasLoopRange())
                seek (timeline.getLoopStart(), "At loop start");
            else
                seek (0.0, "At start");
        }

        return true;
    }

    if (ctrl && shift)
    {
        if (!forward)
            seek (0.0, "At start");
        else if (total > 0.0)
            seek (total, "At end");

        return true;
    }

    auto tempo = engine.getTransport().getBpm();

    // A zero, negative or non-finite tempo would ruin the division below, so the project's tempo
    // steps in, held within 40 to 240.
    if (!std::isfinite (tempo) || tempo <= 0.0)
        tempo = juce::jlimit (40, 240, appState.getBpm());

    const auto beat = 60.0 / tempo;
    // A bar counts as four beats. At 120 BPM a beat is 0.5 s, so Shift skips 0.5 s, no modifier 2
    // s and Ctrl 8 s. Ctrl with Shift has returned above, so testing Shift first hides no case.
    const auto step = shift ? beat : ctrl ? 16.0 * beat : 4.0 * beat;
    const juce::String unit = shift ? "beat" : ctrl ? "4 bars" : "bar";
    const auto position = engine.getPlayback().getCurrentPosition();

    // The target is held inside the song: with 2 s bars, going back from 1.2 s lands at 0, and
    // going forward from 9 s in a 10 s song lands at 10.
    if (forward)
        seek (juce::jmin (total, position + step), "Skip forward " + unit);
    else
        seek (juce::jmax (0.0, position - step), "Skip back " + unit);

    return true;
}
