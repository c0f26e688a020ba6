/*
 * Passes what the areas ask of the window on to the MainComponent it holds by reference, so the
 * areas depend on an interface and not on the window class. In the other direction,
 * followAnnouncements registers this object as a listener, and the two callbacks at the end then
 * update the window when a song is replaced or a project is loaded. No state is kept here besides
 * that reference.
 */
#include "main/MainComponentFrame.h"

#include "main/MainComponent.h"

#include "main/EngineMidiRefresh.h"
#include "ui/window/BoxShowing.h"

// What is the window's own, which the areas ask of it, and what the window follows of the areas'
// announcements.

void MainComponentFrame::setStatusText (const juce::String& text) { main.setStatusText (text); }
const juce::String& MainComponentFrame::getStatusText() const { return main.getStatusText(); }
void MainComponentFrame::showStatusMessage (const juce::String& text, bool isError) { main.statusMessage (text, isError); }
void MainComponentFrame::keepNotice (const juce::String& text) { main.keepNotice (text); }
void MainComponentFrame::gatherBackendError (const juce::String& message) { main.gatherBackendError (message); }

void MainComponentFrame::showWarning (const juce::String& title, const juce::String& message)
{
    UI::tellBox (juce::MessageBoxIconType::WarningIcon, title, message, "OK", &main);
}

void MainComponentFrame::repaintFrame() { main.repaint(); }
// Calls resized() directly, because setBounds with an unchanged size would not lay the window out
// again.
void MainComponentFrame::layOutFrame() { main.resized(); }
juce::Component& MainComponentFrame::getFrameComponent() { return main; }
void MainComponentFrame::updateWorkspaceModes() { main.updateWorkspaceModes(); }
EngineMidiRefresh& MainComponentFrame::getMidiRefresh() { return main.getMidiRefresh(); }
void MainComponentFrame::showArmedOverrides() { main.refreshArmedOverridesLabel(); }

bool MainComponentFrame::isBackendConnected() const { return main.isBackendConnected(); }
void MainComponentFrame::reconnectBackend() { main.connectOscBridge(); }

//==============================================================================
// What the window follows of the areas' announcements.

void MainComponentFrame::followAnnouncements (AreaAnnouncements& announcements)
{
    announcements.addListener (this);
}

void MainComponentFrame::songReplaced() { ++main.contentChangeCounter; }

void MainComponentFrame::projectLoaded (bool)
{
    // The modes are updated at once, within the announcement; the repaint alone is put off.
    main.updateWorkspaceModes();

    // Once more after this message, when the views hold the opened file.
    juce::WeakReference<MainComponent> weakWindow (&main);
    // The callback runs on a later turn of the message loop, when the window may be gone. The weak
    // reference then gives null and nothing is painted. It holds the window and not this object,
    // which is a member of the window.
    juce::MessageManager::callAsync ([weakWindow]
                                     {
                                         if (auto* window = weakWindow.get())
                                             window->repaint();
                                     });
}
