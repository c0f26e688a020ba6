/*
 * Draws the mastering window and turns its buttons into requests to the owner, who supplies data
 * through std::function hooks and hears events through the listener list. Showing the panel
 * re-reads the chain and starts a timer that polls the meters; hiding it stops the timer. A chosen
 * reference file goes out to the listeners, and its progress or outcome comes back through the
 * setReference methods, which store two strings and repaint. resized computes the three areas that
 * paint fills.
 */
#include "ui/mastering/MasteringSuitePanel.h"

#include "ui/Palette.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
// Gives "-inf" at or below 0.00001, which is -100 dB. The negated comparison also catches NaN. A
// gain of 0.5 gives "-6.0".
juce::String dbText (float linear)
{
    if (! (linear > 0.00001f))
        return "-inf";

    return juce::String (juce::Decibels::gainToDecibels (linear), 1);
}

float meterFraction (float linear)
{
    // -60..0 dBFS across the bar.
    const auto db = linear > 0.0f ? juce::Decibels::gainToDecibels (linear) : -100.0f;
    // A gain of 0.5 is about -6 dB and fills 0.9 of the bar; 0.001 is -60 dB and leaves it empty.
    // The -100 used for silence clamps to 0, and gains above 1.0 clamp to a full bar.
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}
} // namespace

MasteringSuitePanel::MasteringSuitePanel()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    glueButton.setTooltip ("Puts the glue compressor and limiter chain on the master bus");
    glueButton.onClick = [this]
    {
        // The hook runs first, then the chain is read again, so the panel already holds the new
        // names when the listeners are told.
        if (onApplyMasterGlue)
            onApplyMasterGlue();

        refreshMasterChain();
        listeners.call ([] (Listener& l) { l.masteringSettingsChanged(); });
    };
    editChainButton.setTooltip ("Opens the FX chain of the master bus");
    editChainButton.onClick = [this]
    {
        if (onEditMasterChain)
            onEditMasterChain();
    };
    analyzeButton.setTooltip ("Analyzes a reference track for tempo, key and mastering hints");
    analyzeButton.onClick = [this] { analyzeClicked(); };

    for (auto* button : { &glueButton, &editChainButton, &analyzeButton })
        addAndMakeVisible (*button);
}

MasteringSuitePanel::~MasteringSuitePanel() { stopTimer(); }

void MasteringSuitePanel::refreshMasterChain()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An unset hook counts as an empty chain, which paint reports as no effects.
    chainNames = readMasterChain ? readMasterChain() : juce::StringArray();
    repaint();
}

void MasteringSuitePanel::analyzeClicked()
{
    // The answer may come after the panel is gone, so the callback holds a SafePointer instead of
    // a bare this. A cancelled dialog yields an empty File, which fails existsAsFile and ends the
    // request silently.
    auto chosen = [safeThis = juce::Component::SafePointer<MasteringSuitePanel> (this)] (const juce::File& file)
    {
        if (safeThis == nullptr || ! file.existsAsFile())
            return;

        safeThis->listeners.call ([&file] (Listener& l) { l.masteringReferenceAnalyzeRequested (file); });
    };

    if (chooseReferenceFile)
    {
        chooseReferenceFile (chosen);
        return;
    }

    // Kept in a member because the dialog is asynchronous: a local chooser would be destroyed on
    // return, before the user has picked anything.
    chooser = std::make_unique<juce::FileChooser> ("Choose a reference track", juce::File(),
                                                   "*.wav;*.wave;*.flac;*.mp3;*.aiff;*.aif;*.ogg");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
}

void MasteringSuitePanel::setReferenceAnalyzing (const juce::String& fileName)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Has to be non-empty, as paint takes an empty state to mean that no reference was chosen.
    referenceState = "Queued / analyzing";
    referenceDetail = "Analyzing \"" + fileName + "\"";
    repaint();
}

void MasteringSuitePanel::setReferenceHints (const juce::String& summary, const juce::String& hints)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // With an empty summary paint falls back to the prompt and does not draw the hints.
    referenceState = summary;
    referenceDetail = hints;
    repaint();
}

void MasteringSuitePanel::setReferenceAnalyzeFailed (const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    referenceState = "Analyze failed";
    referenceDetail = message;
    repaint();
}

juce::String MasteringSuitePanel::getLevelText() const { return "Level " + dbText (reading.level) + " dBFS"; }

juce::String MasteringSuitePanel::getPeakText() const { return "Peak " + dbText (heldPeak) + " dBFS"; }

void MasteringSuitePanel::visibilityChanged()
{
    if (isVisible())
    {
        // The chain is not polled by the timer, so it is read again each time the panel appears.
        refreshMasterChain();
        startTimerHz (15);
    }
    else
    {
        stopTimer();
    }
}

