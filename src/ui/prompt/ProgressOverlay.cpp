// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/prompt/ProgressOverlay.h"

#include "ui/Palette.h"

ProgressOverlay::ProgressOverlay (AppState& sharedState)
    : appState (sharedState)
{
    setInterceptsMouseClicks (true, true);
    cancelButton.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::error));
    backgroundButton.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::trackBackground));
    backgroundButton.setTooltip ("Keep generating in the background; click the status pill to come back");

    cancelButton.onClick = [this]
    {
        if (state != OverlayState::running)
            return;

        stageText = "Cancelling...";
        repaint();
        listeners.call ([] (Listener& l) { l.cancelRequested(); });
    };
    backgroundButton.onClick = [this] { moveToBackground(); };

    addAndMakeVisible (cancelButton);
    addAndMakeVisible (backgroundButton);
    appState.addListener (this);
}

ProgressOverlay::~ProgressOverlay()
{
    stopTimer();
    appState.removeListener (this);
}

void ProgressOverlay::generationStarted()
{
    state = OverlayState::running;
    inBackground = false;
    progress = 0.0;
    stageText = "Initializing...";
    detailText = {};
    startTimeSeconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    setVisible (true);
    toFront (false);
    startTimer (16);
}

void ProgressOverlay::progressChanged (const GenerationProgressInfo& info)
{
    progress = juce::jlimit (0.0, 1.0, (double) info.progress);
    stageText = info.stage.isNotEmpty() ? info.stage : info.message;
    detailText = info.message;
    repaint();
}

void ProgressOverlay::generationFinished()
{
    state = OverlayState::idle;
    inBackground = false;
    setVisible (false);
    stopTimer();
}

void ProgressOverlay::generationFailed (const juce::String& message)
{
    state = OverlayState::error;
    stageText = "Generation Error";
    detailText = "Error: " + message;
    repaint();
}

void ProgressOverlay::moveToBackground()
{
    if (state != OverlayState::running)
        return;

    inBackground = true;
    state = OverlayState::background;
    setVisible (false);
    stopTimer();
    listeners.call ([] (Listener& l) { l.backgroundRequested(); });
}

void ProgressOverlay::restoreFromBackground()
{
    inBackground = false;

    if (state == OverlayState::background)
        state = OverlayState::running;

    setAlpha (1.0f);
    setVisible (true);
    toFront (false);
    resized();
    repaint();
    startTimer (16);
}

void ProgressOverlay::timerCallback()
{
    spinnerPhase += 0.1f;

    if (spinnerPhase > juce::MathConstants<float>::twoPi)
        spinnerPhase -= juce::MathConstants<float>::twoPi;

    repaint (panelBounds());
}

juce::Rectangle<int> ProgressOverlay::panelBounds() const
{
    return getLocalBounds().withSizeKeepingCentre (juce::jmin (420, getWidth() - 40),
                                                   juce::jmin (300, getHeight() - 40));
}

void ProgressOverlay::resized()
{
    auto buttons = panelBounds().reduced (24).removeFromBottom (30);
    cancelButton.setBounds (buttons.removeFromRight (100));
    buttons.removeFromRight (8);
    backgroundButton.setBounds (buttons.removeFromRight (110));
}

void ProgressOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.6f));

    const auto panel = panelBounds();
    g.setColour (Palette::colour (Palette::panelBackground));
    g.fillRoundedRectangle (panel.toFloat(), 10.0f);
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawRoundedRectangle (panel.toFloat().reduced (0.5f), 10.0f, 1.0f);

    auto area = panel.reduced (24);
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText (state == OverlayState::error ? "Generation Error" : "Generating Music",
                area.removeFromTop (26),
                juce::Justification::centred);

    const auto ring = area.removeFromTop (120).withSizeKeepingCentre (100, 100).toFloat();
    g.setColour (Palette::colour (Palette::trackBackground));
    g.drawEllipse (ring.reduced (6.0f), 8.0f);

    juce::Path arc;
    const auto sweep = juce::jmax (0.15, progress) * juce::MathConstants<double>::twoPi;
    arc.addCentredArc (ring.getCentreX(),
                       ring.getCentreY(),
                       ring.getWidth() / 2 - 6,
                       ring.getHeight() / 2 - 6,
                       0.0f,
                       spinnerPhase,
                       spinnerPhase + (float) sweep,
                       true);
    g.setColour (Palette::colour (Palette::accent));
    g.strokePath (arc,
                  juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (juce::String (juce::jmin (99, (int) (progress * 100.0))) + "%",
                ring.toNearestInt(),
                juce::Justification::centred);

    g.setFont (13.0f);
    g.drawText (stageText, area.removeFromTop (22), juce::Justification::centred, true);
    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (12.0f);
    const auto elapsed = (int) (juce::Time::getMillisecondCounterHiRes() / 1000.0 - startTimeSeconds);
    g.drawText (detailText + (detailText.isNotEmpty() ? " - " : "") + "Elapsed " + juce::String (elapsed / 60)
                    + ":" + juce::String (elapsed % 60).paddedLeft ('0', 2),
                area.removeFromTop (20),
                juce::Justification::centred,
                true);
}
