#include "ui/agentsettings/AgentSettingsDialogWindow.h"

#include "ui/agentsettings/AgentSettingsStyle.h"

AgentSettingsDialogWindow::AgentSettingsDialogWindow()
    : juce::DialogWindow ("Orvane Producer Agent Settings", juce::Colour (AgentSettingsColours::background), true, true,
                          1.0f)
{
    content = new AgentSettingsContent();
    setContentOwned (content, true);
    setResizable (true, true);
    centreWithSize (680, 560);
}

void AgentSettingsDialogWindow::closeButtonPressed()
{
    setVisible (false);

    if (onClose)
        onClose();
}

bool AgentSettingsDialogWindow::escapeKeyPressed()
{
    // JUCE's dialog only hides itself on Escape; the owner must hear of it like a click on close.
    closeButtonPressed();
    return true;
}

void AgentSettingsDialogWindow::visibilityChanged()
{
    juce::DialogWindow::visibilityChanged();

    // The content stops its polling when hidden and probes when first shown with a route.
    if (content != nullptr)
        content->setVisible (isVisible());
}
