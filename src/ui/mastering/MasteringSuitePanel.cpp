#include "ui/mastering/MasteringSuitePanel.h"

#include "ui/Palette.h"

void MasteringSuitePanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("Mastering Suite", 12, 10, getWidth() - 24, 22, juce::Justification::centredLeft);

    if (referenceState.isEmpty())
        return;

    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("Reference: " + referenceState, 12, 40, getWidth() - 24, 18, juce::Justification::centredLeft);
    g.setFont (juce::Font (12.0f));
    g.setColour (Palette::colour (Palette::primaryText).withAlpha (0.8f));
    g.drawFittedText (referenceDetail, 12, 60, getWidth() - 24, 54, juce::Justification::topLeft, 3);
}

void MasteringSuitePanel::setReferenceAnalyzing (const juce::String& fileName)
{
    referenceState = "Queued / analyzing";
    referenceDetail = "Analyzing \"" + fileName + "\"";
    repaint();
}

void MasteringSuitePanel::setReferenceHints (const juce::String& summary, const juce::String& hints)
{
    referenceState = summary;
    referenceDetail = hints;
    repaint();
}

void MasteringSuitePanel::setReferenceAnalyzeFailed (const juce::String& message)
{
    referenceState = "Analyze failed";
    referenceDetail = message;
    repaint();
}
