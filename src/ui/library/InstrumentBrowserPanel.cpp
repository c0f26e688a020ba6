#include "ui/library/InstrumentBrowserPanel.h"

#include "ui/Palette.h"

InstrumentBrowserPanel::InstrumentBrowserPanel (juce::AudioDeviceManager* devices)
    : deviceManager (devices)
{
}

void InstrumentBrowserPanel::beginScan (bool force)
{
    if (scanning && !force)
        return;

    scanning = true;
    scanProgress = 0.0f;
    scanText = "Scanning instrument library...";
    repaint();
}

void InstrumentBrowserPanel::onScanProgress (float percent, const juce::String& message)
{
    if (!scanning)
        return;

    scanProgress = juce::jlimit (0.0f, 1.0f, percent);
    scanText = juce::String (juce::roundToInt (scanProgress * 100.0f)) + "% - "
               + (message.isNotEmpty() ? message : juce::String ("Scanning instrument library..."));
    repaint();
}

void InstrumentBrowserPanel::onScanFailed (const juce::String& message)
{
    scanning = false;
    scanText = message.isNotEmpty() ? message : juce::String ("Instrument scan could not complete");
    repaint();
}

void InstrumentBrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("Instrument Library", 12, 10, getWidth() - 24, 22, juce::Justification::centredLeft);
    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (12.0f);
    g.drawText (scanText, 12, 36, getWidth() - 24, 18, juce::Justification::centredLeft, true);
}
