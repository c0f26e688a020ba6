#include "ui/browser/StudioBrowserComponent.h"

#include "ui/Palette.h"

StudioBrowserComponent::StudioBrowserComponent() = default;

StudioBrowserComponent::~StudioBrowserComponent() { releaseWebViews(); }

void StudioBrowserComponent::setSandboxMode (bool sandbox)
{
    sandboxMode = sandbox;
    repaint();
}

bool StudioBrowserComponent::openUrl (const juce::String& address, bool)
{
    const auto trimmed = address.trim();

    if (!(trimmed.startsWithIgnoreCase ("http://") || trimmed.startsWithIgnoreCase ("https://")))
        return false;

    currentUrl = trimmed;
    repaint();
    return true;
}

void StudioBrowserComponent::attachWebView() { attached = true; }

void StudioBrowserComponent::releaseWebViews() { attached = false; }

void StudioBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::windowBackground));
    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (13.0f);
    g.drawText (sandboxMode ? "Sandbox"
                            : (currentUrl.isNotEmpty() ? currentUrl : juce::String ("Studio Browser")),
                getLocalBounds(),
                juce::Justification::centred,
                true);
}
