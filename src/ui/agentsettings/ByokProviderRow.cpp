/*
 * Builds one provider's row and turns its clicks into messages. Toggle and Remove go out as
 * settings updates through the content's link, keys go through that link's two key callbacks, and
 * Test starts a probe through ProviderRowParts. The status label is first set from the configured
 * state and can later be replaced by a probe result through applyProbeStatus. What the row knows
 * about the stored key is fixed at construction, so a key change shows in its texts and buttons
 * only once a new row is built.
 */
#include "ui/agentsettings/ByokProviderRow.h"

#include "ui/agentsettings/AgentSettingsStyle.h"
#include "ui/agentsettings/ProviderRowParts.h"

namespace C = AgentSettingsColours;
using Row = AgentSettingsContent::ProvidersAuthTab::ByokProviderRow;

Row::ByokProviderRow (ProvidersAuthTab& ownerTab, AgentSettingsContent& ownerContent, const juce::String& id,
                      const juce::String& name, const juce::String& modelId, const juce::String& authStatus,
                      bool enabled, bool needsKey, bool keyStored, bool isCustom, bool keysInMemory)
    : tab (ownerTab), content (ownerContent), providerId (id), displayName (name), requiresApiKey (needsKey),
      hasApiKey (keyStored), custom (isCustom)
{
    auto caption = ProviderRowParts::nameFor (displayName, providerId);

    if (modelId.isNotEmpty())
        caption << " (" << modelId << ")";

    ProviderRowParts::addToggleAndStatus (*this, toggle, caption, enabled, [this] { toggleClicked(); }, statusLabel);
    // This reads hasApiKey and requiresApiKey, which the initialiser list has already set, and
    // needs the status label prepared by the call above.
    showConfiguredStatus (authStatus, enabled);

    ProviderRowParts::addRemoveButton (*this, removeButton, custom, [this] { removeClicked(); });

    keyField.setPasswordCharacter ((juce::juce_wchar) '*');
    if (keysInMemory)
        styleSettingsTextEditor (keyField, hasApiKey ? "Key kept until the backend stops (enter new to replace)"
                                                     : "Paste API key (kept until the backend stops)");
    else
        styleSettingsTextEditor (keyField, hasApiKey ? "Key saved in OS Credential Manager (enter new to replace)"
                                                     : "Paste API key (stored in OS Credential Manager)");

    if (keysInMemory)
        statusLabel.setTooltip ("The backend has no credential store here: a saved key lasts until it stops");
    addAndMakeVisible (keyField);

    styleSettingsButton (saveKeyButton, true);
    saveKeyButton.onClick = [this] { saveKeyClicked(); };
    addAndMakeVisible (saveKeyButton);

    styleSettingsButton (clearKeyButton, false);
    // There is nothing to clear without a stored key. Saving a key from this row does not enable
    // the button, because hasApiKey stays as constructed.
    clearKeyButton.setEnabled (hasApiKey);
    clearKeyButton.onClick = [this] { clearKeyClicked(); };
    addAndMakeVisible (clearKeyButton);

    styleSettingsButton (testButton, false);
    testButton.onClick = [this] { testClicked(); };
    addAndMakeVisible (testButton);
}

juce::String Row::nameForStatus() const { return ProviderRowParts::nameFor (displayName, providerId); }

void Row::setStatus (const juce::String& text, juce::uint32 colour) { ProviderRowParts::setStatus (statusLabel, text, colour); }

// The order of the tests decides the label: disabled wins over a saved key, and a saved key wins
// over whatever authStatus says about keys. With no key on an enabled row that does not require
// one, "missing_key" still gives [Missing Key], while "ready" ends at [Key Optional].
void Row::showConfiguredStatus (const juce::String& authStatus, bool enabled)
{
    if (! enabled || authStatus == "disabled")
        setStatus ("[Disabled]", C::dimText);
    else if (hasApiKey)
        setStatus ("[Key Saved]", C::success);
    else if (authStatus == "keyring_locked")
        showKeyringLocked();
    else if (requiresApiKey || authStatus == "missing_key")
        setStatus ("[Missing Key]", C::warning);
    else
        setStatus ("[Key Optional]", C::success);
}

// Only the listed results change the label. An unknown status, or "ready" with available false,
// leaves the previous text standing.
void Row::applyProbeStatus (const juce::String& authStatus, bool available)
{
    if (authStatus == "ready" && available)
        setStatus (hasApiKey ? "[Key Saved | Ready]" : "[Ready]", C::success);
    else if (authStatus == "missing_key")
        setStatus ("[Missing Key]", C::warning);
    else if (authStatus == "keyring_locked")
        showKeyringLocked();
    else if (authStatus == "auth_required")
        setStatus ("[Auth Failed]", C::warning);
    else if (authStatus == "error")
        setStatus ("[Error]", C::error);
}

