/*
 * Rebuilds the provider box from the backend's JSON list and keeps the current choice if the new
 * list still has it, with each provider's sign-in state shown as a bracketed tag.
 */
#include "ui/prompt/PromptPanel.h"

#include "util/Json.h"
#include "util/ThreadChecks.h"

// The backend's provider list and the agent settings replies the panel keeps for its settings dialog.

namespace
{
juce::String statusSuffix (const juce::String& status, bool available)
{
    if (status == "missing_key")
        return " [BYOK Key Needed]";
    if (status == "auth_required")
        return " [Sign In]";
    // An empty status falls back on the available flag: empty with false gives " [Setup]", empty
    // with true gives no tag.
    if (status == "not_installed" || (status.isEmpty() && ! available))
        return " [Setup]";
    if (status == "disabled")
        return " [Disabled]";

    return {};
}
} // namespace

void PromptPanel::handleAgentProviders (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto parsed = util::parseJson (json);
    const auto* providers = parsed.getProperty ("providers", {}).getArray();

    // A malformed or empty list leaves the present box as it is.
    if (parsed.getDynamicObject() == nullptr || providers == nullptr || providers->isEmpty())
        return;

    // Read before the box and ids are cleared, because the current selection goes with them.
    const auto wanted = customProviderId.isNotEmpty() ? customProviderId : getSelectedProviderId();
    providerBox.clear (juce::dontSendNotification);
    providerIds.clear();
    int selected = 0;
    bool found = false;

    for (const auto& p : *providers)
    {
        if (p.getDynamicObject() == nullptr)
            continue;

        const auto id = p.getProperty ("provider_id", {}).toString();

        if (id.isEmpty())
            continue;

        auto label = p.getProperty ("display_name", {}).toString();
        const auto status = p.getProperty ("auth_status", {}).toString().trim().toLowerCase();
        providerIds.add (id);

        if (label.isEmpty())
            label = id;

        // Stored before the tag is added, so looked-up names stay plain.
        providerLabels[id.toLowerCase().toStdString()] = label;

        if (id != "orvane_local")
            label += statusSuffix (status, (bool) p.getProperty ("available", false));

        // JUCE reserves item id 0, so ids run from 1 and the id at index n belongs to
        // providerIds[n].
        providerBox.addItem (label, providerIds.size());

        if (id.equalsIgnoreCase (wanted))
        {
            selected = providerIds.size() - 1;
            found = true;
        }
    }

    // A custom id stays wanted until some list contains it.
    if (found)
        customProviderId.clear();

    if (! providerIds.isEmpty())
    {
        providerBox.setSelectedItemIndex (selected, juce::dontSendNotification);
        providerId = getSelectedProviderId();
        providerLabel = providerBox.getText();
    }

    resized();
}
