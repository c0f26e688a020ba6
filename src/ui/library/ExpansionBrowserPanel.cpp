#include "ui/library/ExpansionBrowserPanel.h"

#include "ui/Palette.h"

void ExpansionBrowserPanel::setCatalog (hxv::InstrumentCatalog* newCatalog) { catalog = newCatalog; }

void ExpansionBrowserPanel::setPackFilter (const juce::String& packId)
{
    packFilter = packId.isNotEmpty() ? packId : juce::String ("__all__");
}

void ExpansionBrowserPanel::refreshCatalogView() { repaint(); }

void ExpansionBrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("Expansion Packs", 12, 10, getWidth() - 24, 22, juce::Justification::centredLeft);
}
