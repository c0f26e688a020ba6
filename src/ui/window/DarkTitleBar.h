#pragma once

namespace juce
{
class Component;
}

/** Gives the native title bar of the window holding `component` the dark caption where the
    platform offers one. Linux window managers draw their own decorations, so there it only
    finds the native window and leaves it as it is; nothing is reported either way.
*/
void applyDarkTitleBar (juce::Component& component);
