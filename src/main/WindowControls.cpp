/*
 * Forwards what the transport bar, the song's time line and the keyboard shortcuts ask for to the
 * main window and its areas, keeping no state of its own beyond the window reference. The
 * recording, files and agent areas have to exist before a call that needs them arrives. Calls that
 * follow the tempo, loop and sections do nothing while the view they update is absent.
 */
#include "main/WindowControls.h"

#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "main/files/FilesArea.h"
#include "main/recording/RecordingArea.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/pads/MpcPadDeckComponent.h"

// The transport bar's record, stop, count-in, metronome and tempo reach the recording area.
void WindowControls::stopClicked() { main.recording->getCommands().cancelCountIn(); }
void WindowControls::recordClicked() { main.recording->getCommands().toggleRecording(); }
void WindowControls::countInChanged (int bars) { main.recording->getCommands().showCountInStatus (bars); }
void WindowControls::metronomeToggled (bool enabled) { main.recording->getCommands().showMetronomeStatus (enabled); }
void WindowControls::tempoChanged (int bpm) { main.recording->getCommands().setTempoFromTransport (bpm); }

void WindowControls::panelRequested (int panelId) { main.openToolWindow (panelId); }
void WindowControls::saveRequested (bool saveAs, bool asMidi) { main.saveProject (saveAs, asMidi, {}); }
void WindowControls::exportMixRequested() { main.exportMixWav(); }
void WindowControls::openFileRequested (const juce::File& file) { main.files->openFileRequested (file); }

//==============================================================================
void WindowControls::editorTempoChanged (int bpm)
{
    // Only the workspace follows here; the transport bar has its own callback below, so the two
    // tempo displays can be updated separately.
    if (main.workspace != nullptr)
        main.workspace->setBpm (bpm);
}

void WindowControls::transportTempoChanged (int bpm)
{
    if (main.transportBar != nullptr)
        main.transportBar->setBpm (bpm);
}

void WindowControls::loopRangeChanged (double start, double end)
{
    if (main.workspace == nullptr)
        return;

    // A range of 4 to 8 sets the loop, while 4 to 4, 8 to 4 or a negative start clears it. A NaN
    // fails these comparisons and clears it as well.
    if (start >= 0.0 && start < end)
        main.workspace->setLoopRange (start, end);
    else
        main.workspace->clearLoopRange();
}

void WindowControls::songSectionsChanged (const std::vector<ArrangementSection>& sections)
{
    if (main.workspace != nullptr)
        main.workspace->setArrangementHighlightedSections (sections);
}

//==============================================================================
void WindowControls::saveProjectFromShortcut (bool saveAs) { main.saveProject (saveAs, false, {}); }

void WindowControls::quitFromShortcut()
{
    // Asks the application to quit instead of ending it here, which leaves the application free to
    // prompt first or refuse.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void WindowControls::showStatus (const juce::String& text, bool repaintNow)
{
    // The text is stored either way; without repaintNow it waits for whatever repaints the window
    // next.
    main.statusText = text;

    if (repaintNow)
        main.repaint();
}

MpcPadDeckComponent* WindowControls::padDeckForKeys()
{
    auto* workspace = main.workspace.get();

    if (workspace == nullptr)
        return nullptr;

    auto* deck = workspace->getPadDeck();

    if (deck == nullptr)
        return nullptr;

    // The whole chain of "or" is the condition. A deck that is not showing still gets the keys
    // when its chop editor is popped out or it asks for them; otherwise null leaves them to the
    // other shortcuts.
    return workspace->isPadDeckShowing() || deck->isChopEditorPoppedOut() || deck->wantsComputerKeys() ? deck : nullptr;
}

void WindowControls::recordButtonPressed() { main.recording->getCommands().toggleRecording(); }

void WindowControls::stopAudioTrackRecording() { main.recording->getCommands().stopAudioRecording (true); }

void WindowControls::metronomeToggled (const juce::String& text)
{
    // The metronome was changed from outside the bar, so the bar's own controls have to catch up
    // before the text is shown.
    main.transportBar->syncCountInAndMetronome();
    main.transportBar->setStatusMessage (text, juce::Colour (0xff1e90ff));
}

bool WindowControls::deleteSelectedAudioClip()
{
    auto* arrangement = main.workspace != nullptr ? main.workspace->getArrangementView() : nullptr;
    // Without a workspace or an arrangement view the answer is false, the same as when nothing was
    // deleted.
    return arrangement != nullptr && arrangement->deleteSelectedAudioClip();
}

bool WindowControls::hasPromptPanel() { return main.promptPanel != nullptr; }

bool WindowControls::composerReturnAsksAgent()
{
    // Mode 0 is the one in which Return asks the agent; without a prompt panel the answer is
    // false.
    return main.promptPanel != nullptr && main.promptPanel->getWorkspaceMode() == 0;
}

void WindowControls::undoStepMoved (const juce::String& stepName) { main.agent->undoStepMoved (stepName); }
