#include "ui/mixer/MeterFrame.h"

namespace UI
{
bool MeterFrame::paintPending()
{
    auto* peer = owner.isShowing() ? owner.getPeer() : nullptr;
    if (peer == nullptr)
        return false;

    // Paints only the areas asked for since the window's last frame: the meters' moved rows.
    peer->performAnyPendingRepaintsNow();
    return true;
}

void MeterFrame::paintNow()
{
    if (! paintPending())
    {
        stopTimer();
        return;
    }

    retriesLeft = retries;
    startTimer (retryMs);
}

void MeterFrame::timerCallback()
{
    if (! paintPending() || --retriesLeft <= 0)
        stopTimer();
}
} // namespace UI
