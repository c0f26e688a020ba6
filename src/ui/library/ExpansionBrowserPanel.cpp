#include "ui/library/ExpansionBrowserPanel.h"

#include "backend/InstrumentMatch.h"
#include "ui/Palette.h"

void ExpansionBrowserPanel::setCatalog (hxv::InstrumentCatalog* newCatalog) { catalog = newCatalog; }

void ExpansionBrowserPanel::setPackFilter (const juce::String& packId)
{
    packFilter = packId.isNotEmpty() ? packId : juce::String ("__all__");
}

void ExpansionBrowserPanel::refreshCatalogView() { repaint(); }

void ExpansionBrowserPanel::setExpansionList (const juce::String& json)
{
    expansionNames.clear();
    const auto parsed = juce::JSON::parse (json);
    const auto* list = parsed.isArray() ? parsed.getArray() : parsed.getProperty ("expansions", {}).getArray();

    if (list != nullptr)
        for (const auto& item : *list)
            if (const auto name = item.getProperty ("name", item.getProperty ("id", {})).toString().trim(); name.isNotEmpty())
                expansionNames.add (name);

    repaint();
}

void ExpansionBrowserPanel::showExpansionInstruments (const juce::String& json)
{
    const auto parsed = juce::JSON::parse (json);
    const auto* list = parsed.isArray() ? parsed.getArray() : parsed.getProperty ("instruments", {}).getArray();
    instrumentsText = juce::String (list != nullptr ? list->size() : 0) + " instruments";
    repaint();
}

void ExpansionBrowserPanel::showResolveResult (const juce::String& json)
{
    const auto match = parseInstrumentMatch (juce::JSON::parse (json));
    const auto type = match.matchType.toLowerCase();

    if (match.path.isEmpty())
        resolutionText = "Resolution: no match found - manual browse needed.";
    else if (type == "default" || type.contains ("fallback"))
        resolutionText = "Resolution: fallback/default suggestion returned - manual browse may still be needed.";
    else
        resolutionText = "Resolution: matched " + match.name;

    repaint();
}

void ExpansionBrowserPanel::showResolving (const juce::String& instrument, const juce::String& genre)
{
    resolutionText = "Resolving " + instrument + (genre.isNotEmpty() ? " (" + genre + ")" : juce::String()) + "...";
    repaint();
}

void ExpansionBrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("Expansion Packs", 12, 10, getWidth() - 24, 22, juce::Justification::centredLeft);

    g.setFont (juce::Font (12.0f));
    int y = 40;

    for (const auto& name : expansionNames)
    {
        if (y > getHeight() - 60)
            break;

        g.drawText (name, 12, y, getWidth() - 24, 18, juce::Justification::centredLeft);
        y += 20;
    }

    g.setColour (Palette::colour (Palette::secondaryText));

    if (expansionNames.isEmpty())
        g.drawText ("No expansion packs listed yet", 12, y, getWidth() - 24, 18, juce::Justification::centredLeft);

    g.drawText (resolutionText, 12, getHeight() - 30, getWidth() - 24, 18, juce::Justification::centredLeft);
}