// A stored key the locked keyring holds back is no missing key: the user unlocks, not re-enters it.
void Row::showKeyringLocked()
{
    setStatus ("[Keyring Locked]", C::warning);
    statusLabel.setTooltip ("The keyring holding this key is locked. Unlock it, then open this page again to use the key.");
}

void Row::setTestBusy (bool busy) { ProviderRowParts::setBusy (testButton, busy, "Testing...", "Test"); }

void Row::toggleClicked()
{
    // The var takes a counted reference to this object and frees it, so it must not be deleted
    // here. JUCE flips a toggle button before it calls onClick, so getToggleState already gives
    // the state the user asked for.
    auto* value = new juce::DynamicObject();
    value->setProperty ("provider_id", providerId);
    value->setProperty ("enabled", toggle.getToggleState());
    content.getLink().sendSettingsUpdate ("toggle_provider_instance", juce::var (value));
}

void Row::removeClicked() { content.getLink().sendSettingsUpdate ("remove_provider_instance", providerId); }

void Row::saveKeyClicked()
{
    const auto key = keyField.getText().trim();

    if (key.isEmpty())
        return;

    // The key has to be copied out before this line, since clearing the field discards the text.
    // Input of spaces alone has returned above and stays in the field.
    keyField.clear();
    tab.setStatusText ("Saving API key for " + nameForStatus() + "...", juce::Colour (C::dimText));

    if (auto& send = content.getLink().onProviderKeySet)
        send (providerId, key);
}

void Row::clearKeyClicked()
{
    // Text typed but not yet saved is dropped as well, so it cannot be mistaken for a key that
    // survived the clearing.
    keyField.clear();
    tab.setStatusText ("Clearing API key for " + nameForStatus() + "...", juce::Colour (C::dimText));

    if (auto& send = content.getLink().onProviderKeyDelete)
        send (providerId);
}

void Row::testClicked()
{
    ProviderRowParts::startProbe (tab, content, providerId, testButton, "Testing " + nameForStatus() + "...");
}

void Row::paint (juce::Graphics& g) { paintSettingsCard (g, getWidth(), getHeight()); }

// Places two lines from right to left, with `right` as the edge still free. Every width and gap is
// capped by the space left of it, so `right` never drops below the margin of 6 and narrow rows
// shrink controls to zero instead of overlapping them. At width 400 a custom row puts Remove at
// 332 to 394, the status at 202 to 326 and the toggle at 6 to 196.
void Row::resized()
{
    const int w = getWidth(), h = getHeight();
    const int t = juce::jmax (0, juce::jmin (h - 8, 24));
    const int c = juce::jmax (0, w - 12);
    int right = 6 + c;

    if (custom)
    {
        const int removeWidth = juce::jmin (c, 62);
        removeButton.setBounds (right - removeWidth, 5, removeWidth, juce::jmax (0, t - 2));
        right -= removeWidth;
        right -= juce::jmin (juce::jmax (0, right - 6), 6);
    }

    const int labelWidth = juce::jmin (juce::jmax (0, right - 6), 124);
    statusLabel.setBounds (right - labelWidth, 4, labelWidth, t);
    right -= labelWidth;
    right -= juce::jmin (juce::jmax (0, right - 6), 6);
    toggle.setBounds (6, 4, juce::jmax (0, right - 6), t);

    // At the standard height of 62, t is 24 and the gap 4, so the second line starts at 32 and is
    // 24 high. In a lower row the second line gives up its height first.
    const int gap = juce::jmax (0, juce::jmin (h - 8 - t, 4));
    const int y2 = 4 + t + gap;
    const int h2 = juce::jmax (0, juce::jmin (h - 8 - t - gap, 24));
    right = 6 + c;

    for (auto* button : { &testButton, &clearKeyButton, &saveKeyButton })
    {
        const int bw = juce::jmin (juce::jmax (0, right - 6), 68);
        button->setBounds (right - bw, y2, bw, h2);
        right -= bw;

        // Save Key is the last button placed, and the wider gap of 6 after the loop separates it
        // from the key field. At width 400 the field ends at 176 and Save Key starts at 182.
        if (button != &saveKeyButton)
            right -= juce::jmin (juce::jmax (0, right - 6), 4);
    }

    right -= juce::jmin (juce::jmax (0, right - 6), 6);
    keyField.setBounds (6, y2, juce::jmax (0, right - 6), h2);
}
