#include "ui/arrangement/ArrangementView.h"

namespace UI
{
void ArrangementView::openAudioInputForTrack (int, bool) {}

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
