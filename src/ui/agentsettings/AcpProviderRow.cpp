#include "ui/agentsettings/AcpProviderRow.h"

#include "ui/agentsettings/AgentSettingsStyle.h"
#include "ui/agentsettings/ProviderRowParts.h"

namespace C = AgentSettingsColours;
using Row = AgentSettingsContent::ProvidersAuthTab::AcpProviderRow;

Row::AcpProviderRow (ProvidersAuthTab& ownerTab, AgentSettingsContent& ownerContent, const juce::String& id,
                     const juce::String& name, const juce::String& command, const juce::String& authStatus,
                     bool enabled, bool isCustom, bool isLegacy)
    : tab (ownerTab), content (ownerContent), providerId (id), displayName (name), custom (isCustom), legacy (isLegacy)
{
    auto caption = ProviderRowParts::nameFor (displayName, providerId);

    if (command.isNotEmpty())
        caption << "  [" << command << "]";

    ProviderRowParts::addToggleAndStatus (*this, toggle, caption, enabled, [this] { toggleClicked(); }, statusLabel);
    showConfiguredStatus (authStatus, enabled);

    styleSettingsButton (testButton, false);
    testButton.onClick = [this] { testClicked(); };
    addAndMakeVisible (testButton);

    styleSettingsButton (signInButton, true);
    signInButton.onClick = [this] { signInClicked(); };
    addAndMakeVisible (signInButton);

    ProviderRowParts::addRemoveButton (*this, removeButton, custom, [this] { removeClicked(); });
}

juce::String Row::nameForStatus() const { return ProviderRowParts::nameFor (displayName, providerId); }

void Row::setStatus (const juce::String& text, juce::uint32 colour) { ProviderRowParts::setStatus (statusLabel, text, colour); }

void Row::showConfiguredStatus (const juce::String& authStatus, bool enabled)
{
    if (! enabled || authStatus == "disabled")
        setStatus ("[Disabled]", C::dimText);
    else if (authStatus == "ready")
        setStatus ("[Ready]", C::success);
    else if (authStatus == "auth_required")
        setStatus ("[Sign In]", C::warning);
    else if (authStatus == "not_installed")
        setStatus ("[Not Installed]", C::error);
    else
        setStatus ("[Setup]", C::dimText);
}

void Row::applyProbeStatus (const juce::String& authStatus, bool available)
{
    if (authStatus == "ready" && available)
        setStatus ("[Ready]", C::success);
    else if (authStatus == "auth_required")
        setStatus ("[Sign In]", C::warning);
    else if (authStatus == "not_installed")
        setStatus ("[Not Installed]", C::error);
    else if (authStatus == "error")
        setStatus ("[Error]", C::error);
}

void Row::setTestBusy (bool busy) { ProviderRowParts::setBusy (testButton, busy, "Testing...", "Test"); }

void Row::setSignInBusy (bool busy) { ProviderRowParts::setBusy (signInButton, busy, "Opening...", "Sign In"); }

void Row::toggleClicked()
{
    auto* value = new juce::DynamicObject();
    value->setProperty (legacy ? "host_id" : "provider_id", providerId);
    value->setProperty ("enabled", toggle.getToggleState());
    content.getLink().sendSettingsUpdate (legacy ? "toggle_acp_host" : "toggle_provider_instance", juce::var (value));
}

void Row::removeClicked()
{
    content.getLink().sendSettingsUpdate (legacy ? "remove_acp_host" : "remove_provider_instance", providerId);
}

void Row::testClicked()
{
    ProviderRowParts::startProbe (tab, content, providerId, testButton, "Probing " + nameForStatus() + "...");
}

void Row::signInClicked()
{
    if (tab.isLoginPending (providerId))
        return;

    tab.markLoginPending (providerId);
    setSignInBusy (true);
    const auto method = tab.authMethodFor (providerId);
    tab.setStatusText ("Launching Sign In for " + nameForStatus() + "...", juce::Colour (C::dimText));

    if (auto& send = content.getLink().onProviderLogin)
        send (providerId, method);
}

void Row::resized()
{
    const int h = juce::jmax (0, getHeight() - 4);
    int right = 2 + juce::jmax (0, getWidth() - 4);

    const auto takeFromRight = [&right] (juce::Component& c, int wanted, int gapAfter, int height)
    {
        const int w = juce::jmin (wanted, juce::jmax (0, right - 2));
        c.setBounds (right - w, 2, w, height);
        right -= w;
        right -= juce::jmin (juce::jmax (0, right - 2), gapAfter);
    };

    if (custom)
        takeFromRight (removeButton, 62, 4, h);

    takeFromRight (signInButton, 74, 4, h);
    takeFromRight (testButton, 68, 6, h);
    takeFromRight (statusLabel, 88, 6, h);
    toggle.setBounds (2, 2, juce::jmax (0, right - 2), h);
}
