/*
 * Connects the studio browser's MIDI and audio handoffs to the window's loaders, and tells the
 * browser when recording starts or stops. Both methods do nothing while there is no workspace or
 * browser.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/workspace/VisualizationPanel.h"

void MainComponent::wireStudioBrowser()
{
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    // The browser lives in this window's workspace, so it never calls after the window is gone.
    browser->onSandboxMidiHandoff = [this] (const juce::File& file) { loadSandboxMidi (file); };
    browser->onSandboxAudioHandoff = [this] (const juce::File& file) { loadSandboxWavIntoLiveSampler (file); };
}

void MainComponent::followRecordingForSandbox()
{
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    auto& tracks = audioEngine.getAudioTrackEngine();
    const bool recording = audioEngine.isRecordingAudio() || tracks.isRecording() || tracks.countInActive.load()
                           || audioRecordAwaitingCountIn;

    // Passes on only a change, so repeated calls in the same state do not reach setRecordingActive
    // again.
    if (recording != browser->isPausedForRecording())
        browser->setRecordingActive (recording);
}
