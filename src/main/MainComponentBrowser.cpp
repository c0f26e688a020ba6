#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/workspace/VisualizationPanel.h"

void MainComponent::wireStudioBrowser()
{
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    juce::Component::SafePointer<MainComponent> safeThis (this);
    browser->onSandboxMidiHandoff = [safeThis] (const juce::File& file)
    {
        if (safeThis != nullptr)
            safeThis->loadSandboxMidi (file);
    };
    browser->onSandboxAudioHandoff = [safeThis] (const juce::File& file)
    {
        if (safeThis != nullptr)
            safeThis->loadSandboxWavIntoLiveSampler (file);
    };
}

void MainComponent::followRecordingForSandbox()
{
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    auto& tracks = audioEngine.getAudioTrackEngine();
    const bool recording = audioEngine.isRecordingAudio() || tracks.isRecording() || tracks.countInActive.load()
                           || audioRecordAwaitingCountIn;

    if (recording != browser->isPausedForRecording())
        browser->setRecordingActive (recording);
}
