// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/mixer/FXChainPanel.h"

#include "project/Identifiers.h"
#include "ui/Palette.h"

namespace
{
bool isTrackKey (const juce::String& key)
{
    return key.startsWith ("track_") || key.startsWith ("audio_track_");
}
} // namespace

FXChainPanel::FXChainPanel()
{
    strip.addListener (this);
    parameterPanel.addListener (this);
    addAndMakeVisible (strip);
    addAndMakeVisible (parameterPanel);
    showSelectedChain();
}

FXChainPanel::~FXChainPanel()
{
    strip.removeListener (this);
    parameterPanel.removeListener (this);
}

void FXChainPanel::setProjectState (Project::ProjectState* state) { project = state; }

void FXChainPanel::reloadChainsFromProject()
{
    if (project == nullptr)
        return;

    const juce::ScopedValueSetter<bool> quiet (suppressNotifications, true);

    for (const auto* bus : { "master", "drums", "bass", "melodic" })
        chains[bus] = parseFxChain (project->fxBusToJson (bus));

    for (auto it = chains.begin(); it != chains.end();)
        it = isTrackKey (it->first) ? chains.erase (it) : std::next (it);

    for (const auto& node : project->getTree().getChildWithName (Project::IDs::FX_CHAINS))
    {
        if (!node.hasType (Project::IDs::FX_BUS))
            continue;

        const auto key = node.getProperty (Project::IDs::bus).toString().trim();

        if (isTrackKey (key))
            chains[key] = parseFxChain (project->fxBusToJson (key));
    }

    refreshTargets();
    showSelectedChain();
}

juce::var FXChainPanel::exportChains() const
{
    auto* object = new juce::DynamicObject();

    for (const auto& [key, chain] : chains)
        object->setProperty (key, chainToVar (chain));

    return juce::var (object);
}

juce::Array<FXUnit> FXChainPanel::getChain (const juce::String& key) const
{
    const auto it = chains.find (key);
    return it != chains.end() ? it->second : juce::Array<FXUnit>();
}

void FXChainPanel::setChainForKey (const juce::String& key, const juce::Array<FXUnit>& units)
{
    chains[key] = units;

    if (key == selectedKey)
        showSelectedChain();

    repaint();

    if (!suppressNotifications)
        listeners.call ([this] (Listener& l) { l.chainsChanged (this); });
}

void FXChainPanel::selectTarget (const juce::String& key)
{
    if (selectedKey == key)
        return;

    selectedKey = key;
    showSelectedChain();
    repaint();
}

void FXChainPanel::showSelectedChain()
{
    const auto keep = parameterPanel.isShowingModule() ? parameterPanel.getShownModule().id : juce::String();
    strip.setTitle (selectedKey);
    strip.setUnits (getChain (selectedKey));

    if (!strip.selectUnitById (keep))
        strip.selectFirstUnit();
}

void FXChainPanel::storeEditedChain()
{
    const auto units = strip.getDescriptors();
    chains[selectedKey] = units;

    if (project != nullptr)
        project->setFxChainFromJson (selectedKey, juce::JSON::toString (chainToVar (units), true));

    listeners.call ([this] (Listener& l) { l.chainEdited (this, selectedKey); });
}

void FXChainPanel::chainEdited (FXChainStrip*)
{
    storeEditedChain();

    if (auto* selected = strip.getSelectedUnit())
        parameterPanel.setModuleActive (selected->getDescriptor().enabled);
}

void FXChainPanel::unitSelected (FXChainStrip*, FXUnitComponent* unit)
{
    if (unit != nullptr)
        parameterPanel.showModule (unit->getDescriptor());
    else
        parameterPanel.clearModule();
}

void FXChainPanel::parameterChanging (const juce::String& unitId, const juce::String& parameterId, float value)
{
    // Live values go to the engine alone; the project records the value once it is committed.
    strip.setUnitParameter (unitId, parameterId, value);
    listeners.call ([&] (Listener& l) { l.moduleParameterChanged (selectedKey, unitId, parameterId, value); });
}

void FXChainPanel::parameterCommitted (const juce::String& unitId, const juce::String& parameterId, float value)
{
    strip.setUnitParameter (unitId, parameterId, value);
    storeEditedChain();
}

void FXChainPanel::resized()
{
    auto area = getLocalBounds().reduced (8, 0);
    area.removeFromTop (30);
    strip.setBounds (area.removeFromTop (juce::jmin (110, area.getHeight())));
    area.removeFromTop (juce::jmin (6, area.getHeight()));
    parameterPanel.setBounds (area.withTrimmedBottom (juce::jmin (6, area.getHeight())));
}

void FXChainPanel::refreshTargets() { repaint(); }

void FXChainPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText ("FX Chain - " + selectedKey, 10, 6, getWidth() - 20, 20, juce::Justification::centredLeft, true);
}
