#include "app/IdleWindowPaint.h"

IdleWindowPaint::IdleWindowPaint() { startTimer (intervalMs); }

IdleWindowPaint::~IdleWindowPaint() { stopTimer(); }

void IdleWindowPaint::paintWindows()
{
    // A tick late past the framework's 3 s would itself send the bounds again, which would close
    // the open menu: while one is open, the windows wait.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (auto* peer = modal->getPeer();
            peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
            return;

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);

        if ((peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0 && ! peer->isMinimised()
            && peer->getComponent().isShowing())
            peer->repaint ({ 0, 0, 1, 1 });
    }
}

void IdleWindowPaint::timerCallback() { paintWindows(); }
