#include "ui/arrangement/ArrangementView.h"

#include "ui/arrangement/AudioInputRequest.h"
#include "util/ThreadChecks.h"

namespace UI
{
// Every trigger asks the engine again; the engine decides what to reopen and keeps its own
// cool-downs for devices that failed.
void ArrangementView::openAudioInputForTrack (int trackIndex, bool retry)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto track = project != nullptr ? project->getTracks().getTrack (trackIndex) : juce::ValueTree();
    const auto error = engine.getInputs().enableAudioInput (requiredInputChannelsFor (track), retry);

    if (error.isNotEmpty())
    {
        reportStatus (error, true);
        return;
    }

    trackList.refreshAudioInputLists();
    reportStatus (formatAudioInputReady (engine.getInputs().getInputDeviceName(), engine.getDevice().getTotalLatencyMs ()), false);
}

void ArrangementView::audioDeviceChanged()
{
    juce::Component::SafePointer<ArrangementView> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->trackList.refreshAudioInputLists();
        });
}
} // namespace UI
