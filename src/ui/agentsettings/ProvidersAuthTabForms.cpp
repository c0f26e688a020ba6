/*
 * These handlers turn what is typed or picked on the providers page into one provider-instance
 * object and pass it through sendInstance to the settings link. Input that gives no usable
 * instance ends the handler before anything is sent. Only after a successful send does a handler
 * report in the status line, and the two typed forms then clear their fields. A failed send leaves
 * the input in place for another try.
 */
#include "ui/agentsettings/ProvidersAuthTab.h"

#include "ui/agentsettings/AgentSettingsStyle.h"
#include "ui/agentsettings/ProviderInstanceText.h"

// The two add-instance forms of the providers page. Each builds one provider-instance object and
// sends it as an upsert; the new row appears with the next settings snapshot.

using Tab = AgentSettingsContent::ProvidersAuthTab;

void Tab::applyPresetHints()
{
    const auto& preset = ProviderInstanceText::presetFor (presetBox.getSelectedId());
    const juce::Colour hint (AgentSettingsColours::placeholder);
    baseUrlEditor.setTextToShowWhenEmpty (ProviderInstanceText::baseUrlHint (preset), hint);
    modelIdEditor.setTextToShowWhenEmpty (ProviderInstanceText::modelHint (preset), hint);
    // setTextToShowWhenEmpty only stores the text and colour, so without these repaints the
    // previous preset's hint could stay on screen.
    baseUrlEditor.repaint();
    modelIdEditor.repaint();
}

bool Tab::sendInstance (const juce::var& instance)
{
    return owner.getLink().sendSettingsUpdate ("upsert_provider_instance", instance);
}

void Tab::addByokInstance()
{
    const auto name = instanceNameEditor.getText().trim();

    // A name of blanks only is empty after trimming and ends here, with no message.
    if (name.isEmpty())
        return;

    const auto instance = ProviderInstanceText::buildByokInstance (name, presetBox.getSelectedId(),
                                                                   modelIdEditor.getText(), baseUrlEditor.getText());

    if (! sendInstance (instance))
        return;

    setStatusText ("Added BYOK provider instance: " + name, juce::Colour (AgentSettingsColours::success));
    instanceNameEditor.clear();
    modelIdEditor.clear();
    baseUrlEditor.clear();
}

void Tab::addRegistryInstance()
{
    // Combo ids start at 1 because JUCE uses 0 for no selection: id 3 means registry[2], and no
    // selection gives -1, which the range check rejects.
    const int index = registryBox.getSelectedId() - 1;

    if (index < 0 || index >= (int) registry.size())
        return;

    const auto& e = registry[(size_t) index];
    juce::Array<juce::var> args;

    for (const auto& a : e.args)
        args.add (a);

    // The object has no owner until juce::var (o) takes it below, so an early return added in
    // between would leak it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("provider_id", e.registryId);
    o->setProperty ("display_name", e.displayName);
    o->setProperty ("driver_kind", e.driverKind);
    o->setProperty ("provider_preset", e.providerPreset);
    o->setProperty ("command", e.command);
    o->setProperty ("args", args);
    o->setProperty ("base_url", e.baseUrl);
    o->setProperty ("model_id", e.defaultModel);
    // A byok_http entry needs a key unless its preset is openai_compatible; an entry with another
    // driver kind is sent with false.
    o->setProperty ("requires_api_key", e.driverKind == "byok_http" && e.providerPreset != "openai_compatible");
    o->setProperty ("enabled", true);
    o->setProperty ("custom", true);

    if (sendInstance (juce::var (o)))
        setStatusText ("Added from Registry: " + e.displayName, juce::Colour (AgentSettingsColours::success));
}

void Tab::addCustomAcpHost()
{
    const auto instance = ProviderInstanceText::buildCustomAcpHost (customNameEditor.getText(), commandEditor.getText(),
                                                                    envEditor.getText());

    // A builder result that is not an object counts as unusable input and must not reach
    // sendInstance.
    if (instance.getDynamicObject() == nullptr || ! sendInstance (instance))
        return;

    // The message reads the name from the editor, so it has to come before the clearing.
    setStatusText ("Added custom ACP host: " + customNameEditor.getText().trim(),
                   juce::Colour (AgentSettingsColours::success));
    customNameEditor.clear();
    commandEditor.clear();
    envEditor.clear();
}
