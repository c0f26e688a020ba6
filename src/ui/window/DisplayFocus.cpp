// The framework's display connection and X calls are only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/window/DisplayFocus.h"

#include "ui/window/OwnerWindow.h"

namespace UI
{
void askDisplayForFocus (juce::ComponentPeer& peer)
{
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    auto* display = frameworkDisplay();

    if (window == 0 || display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    x->xSetInputFocus (display, window, RevertToParent, CurrentTime);
    x->xFlush (display);
}

namespace
{
constexpr int returnAttempts = 10, returnRetryMs = 50;

juce::ComponentPeer* peerOfNativeWindow (juce::pointer_sized_uint window)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            window != 0 && reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) == window)
            return peer;

    return nullptr;
}

bool anyWindowOfOursFocused()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            peer->getComponent().isShowing() && peer->isFocused())
            return true;

    return false;
}

void giveKeyboardTo (juce::Component::SafePointer<juce::Component> owner, int attemptsLeft)
{
    auto* peer = owner != nullptr ? owner->getPeer() : nullptr;

    // Once any window of ours has it (the owner, or one the user chose meanwhile) it stays there.
    if (peer == nullptr || ! owner->isShowing() || peer->isMinimised() || anyWindowOfOursFocused())
        return;

    owner->toFront (true); // its peer gives the keyboard back to the component that had it
    if (attemptsLeft < returnAttempts)
        askDisplayForFocus (*peer);

    // The display or a manager hands the hidden window's focus on in its own time: ask again
    // shortly until a window of ours has it.
    if (attemptsLeft > 0)
        juce::Timer::callAfterDelay (returnRetryMs,
                                     [owner, attemptsLeft] { giveKeyboardTo (owner, attemptsLeft - 1); });
}
} // namespace

void hideGivingKeyboardBack (juce::Component& window)
{
    auto* peer = window.getPeer();
    const bool hadKeyboard = window.isVisible() && peer != nullptr && peer->isFocused();
    auto* ownerPeer = hadKeyboard ? peerOfNativeWindow (ownerWindowOf (window)) : nullptr;

    window.setVisible (false);

    if (ownerPeer != nullptr && &ownerPeer->getComponent() != &window)
        giveKeyboardTo (&ownerPeer->getComponent(), returnAttempts);
}
} // namespace UI
