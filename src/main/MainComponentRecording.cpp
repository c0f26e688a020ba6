// The window's side of recording: what the record command needs of the workspace, the transport
// bar and the take panel.
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/takes/TakesArea.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/pads/MpcPadDeckComponent.h"

// The work is handed to the recording object; the functions below are the answers and status
// outlets the window offers in return.
void MainComponent::recordClicked() { recording->toggleRecording(); }

void MainComponent::stopClicked() { recording->cancelCountIn(); }

void MainComponent::countInChanged (int bars) { recording->showCountInStatus (bars); }

void MainComponent::metronomeToggled (bool enabled) { recording->showMetronomeStatus (enabled); }

// The message goes to the transport bar in the given colour and also becomes the window's own
// status text, which is set even while no transport bar exists.
void MainComponent::showRecordingStatus (const juce::String& text, juce::uint32 colour)
{
    if (transportBar != nullptr)
        transportBar->setStatusMessage (text, juce::Colour (colour));

    setStatusText (text);
}

// Returns -1 when there is no track to record on. The selection of a visible arrangement comes
// first; if that view is hidden or has nothing selected, the workspace's own index is used,
// provided the project holds a valid track there.
int MainComponent::selectedTrackForRecording()
{
    if (workspace == nullptr)
        return -1;

    if (auto* arrangement = workspace->getArrangementView(); arrangement != nullptr && arrangement->isVisible())
        if (const int selected = arrangement->getSelectedTrack(); selected >= 0)
            return selected;

    const int active = workspace->getSelectedTrackIndex();
    return appState.getProjectState().getTrack (active).isValid() ? active : -1;
}

// The overdub argument is written on every path, false without a pad deck, so callers need not
// initialise it. Overdub alone counts as armed, even with the record switch off.
bool MainComponent::isPadRecordArmed (bool& overdub)
{
    auto* deck = workspace != nullptr ? workspace->getPadDeck() : nullptr;
    overdub = deck != nullptr && deck->isOverdubOn();
    return deck != nullptr && (deck->isRecordOn() || deck->isOverdubOn());
}

void MainComponent::setWorkspaceRecordSwitch (bool record, bool overdub)
{
    if (workspace != nullptr)
        workspace->setPadRecordMode (record, overdub);
}

void MainComponent::refreshRecordButton()
{
    if (transportBar != nullptr)
        transportBar->updateRecordState();

    repaint();
}

void MainComponent::endSoloTakeAudition() { takes->endSoloTakeAudition(); }

void MainComponent::repaintArrangement()
{
    if (workspace != nullptr)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->repaint();
}

// Gives an empty File until the project exists on disk, because the folder is named after it:
// /music/song.hxv leads to /music/song_files/audio/recordings. The path is only worked out here;
// no folder is created.
juce::File MainComponent::takeFolder()
{
    const auto& path = appState.currentFile;

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return {};

    const juce::File project (path);
    return project.getParentDirectory()
        .getChildFile (project.getFileNameWithoutExtension() + "_files")
        .getChildFile ("audio")
        .getChildFile ("recordings");
}

void MainComponent::applyTransportTempo (int bpm)
{
    appState.setBpmClamped (bpm);
    applyTempo (bpm);
    syncGenreToPromptPanel();
}
