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

FXChainPanel::~FXChainPanel() = default;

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
    repaint();

    if (!suppressNotifications)
        listeners.call ([this] (Listener& l) { l.chainsChanged (this); });
}

void FXChainPanel::selectTarget (const juce::String& key)
{
    selectedKey = key;
    repaint();
}

void FXChainPanel::refreshTargets() { repaint(); }

void FXChainPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText ("FX Chain - " + selectedKey,
                10,
                6,
                getWidth() - 20,
                20,
                juce::Justification::centredLeft,
                true);

    const auto chain = getChain (selectedKey);
    g.setFont (12.0f);

    for (int i = 0; i < chain.size(); ++i)
    {
        const auto cell = juce::Rectangle<int> (10 + i * 128, 34, 120, 60);
        g.setColour (Palette::colour (chain[i].enabled ? Palette::buttonFace : Palette::trackBackground));
        g.fillRoundedRectangle (cell.toFloat(), 4.0f);
        g.setColour (Palette::colour (Palette::primaryText));
        g.drawText (chain[i].displayName, cell.reduced (6), juce::Justification::centred, true);
    }

    if (chain.isEmpty())
    {
        g.setColour (Palette::colour (Palette::secondaryText));
        g.drawText ("No effects on this chain",
                    getLocalBounds().withTrimmedTop (28),
                    juce::Justification::centred);
    }
}
