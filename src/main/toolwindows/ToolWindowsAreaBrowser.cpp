/*
 * Connects the studio browser's sandbox to this area: files the sandbox hands over go to the song
 * or the live sampler, and the sandbox is told when audio recording starts and stops. The browser
 * is looked up through the workspace at the time of the call, and without one both methods do
 * nothing.
 */
#include "main/toolwindows/ToolWindowsArea.h"

#include "engine/AudioEngine.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/ThreadChecks.h"

void ToolWindowsArea::wireStudioBrowser()
{
    auto* workspace = context.panels.workspace;
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    // The browser lives in the window's workspace, which goes after this area.
    browser->onSandboxMidiHandoff = [this] (const juce::File& file) { loadSandboxMidi (file); };
    browser->onSandboxAudioHandoff = [this] (const juce::File& file) { loadSandboxWavIntoLiveSampler (file); };
}

void ToolWindowsArea::followRecordingForSandbox (bool awaitingCountIn)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* workspace = context.panels.workspace;
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    // A count-in, running or awaited, counts as recording, so the sandbox is quiet before the
    // first sample is taken.
    auto& tracks = context.engine.getAudioTrackEngine();
    const bool recording = context.engine.getPlayback().isRecordingAudio() || tracks.isRecording() || tracks.countInActive.load()
                           || awaitingCountIn;

    // The browser hears of a change of state, not of repeated calls with the same one.
    if (recording != browser->isPausedForRecording())
        browser->setRecordingActive (recording);
}
