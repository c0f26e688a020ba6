#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/workspace/VisualizationPanel.h"

void MainComponent::wireStudioBrowser()
{
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    browser->onSandboxMidiHandoff = [this] (const juce::File& file) { openMidiFile (file); };

    // The Live Sampler that takes a WAV lives in the pad deck's chop editor, which this build
    // does not have yet; say so rather than drop the file silently.
    browser->onSandboxAudioHandoff = [this] (const juce::File& file)
    {
        StudioBrowserComponent::SamplerCaptureSelection selection;
        selection.url = file.getFullPathName();

        if (workspace == nullptr || !workspace->sendToLiveSampler (selection))
            setStatusText ("Live sampler is not available for " + file.getFileName());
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
