#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Message boxes and dialogs that first show at their own place and size.

    The framework maps a window that is already on the desktop as soon as its title bar changes,
    at the size it has then (an alert box gets its native title bar in its constructor, before it
    has its buttons); a window manager answering late could leave the box so, its buttons cut off.
    A box made here stays off the desktop until showBox puts it there whole. */
namespace UI
{
/** True while makeBox builds a box: the look and feel then asks for no title bar yet. */
bool isBuildingBox() noexcept;

/** Runs `make` (which creates the box, e.g. through the look and feel) and takes the box off the
    desktop. Add its buttons and fields, then show it with showBox. */
juce::AlertWindow* makeBox (const std::function<juce::AlertWindow*()>& make);

/** The same for a plain box. */
juce::AlertWindow* makeBox (const juce::String& title,
                            const juce::String& message,
                            juce::MessageBoxIconType icon,
                            juce::Component* associated);

/** Puts a box made by makeBox (or any window kept off the desktop until now) on the desktop at its
    final size, as belonging to `owner`'s window when given, and makes it modal. */
void showBox (juce::TopLevelWindow& box,
              juce::ModalComponentManager::Callback* answered,
              bool deleteWhenDismissed,
              juce::Component* owner = nullptr);

/** A box with one button, as the framework's showMessageBoxAsync shows it; `closed` may be empty. */
void tellBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
              const juce::String& buttonText, juce::Component* associated, std::function<void()> closed = {});

/** Brings a window forward with the keyboard only when it shows: the framework's toFront maps a
    hidden window's native window behind the application's back, an unseen window over whatever
    lies under it that takes no clicks. */
void bringForward (juce::Component& window);
} // namespace UI
