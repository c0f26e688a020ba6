/*
 * Takes the main window's callbacks (timer, keys, transport, note edits, backend answers, status
 * text) and passes them on to the area that does the work. The timer drives the polling: it
 * repaints the status strip, frees what the audio thread retired, ticks the backend and then the
 * generation workflow. Note edits do not load the engine here; they schedule a MIDI refresh, which
 * is brought forward when the transport stops or pauses, when playback ends or when a sync is
 * requested. Several backend callbacks assert the message thread before they touch any component.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/generation/GenerationWorkflow.h"
#include "main/instruments/InstrumentsArea.h"
#include "main/mix/MixArea.h"
#include "main/recording/RecordingArea.h"
#include "main/stems/StemsArea.h"
#include "main/takes/TakesArea.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/ThreadChecks.h"

//==============================================================================
void MainComponent::timerCallback()
{
    mix->updateMasterReferenceState (true);
    stepMasterGainRamp();

    // Generation needs this repaint only while the overlay shows or has been sent to the
    // background. A neural stem job asks for it on its own, whatever the overlay does.
    const bool generatingOutOfSight = appState.isGenerating()
                                      && (progressOverlay->isVisible() || progressOverlay->isInBackground());

    if ((stems != nullptr && stems->isNeuralStemJobRunning()) || generatingOutOfSight)
    {
        // Only the status strip is redrawn, not the whole window. Before a layout has set
        // statusArea, the bottom 24 pixels stand in: a height of 800 gives a strip from y 776, and
        // a height of 10 gives the full 10 pixels from y 0.
        if (statusArea.isEmpty())
            repaint (0, getHeight() - juce::jmin (24, getHeight()), getWidth(), juce::jmin (24, getHeight()));
        else
            repaint (statusArea);
    }

    recording->getCommands().timerTick();

    if (workspace != nullptr)
        workspace->mirrorTransportLoop();

    toolWindows->followRecordingForSandbox (audioRecordAwaitingCountIn);

    // What the audio thread let go is freed here, never on the audio thread.
    audioEngine.getAudioTrackEngine().collectRetired();
    audioEngine.getFxChains().releaseRetiredFxChains();

    // The tick comes first because it may create the bridge; the workflow is then handed the
    // current one on each pass, so it does not keep an older pointer.
    const bool createdBridge = backend->tick (&backendNotices, juce::Time::currentTimeMillis());
    generation->getWorkflow().setBridge (backend->getBridge());
    endStaleStartingStatus();

    // Tried again on each tick until the catalogue reports that it is loaded.
    if (! instruments->isCatalogueLoaded())
        loadInstrumentCatalogueAndExpansions();

    // On the tick that made the bridge the workflow is not ticked; its first tick with that bridge
    // comes on the next timer call.
    if (createdBridge)
        return;

    generation->getWorkflow().timerTick();
}

bool MainComponent::keyPressed (const juce::KeyPress& key) { return keyCommands->keyPressed (key); }

bool MainComponent::keyStateChanged (bool isKeyDown)
{
    if (workspace != nullptr)
        if (auto* deck = workspace->getPadDeck())
            deck->keyStateChanged (isKeyDown);

    // The deck has seen the change, but false leaves it unconsumed, so JUCE goes on offering it to
    // other key handlers.
    return false;
}

//==============================================================================
void MainComponent::scheduleEngineMidiRefresh() { midiRefresh->schedule(); }

void MainComponent::refreshEngineMidiIfPending() { midiRefresh->refreshIfPending(); }

void MainComponent::transportStateChanged (hxv::TransportState state)
{
    // Edits made during playback may still be waiting; a stop or pause is the moment to load them,
    // before the next start.
    if (state == hxv::TransportState::stopped || state == hxv::TransportState::paused)
        refreshEngineMidiIfPending();
}

void MainComponent::playbackFinished() { refreshEngineMidiIfPending(); }

void MainComponent::engineSyncRequested() { refreshEngineMidiIfPending(); }

void MainComponent::notesChanged()
{
    // A take edit loads the engine itself once it is done.
    if (takes == nullptr || ! takes->isTakeSwitchInProgress())
        scheduleEngineMidiRefresh();
    else
        midiRefresh->forgetBuiltSong();
}

void MainComponent::trackNotesChanged (int trackIndex)
{
    // Same rule as notesChanged, but only the edited track is scheduled when no take switch is
    // under way.
    if (takes == nullptr || ! takes->isTakeSwitchInProgress())
        midiRefresh->scheduleTrack (trackIndex);
    else
        midiRefresh->forgetBuiltSong();
}

//==============================================================================
void MainComponent::backendConnectionChanged (bool connected)
{
    // The bridge's notice (through BackendNotices) and AppState's; the workflow tells AppState's
    // other listeners and guards against being called again meanwhile.
    backendConnected = connected;
    // The flag is stored before this call, so code that reads it while the workflow tells its
    // listeners sees the new state.
    generation->backendConnectionChanged (connected);
}

void MainComponent::generationProgressReceived (float percent, const juce::String& step, const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    generation->generationProgressReceived (percent, step, message);
}

void MainComponent::generationAcknowledged (const juce::String& requestId, const juce::String& taskId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    generation->generationAcknowledged (requestId, taskId);
}

void MainComponent::generationCompleted (const GenerationResult& result) { generation->generationCompleted (result); }

void MainComponent::backendErrorReceived (int code, const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    takes->backendErrorReceived();
    generation->backendErrorReceived (code, message);
}

void MainComponent::schemaVersionWarning (int clientVersion, int serverVersion, const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    generation->schemaVersionWarning (clientVersion, serverVersion, message);
}

void MainComponent::generateRequested (const juce::String& prompt) { generation->generateRequested (prompt); }

void MainComponent::cancelRequested() { generation->cancelRequested(); }

//==============================================================================
void MainComponent::agentSidebarToggled (bool)
{
    // The sidebar changes the room left for the other components, so the layout is redone in both
    // directions and the flag is not needed.
    resized();
    repaint();
}

void MainComponent::sponsorLinkOpened (const juce::String& url, const SponsorCard& card,
                                       const juce::String& sponsor)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    generation->sponsorLinkOpened (url, card, sponsor);
}

void MainComponent::backgroundRequested() { generation->backgroundRequested(); }

//==============================================================================
void MainComponent::selectedTrackChanged (int trackIndex) { mix->showFxChainForTrack (trackIndex); }

void MainComponent::statusMessage (const juce::String& text, bool isError)
{
    // Kept so that statusEnded can tell whether this text is still the one on show.
    statusText = text;
    transportBar->setStatusMessage (text, isError ? juce::Colour (Palette::error) : Palette::colour (Palette::primaryText));
    repaint();
}

void MainComponent::statusEnded (const juce::String& text)
{
    // Only the message that is still showing is cleared. If "Scanning" was replaced by "Saved",
    // the end of "Scanning" leaves "Saved" in place.
    if (statusText == text)
        statusMessage ({}, false);
}

void MainComponent::genreChanged (const juce::String& genreId, const GenrePackInfo& pack)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    generation->genreChanged (genreId, pack);
}

void MainComponent::genresReceived (const juce::String& json) { generation->genresReceived (json); }

void MainComponent::applyGlobalControls (const juce::var& controls)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    generation->applyGlobalControls (controls);
}

void MainComponent::clearGlobalControls (const juce::StringArray& keys)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    generation->clearGlobalControls (keys);
}
