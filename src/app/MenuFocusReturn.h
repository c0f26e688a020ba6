#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A press in a popup menu's own window makes the framework give that window the display's input
    focus; when the menu closes the display hands the focus to its root, and the window the menu
    belonged to keeps none: its shortcuts do nothing until the user clicks it again. While one of
    these lives, that window gets the focus back once the menu is gone, unless a window of ours is
    focused by then or a new one was opened meanwhile (a dialog the chosen item opened keeps it).
    Message thread only. */
class MenuFocusReturn final : private juce::MouseListener,
                              private juce::FocusChangeListener,
                              private juce::Timer
{
public:
    MenuFocusReturn();
    ~MenuFocusReturn() override;

    /** True from a press in a popup window until the keyboard was given back or left alone. */
    bool isWaiting() const { return isTimerRunning(); }

    static constexpr int pollMs = 20;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;
    void timerCallback() override;

    void remember (juce::Component* focused);
    void finish();

    juce::Component::SafePointer<juce::Component> lastFocusedWindow, returnTo, pressedPopup;
    std::vector<juce::ComponentPeer*> ordinaryWindowsAtPress;
    bool popupGone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuFocusReturn)
};
