#include "app/MenuFocusReturn.h"

#include <algorithm>

namespace
{
bool isTemporary (const juce::ComponentPeer& peer)
{
    return (peer.getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
}

std::vector<juce::ComponentPeer*> ordinaryWindows()
{
    std::vector<juce::ComponentPeer*> peers;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); ! isTemporary (*peer))
            peers.push_back (peer);

    return peers;
}

/** A menu opened since (a tooltip is no choice of the user's). */
bool anotherPopupShows()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        auto& c = peer->getComponent();

        if (isTemporary (*peer) && c.isShowing() && dynamic_cast<juce::TooltipWindow*> (&c) == nullptr)
            return true;
    }

    return false;
}

bool anyWindowFocused()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (juce::ComponentPeer::getPeer (i)->isFocused())
            return true;

    return false;
}
} // namespace

MenuFocusReturn::MenuFocusReturn()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
    remember (juce::Component::getCurrentlyFocusedComponent());
}

MenuFocusReturn::~MenuFocusReturn()
{
    stopTimer();
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);
}

void MenuFocusReturn::remember (juce::Component* focused)
{
    if (focused == nullptr)
        return;

    if (auto* peer = focused->getPeer(); peer != nullptr && ! isTemporary (*peer))
        lastFocusedWindow = &peer->getComponent();
}

void MenuFocusReturn::globalFocusChanged (juce::Component* focused) { remember (focused); }

void MenuFocusReturn::mouseDown (const juce::MouseEvent& e)
{
    auto* peer = e.eventComponent != nullptr ? e.eventComponent->getPeer() : nullptr;

    if (peer == nullptr)
        return;

    if (! isTemporary (*peer))
    {
        // A press in an ordinary window is the user choosing where the keyboard goes.
        finish();
        return;
    }

    // The focus change this press starts is read later; the window focused until now is still known.
    remember (juce::Component::getCurrentlyFocusedComponent());

    if (! isTimerRunning())
    {
        returnTo = lastFocusedWindow;
        ordinaryWindowsAtPress = ordinaryWindows();
    }

    pressedPopup = &peer->getComponent();
    popupGone = false;

    if (returnTo != nullptr)
        startTimer (pollMs);
}

void MenuFocusReturn::timerCallback()
{
    if (pressedPopup != nullptr && pressedPopup->getPeer() != nullptr)
        return;

    // One tick more, so the chosen item's handler (posted as the menu closed) has run first.
    if (! popupGone)
    {
        popupGone = true;
        return;
    }

    auto* peer = returnTo != nullptr ? returnTo->getPeer() : nullptr;
    const auto now = ordinaryWindows();
    const bool newWindow = std::any_of (now.begin(), now.end(), [this] (auto* p)
                                        { return std::find (ordinaryWindowsAtPress.begin(), ordinaryWindowsAtPress.end(), p)
                                                 == ordinaryWindowsAtPress.end(); });

    if (peer != nullptr && ! newWindow && returnTo->isShowing() && ! peer->isMinimised() && ! anotherPopupShows()
        && ! anyWindowFocused())
        peer->toFront (true); // its peer gives the keyboard back to the component that had it

    finish();
}

void MenuFocusReturn::finish()
{
    stopTimer();
    returnTo = nullptr;
    pressedPopup = nullptr;
    popupGone = false;
    ordinaryWindowsAtPress.clear();
}
