#include "ui/browser/StudioBrowserComponent.h"

#include "ui/Palette.h"

StudioBrowserComponent::StudioBrowserComponent() = default;

StudioBrowserComponent::~StudioBrowserComponent() { releaseWebViews(); }

void StudioBrowserComponent::setSandboxMode (bool sandbox)
{
    sandboxMode = sandbox;
    repaint();
}

BrowserAddress normaliseBrowserAddress (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.containsAnyOf (" \t\r\n\"<>\\"))
        return {};

    if (trimmed.startsWithIgnoreCase ("http://") || trimmed.startsWithIgnoreCase ("https://"))
        return { trimmed, trimmed.fromFirstOccurrenceOf ("://", false, false).isNotEmpty() };

    // Any other scheme is not a web address; a colon in the host part may only start a port.
    const auto hostPart = trimmed.upToFirstOccurrenceOf ("/", false, false);

    if (trimmed.contains ("://")
        || (hostPart.containsChar (':')
            && !hostPart.fromLastOccurrenceOf (":", false, false).containsOnly ("0123456789")))
        return {};

    const auto host = hostPart.upToFirstOccurrenceOf (":", false, false).toLowerCase();

    if (host.isEmpty())
        return {};

    const bool loopback = host == "localhost" || host.startsWith ("127.") || host == "[::1]";
    return { (loopback ? "http://" : "https://") + trimmed, true };
}

bool StudioBrowserComponent::openUrl (const juce::String& address, bool)
{
    const auto normalised = normaliseBrowserAddress (address);

    if (!normalised.valid)
        return false;

    currentUrl = normalised.address;
    repaint();
    return true;
}

void StudioBrowserComponent::attachWebView() { attached = true; }

bool StudioBrowserComponent::runSandboxScript (const juce::String& title, const juce::String&, int)
{
    setSandboxMode (true);
    lastSandboxTitle = title;

    if (onStatusMessage)
        onStatusMessage ("Sandbox scripts need the WebKitGTK bridge", true);

    return false;
}

void StudioBrowserComponent::releaseWebViews() { attached = false; }

void StudioBrowserComponent::ensureWebView()
{
    if (attached)
        repaint();
}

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
