#include "ui/window/ShowingCheck.h"

namespace UI
{
ShowingCheck::ShowingCheck (int minimisedCheckIntervalMs) noexcept
    : intervalMs (juce::jmax (0, minimisedCheckIntervalMs))
{
}

bool ShowingCheck::isShowing (const juce::Component& component) noexcept
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    const auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    // A new window (a panel popped out into a tool window) is asked about at once.
    const auto now = juce::Time::getMillisecondCounter();

    if (minimised || peer != askedPeer || now - askedAt >= (juce::uint32) intervalMs)
    {
        askedPeer = peer;
        askedAt = now;
        minimised = peer->isMinimised();
    }

    return ! minimised;
}

void ShowingCheck::forget() noexcept
{
    askedPeer = nullptr;
    minimised = false;
}
} // namespace UI