void MasteringSuitePanel::timerCallback()
{
    if (! readMaster)
        return;

    // Each tick without a higher peak multiplies the held value by 0.92, about -0.72 dB, or nearly
    // 11 dB per second at 15 ticks. A peak of 1.0 reads 0.92 and then 0.85 on the next two ticks.
    reading = readMaster();
    // The peak readout falls back slowly so a short transient stays readable.
    heldPeak = juce::jmax (reading.peak, heldPeak * 0.92f);
    // Chain and reference changes repaint the whole panel themselves, so a tick needs only the
    // meters.
    repaint (meterArea);
}

void MasteringSuitePanel::resized()
{
    auto area = getLocalBounds().reduced (16);
    area.removeFromTop (36);

    meterArea = area.removeFromTop (90);
    area.removeFromTop (12);

    // At 600 x 600 the margins, title and meters leave 430 pixels: the chain gets 430 / 2 - 20 =
    // 195 and, after the 12 pixel gap, the reference gets 223.
    chainArea = area.removeFromTop (juce::jmax (160, area.getHeight() / 2 - 20));
    // Cutting the button row out of chainArea itself keeps the painted names from running beneath
    // the buttons; referenceArea is treated the same way below.
    auto buttons = chainArea.removeFromBottom (30);
    glueButton.setBounds (buttons.removeFromLeft (140));
    buttons.removeFromLeft (8);
    editChainButton.setBounds (buttons.removeFromLeft (160));
    area.removeFromTop (12);

    referenceArea = area;
    analyzeButton.setBounds (referenceArea.removeFromBottom (30).removeFromLeft (180));
}

void MasteringSuitePanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    UI::PaintedText::draw (g, "Mastering Suite", 16, 12, getWidth() - 32, 24, juce::Justification::centredLeft);

    // Master output meters.
    auto meters = meterArea;
    // The rectangle cut up here is a copy, as are those for the chain and the reference.
    // removeFromTop shrinks what it is called on, and the stored areas must survive until the next
    // paint.
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    UI::PaintedText::draw (g, "Master Output", meters.removeFromTop (20), juce::Justification::centredLeft);

    const auto drawBar = [&g] (juce::Rectangle<int> row, const juce::String& text, float fraction, juce::Colour colour)
    {
        auto label = row.removeFromLeft (170);
        g.setColour (Palette::colour (Palette::primaryText));
        g.setFont (juce::Font (12.0f));
        UI::PaintedText::draw (g, text, label, juce::Justification::centredLeft);
        // A 30 pixel row leaves a bar 18 pixels high.
        auto bar = row.reduced (0, 6).toFloat();
        g.setColour (Palette::colour (Palette::trackBackground));
        g.fillRoundedRectangle (bar, 3.0f);
        g.setColour (colour);
        g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * fraction), 3.0f);
    };

    drawBar (meters.removeFromTop (30), getLevelText(), meterFraction (reading.level), juce::Colour (Palette::success));
    // Turns to the error colour above 0.89, about -1 dBFS, judged on the held peak so that a brief
    // over stays visible for a moment.
    drawBar (meters.removeFromTop (30), getPeakText(), meterFraction (heldPeak),
             heldPeak > 0.89f ? juce::Colour (Palette::error) : juce::Colour (Palette::warning));

    // The master bus chain.
    auto chain = chainArea;
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    UI::PaintedText::draw (g, "Master Chain", chain.removeFromTop (22), juce::Justification::centredLeft);
    g.setFont (juce::Font (12.0f));

    if (chainNames.isEmpty())
    {
        g.setColour (Palette::colour (Palette::secondaryText));
        UI::PaintedText::draw (g, "No effects on the master bus", chain.removeFromTop (20), juce::Justification::centredLeft);
    }

    // Rows are drawn while more than 20 pixels remain. In the 600 x 600 case 165 - 22 = 143 pixels
    // are left, enough for seven names; later ones are not drawn.
    for (int i = 0; i < chainNames.size() && chain.getHeight() > 20; ++i)
        UI::PaintedText::draw (g, juce::String (i + 1) + ". " + chainNames[i], chain.removeFromTop (20), juce::Justification::centredLeft);

    // The reference analysis.
    auto reference = referenceArea;
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    UI::PaintedText::draw (g, "Reference", reference.removeFromTop (22), juce::Justification::centredLeft);

    if (referenceState.isEmpty())
    {
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (juce::Font (12.0f));
        UI::PaintedText::draw (g, "Choose a reference track to compare against", reference.removeFromTop (20),
                               juce::Justification::centredLeft);
        return;
    }

    g.setFont (juce::Font (12.0f, juce::Font::bold));
    UI::PaintedText::draw (g, "Reference: " + referenceState, reference.removeFromTop (20), juce::Justification::centredLeft);
    g.setFont (juce::Font (12.0f));
    g.setColour (Palette::colour (Palette::primaryText).withAlpha (0.8f));
    UI::PaintedText::drawFitted (g, referenceDetail, reference.removeFromTop (60), juce::Justification::topLeft, 3);
}
