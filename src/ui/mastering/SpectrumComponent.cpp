/*
 * Draws an analyser's bars, held peaks and levels, fed either by the song's master bus (source 0)
 * or by a capture of the computer's output (source 1). useExternalSource changes between them in
 * an order that keeps the two feeds from overlapping. While the component is visible a 30 Hz timer
 * updates the analyser and repaints; paint itself only reads what the last update left there.
 */
#include "ui/mastering/SpectrumComponent.h"

#include "ui/Palette.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

SpectrumComponent::SpectrumComponent()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    popOutButton.setTooltip ("Show the tonal balance in its own window");
    popOutButton.onClick = [this]
    {
        if (onPopOutRequested)
            onPopOutRequested();
    };
    addAndMakeVisible (popOutButton);

    externalButton.setClickingTogglesState (true);
    externalButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1e90ff));
    externalButton.setTooltip ("Analyse what the computer plays (any application) instead of the song's master bus");
    // The button has already flipped itself when onClick runs, so its toggle state is the source
    // the user now wants.
    externalButton.onClick = [this] { useExternalSource (externalButton.getToggleState()); };
    addAndMakeVisible (externalButton);
}

SpectrumComponent::~SpectrumComponent()
{
    stopTimer();
    // Ends the capture while all members still exist, since its callback pushes into an analyser.
    externalSource.stop();
}

// Returns the source actually in use, not the one asked for: true only if the capture started.
bool SpectrumComponent::useExternalSource (bool external)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! external)
    {
        // The mirror image of the way in: the capture is stopped before the master feed is let
        // back.
        externalSource.stop();
        setAnalysisSource (0);
    }
    else
    {
        // The master feed leaves the analyser before the capture thread starts feeding it.
        setAnalysisSource (1);
        if (! externalSource.start())
        {
            // A failed start returns to the song, and clearing the flag makes the button pop back
            // up and the result false.
            setAnalysisSource (0);
            external = false;
        }
    }
    // Sent without notification, or setting the state would run onClick and enter this method
    // again.
    externalButton.setToggleState (external, juce::dontSendNotification);
    repaint();
    return external;
}

juce::String SpectrumComponent::getSourceStatusText() const
{
    // An empty text tells paint to leave out the source line.
    return getAnalysisSource() == 1 ? externalSource.getStatusText() : juce::String();
}

void SpectrumComponent::setFloating (bool shouldFloat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    floating = shouldFloat;
    popOutButton.setButtonText (floating ? "Dock" : "Pop Out");
}

bool SpectrumComponent::analyseNow() { return analyser.update(); }

// A hidden view neither updates the analyser nor repaints; its last bars stay until it shows
// again.
void SpectrumComponent::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void SpectrumComponent::timerCallback()
{
    analyseNow();
    repaint();
}

void SpectrumComponent::resized()
{
    // At width 400 the buttons span 310 to 392 and 224 to 306, with 4 pixels between them. A
    // change here also affects the 190 pixels paint trims from the header to keep the source text
    // clear of them.
    popOutButton.setBounds (getWidth() - 90, 6, 82, 22);
    externalButton.setBounds (getWidth() - 176, 6, 82, 22);
}

void SpectrumComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::windowBackground));

    auto area = getLocalBounds().reduced (8);
    auto header = area.removeFromTop (24);
    auto readouts = area.removeFromBottom (22);
    auto plot = area.reduced (0, 4);

    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (12.0f);
    UI::PaintedText::draw (g, "Tonal Balance" + (genreName.isNotEmpty() ? " - " + genreName : juce::String()), header,
                           juce::Justification::centredLeft);
    if (const auto source = getSourceStatusText(); source.isNotEmpty())
    {
        const auto detail = externalSource.getDetailText();
        // Any detail text from the capturer turns the line red and is appended to the status.
        g.setColour (detail.isNotEmpty() ? juce::Colour (0xffff6b6b) : Palette::colour (Palette::primaryText));
        UI::PaintedText::draw (g, source + (detail.isNotEmpty() ? " - " + detail : juce::String()),
                               header.withTrimmedLeft (header.getWidth() / 3).withTrimmedRight (190), juce::Justification::centredRight, true);
    }

    // Octave lines from 31.5 Hz to 16 kHz on a log axis.
    g.setColour (Palette::colour (Palette::frameOutline));
    // Each line marks the middle of one of ten equal columns: in a plot 1000 pixels wide they fall
    // at 50, 150 and so on up to 950.
    for (int octave = 0; octave < 10; ++octave)
        g.drawVerticalLine (plot.getX() + (int) (plot.getWidth() * (octave + 0.5f) / 10.0f), (float) plot.getY(),
                            (float) plot.getBottom());

    // The live bars and their held peaks.
    const auto& bars = analyser.getDisplayBars();
    const auto& peaks = analyser.getDisplayPeaks();
    const float barWidth = (float) plot.getWidth() / (float) bars.size();
    const auto accent = theme.secondary;

    for (size_t i = 0; i < bars.size(); ++i)
    {
        const float x = (float) plot.getX() + barWidth * (float) i;
        // Display values are fractions of the plot height, so 0.5 in a 200 pixel plot is a bar of
        // 100. The clamp keeps larger values inside the plot.
        const float h = (float) plot.getHeight() * juce::jlimit (0.0f, 1.0f, bars[i]);
        g.setColour (accent.withAlpha (0.85f));
        // One pixel is left free on each side, but a bar never gets thinner than one pixel in a
        // narrow window.
        g.fillRect (x + 1.0f, (float) plot.getBottom() - h, juce::jmax (1.0f, barWidth - 2.0f), h);

        const float p = (float) plot.getHeight() * juce::jlimit (0.0f, 1.0f, peaks[i]);
        // Without this test a peak of zero would still draw its two pixel marker along the base
        // line.
        if (p > 0.0f)
        {
            g.setColour (Palette::colour (Palette::primaryText).withAlpha (0.7f));
            g.fillRect (x + 1.0f, (float) plot.getBottom() - p - 1.0f, juce::jmax (1.0f, barWidth - 2.0f), 2.0f);
        }
    }

    // The four broad bands, the level and the width.
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (11.0f);

    // Only the readouts depend on a signal; the bars and peaks above are drawn either way, so they
    // can still fall back after the sound ends.
    if (! analyser.hasSignal())
    {
        UI::PaintedText::draw (g, getAnalysisSource() == 1 ? "No signal - play something on the computer to see its tonal balance"
                                             : "No signal - play the song to see its tonal balance",
                               readouts, juce::Justification::centredLeft);
        return;
    }

    juce::String text;
    const auto& broad = analyser.getBroadBandLevelsDb();

    for (int band = 0; band < hxv::TonalBalanceAnalyser::numBroadBands; ++band)
        text << hxv::TonalBalanceAnalyser::bandName (band) << " " << juce::String (broad[(size_t) band], 1) << " dB   ";

    text << "Level " << juce::String (analyser.getLevelDb(), 1) << " dBFS   Width "
         << juce::String (analyser.getStereoWidth() * 100.0f, 0) << "%";
    UI::PaintedText::draw (g, text, readouts, juce::Justification::centredLeft);
}
