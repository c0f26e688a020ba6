// The recording area's side of the record command: what it needs of the workspace, the transport
// bar and the take panel.
#include "main/recording/RecordingArea.h"

#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "state/AppState.h"
#include "state/SongTimeline.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/ThreadChecks.h"

// The commands get this object as their host while it is still being built, so their constructor
// may only store the reference. Both sides share the frame's flag: the commands write it, this
// area only reads it.
RecordingArea::RecordingArea (AreaContext& areaContext, bool& startPending)
    : context (areaContext),
      startAfterCountIn (startPending),
      commands (*this, areaContext.appState.getProjectState(), areaContext.engine, startPending)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

RecordingArea::~RecordingArea() = default;

void RecordingArea::showRecordingStatus (const juce::String& text, juce::uint32 colour)
{
    // The bar may be missing; the frame shows the text in either case, though without the colour.
    if (auto* transportBar = context.panels.transport)
        transportBar->setStatusMessage (text, juce::Colour (colour));

    context.frame.setStatusText (text);
}

int RecordingArea::selectedTrackForRecording()
{
    auto* workspace = context.panels.workspace;

    if (workspace == nullptr)
        return -1;

    // A visible arrangement's selection comes first. If it is hidden or has nothing selected, the
    // workspace's own selected track is used.
    if (auto* arrangement = workspace->getArrangementView(); arrangement != nullptr && arrangement->isVisible())
        if (const int selected = arrangement->getSelectedTrack(); selected >= 0)
            return selected;

    const int active = workspace->getSelectedTrackIndex();
    // The workspace's index is checked against the project, so a row that no longer exists gives
    // -1, which callers read as no track.
    return context.appState.getProjectState().getTracks().getTrack (active).isValid() ? active : -1;
}

bool RecordingArea::hasRecordingWorkspace() { return context.panels.workspace != nullptr; }

bool RecordingArea::isPadRecordArmed (bool& overdub)
{
    auto* workspace = context.panels.workspace;
    auto* deck = workspace != nullptr ? workspace->getPadDeck() : nullptr;
    // Written in every case, so the caller's value never survives: without a pad deck it is false.
    // Overdub alone also counts as armed.
    overdub = deck != nullptr && deck->isOverdubOn();
    return deck != nullptr && (deck->isRecordOn() || deck->isOverdubOn());
}

void RecordingArea::setWorkspaceRecordSwitch (bool record, bool overdub)
{
    if (auto* workspace = context.panels.workspace)
        workspace->setPadRecordMode (record, overdub);
}

void RecordingArea::pushPendingTrackChanges() { context.frame.getMidiRefresh().refreshIfPending(); }

void RecordingArea::followRecordingForSandbox()
{
    // The flag is read at the moment of the call, so the commands must set or clear it before they
    // call this.
    context.areas.toolWindows->followRecordingForSandbox (startAfterCountIn);
}

void RecordingArea::refreshRecordButton()
{
    if (auto* transportBar = context.panels.transport)
        transportBar->updateRecordState();

    context.frame.repaintFrame();
}

void RecordingArea::endSoloTakeAudition() { context.areas.takes->endSoloTakeAudition(); }

void RecordingArea::repaintArrangement()
{
    if (auto* workspace = context.panels.workspace)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->repaint();
}

juce::File RecordingArea::takeFolder()
{
    const auto& path = context.appState.currentFile;

    // A project never saved, or whose file is gone, has no folder for takes and gives an empty
    // File. The path is tested for being absolute before a File is made of it, as juce::File
    // expects absolute paths.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return {};

    const juce::File project (path);
    // For a project "Song" in folder "Music" this names "Music/Song_files/audio/recordings". It
    // only builds the path and creates nothing on disk.
    return project.getParentDirectory()
        .getChildFile (project.getFileNameWithoutExtension() + "_files")
        .getChildFile ("audio")
        .getChildFile ("recordings");
}

void RecordingArea::applyTransportTempo (int bpm)
{
    {
        // The transport wrote the project's tempo into the gesture's undo step already. The user's
        // tempo is an edit, not the tempo material was made at: the tempo warning compares the two.
        AppState::UnrecordedGenerationData unrecorded (context.appState);
        // The guard lasts for this block alone, so it covers the tempo's write and not the steps
        // after it.
        context.appState.setBpm (bpm);
    }
    // Follows the write above, so the timeline and then the prompt panel are brought up to date
    // once the state holds the new tempo.
    context.timeline.applyTempo (bpm, true);
    context.areas.generation->syncGenreToPromptPanel();
}
