/*
 * Carries engine events to two kinds of listener. Ordinary listeners are called directly when the
 * post comes from the message thread, and through a queued call otherwise. Visualisation listeners
 * sit in atomic slots that the render walks after a block, so adding or removing one takes no lock
 * there. The end of playback reaches the listeners by way of a flag, which a timer turns into an
 * ordinary post.
 */
#include "engine/core/EngineNotices.h"

#include <thread>

namespace hxv
{
namespace
{
// Per thread, so a removal made inside a listener's own call is told apart from one made on
// another thread.
thread_local bool insideVisualizationCall = false;
}

void EngineNotices::addListener (EngineListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener); // the list ignores a listener it already holds
}

void EngineNotices::removeListener (EngineListener* listener) { listeners.remove (listener); }

void EngineNotices::deliverToListeners (const Notification& notification)
{
    // From the last entry to the first, checking the index each time, so a listener may remove
    // itself (or another) during its call.
    for (int i = listeners.size(); --i >= 0;)
    {
        const auto& current = listeners.getListeners();
        if (i < current.size())
            if (auto* listener = current.getUnchecked (i))
                notification (listener);
    }
}

void EngineNotices::postToListeners (Notification notification)
{
    if (stopping.load() || notification == nullptr)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return;

    if (messageManager->isThisTheMessageThread())
    {
        if (!listeners.isEmpty())
            deliverToListeners (notification);
        return;
    }

    // The lambda owns copies of the token and the notification, since both must outlive this call.
    juce::MessageManager::callAsync (
        [this, token = alive, notification = std::move (notification)]
        {
            // The token is read before any member: the engine may be gone.
            if (!token->load (std::memory_order_acquire) || stopping.load() || listeners.isEmpty())
                return;

            deliverToListeners (notification);
        });
}

void EngineNotices::addVisualizationListener (EngineVisualizationListener* listener)
{
    if (listener == nullptr)
        return;

    // A listener already in a slot is not added again, or it would get each block twice.
    for (auto& slot : visualizationListeners)
        if (slot.load() == listener)
            return;

    for (auto& slot : visualizationListeners)
    {
        // A failed exchange overwrites expected, so it starts as null again for each slot. With
        // all eight taken, the listener is not added.
        EngineVisualizationListener* expected = nullptr;
        if (slot.compare_exchange_strong (expected, listener))
            return;
    }
}

void EngineNotices::removeVisualizationListener (EngineVisualizationListener* listener)
{
    if (listener == nullptr)
        return;

    bool cleared = false;
    for (auto& slot : visualizationListeners)
    {
        auto* expected = listener;
        // The exchange stands before the || so that it runs for every slot, even after one was
        // cleared.
        cleared = slot.compare_exchange_strong (expected, nullptr) || cleared;
    }

    // From inside a pass the wait would wait for itself.
    if (cleared && !insideVisualizationCall)
        while (visualizationCallsInProgress.load() != 0)
            std::this_thread::yield();
}

void EngineNotices::callVisualizationListeners (const juce::AudioBuffer<float>& output, int startSample, int numSamples,
                                              const juce::AudioBuffer<float>* input)
{
    if (output.getNumChannels() < 1 || numSamples < 1)
        return;

    // Counted before any slot is read: a remover that clears a slot then either sees this pass and
    // waits, or the pass finds the slot empty.
    visualizationCallsInProgress.fetch_add (1);
    const bool wasInside = insideVisualizationCall;
    insideVisualizationCall = true;

    const float* left = output.getReadPointer (0, startSample);
    const float* right = output.getReadPointer (output.getNumChannels() > 1 ? 1 : 0, startSample);

    for (auto& slot : visualizationListeners)
        if (auto* listener = slot.load())
            listener->outputAndInputBlockRendered (left, right, input, 0, numSamples);

    insideVisualizationCall = wasInside;
    visualizationCallsInProgress.fetch_sub (1);
}

void EngineNotices::startWatching()
{
    if (! isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (10);
}

void EngineNotices::timerCallback()
{
    // The exchange takes the flag down as it reads it, so several wraps between two ticks give one
    // notification.
    if (!stopping.load() && playbackFinishedPending.exchange (false))
        postToListeners ([] (EngineListener* l) { l->playbackFinished(); });
}
} // namespace hxv
