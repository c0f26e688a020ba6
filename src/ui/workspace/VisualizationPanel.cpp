// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/workspace/VisualizationPanel.h"

#include "ui/Palette.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/mastering/WaveformComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"

namespace
{
constexpr const char* tabNames[] = { "Arrange", "Piano Roll", "Waveform", "Spectrum", "Files", "Browser" };
constexpr const char* viewStatusTexts[] = { "Multi-track arrangement view",
                                            "Hover notes for info",
                                            "Real-time waveform",
                                            "Tonal Balance & Dynamic EQ",
                                            "",
                                            "Studio Browser & Sandbox" };
} // namespace

VisualizationPanel::VisualizationPanel (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
{
    auto& project = appState.getProjectState();

    arrangement = std::make_unique<UI::ArrangementView> (engine);
    arrangement->setProjectState (&project);
    arrangement->setBpm (appState.getBpm());
    addAndMakeVisible (*arrangement);

    pianoRoll = std::make_unique<PianoRollComponent> (engine);
    pianoRoll->setBpm (appState.getBpm());
    pianoRoll->setProjectState (&project);
    addChildComponent (*pianoRoll);

    padDeck = std::make_unique<MpcPadDeckComponent> (engine, project);
    addChildComponent (*padDeck);

    waveform = std::make_unique<WaveformComponent>();
    waveform->setDrawingMode (1);
    addChildComponent (*waveform);

    spectrum = std::make_unique<SpectrumComponent>();
    addChildComponent (*spectrum);

    filesPanel = std::make_unique<RecentFilesPanel> (appState, engine);
    addChildComponent (*filesPanel);

    studioBrowser = std::make_unique<StudioBrowserComponent>();
    addChildComponent (*studioBrowser);

    engine.addVisualizationListener (this);

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        auto& tab = tabs[i];
        tab.setButtonText (tabNames[i]);
        tab.setClickingTogglesState (false);
        tab.onClick = [this, i] { setViewMode ((int) i); };
        addAndMakeVisible (tab);
    }

    takesButton.setTooltip ("Show or hide Take Lanes drawer");
    takesButton.onClick = [this]
    {
        if (onTakeLanesToggleRequested != nullptr)
            onTakeLanesToggleRequested();
    };
    addChildComponent (takesButton);

    stemButton.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::trackBackground));
    stemButton.setTooltip ("Generate a neural stem for this song");
    addAndMakeVisible (stemButton);

    statusLabel.setFont (juce::Font (11.0f));
    statusLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    statusLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (statusLabel);

    synthInspector = std::make_unique<UI::OrvaneSynthInspector>();
    addChildComponent (*synthInspector);
    stemInspector = std::make_unique<UI::AudioStemInspector>();
    addChildComponent (*stemInspector);

    setViewMode (0);
}

VisualizationPanel::~VisualizationPanel()
{
    // After this no render calls into the views below.
    engine.removeVisualizationListener (this);
}

//==============================================================================
void VisualizationPanel::setViewMode (int mode)
{
    viewMode = juce::jlimit (0, 5, mode);

    arrangement->setVisible (viewMode == 0);
    stemButton.setVisible (viewMode == 0);
    pianoRoll->setVisible (viewMode == 1);
    padDeck->setVisible (viewMode == 1 && padDeckShown);
    waveform->setVisible (viewMode == 2);
    spectrum->setVisible (viewMode == 3 && !spectrumFloating);
    filesPanel->setVisible (viewMode == 4);
    studioBrowser->setVisible (viewMode == 5 && !browserFloating);

    if (viewMode == 5)
        studioBrowser->attachWebView();

    resized();
    refreshViewTabColours();
    statusLabel.setText (viewStatusTexts[viewMode], juce::dontSendNotification);
    repaint();
}

void VisualizationPanel::refreshViewTabColours()
{
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        const bool current = (int) i == viewMode;
        const auto face = current ? Palette::colour (Palette::accent) : Palette::colour (Palette::tabBar);
        const auto text = current ? juce::Colours::white : Palette::colour (Palette::secondaryText);
        tabs[i].setColour (juce::TextButton::buttonColourId, face);
        tabs[i].setColour (juce::TextButton::textColourOnId, text);
        tabs[i].setColour (juce::TextButton::textColourOffId, text);
        tabs[i].repaint();
    }
}

void VisualizationPanel::setBpm (int bpm)
{
    pianoRoll->setBpm (bpm);
    arrangement->setBpm (bpm);
}

void VisualizationPanel::setStudioFolder (const juce::File& folder) { filesPanel->setStudioFolder (folder); }

void VisualizationPanel::setLoopRange (double start, double end)
{
    loopStart = start;
    loopEnd = end;
    repaint();
}

void VisualizationPanel::clearLoopRange() { setLoopRange (-1.0, -1.0); }

void VisualizationPanel::setMasterReferenceMode (bool masterActive)
{
    arrangement->setMasterReferenceMode (masterActive);
    repaint();
}

void VisualizationPanel::setTakeLanesVisible (bool available, bool open)
{
    takesAvailable = available;
    takeLanesOpen = open;
    takesButton.setVisible (available);
    takesButton.setColour (juce::TextButton::buttonColourId,
                           Palette::colour (open ? Palette::accent : Palette::trackBackground));
    takesButton.setTooltip (open ? "Hide Take Lanes drawer" : "Show Take Lanes drawer");
    resized();
}

void VisualizationPanel::reloadFromProject()
{
    arrangement->setProjectState (&appState.getProjectState());
    repaintArrangementView();
}

void VisualizationPanel::repaintArrangementView() { arrangement->repaint(); }

void VisualizationPanel::clearArrangementSectionHighlight() { arrangement->clearSectionHighlight(); }

void VisualizationPanel::loadMidiFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;

    selectedTrack = 0;
    pianoRoll->setActiveTrack (0);
    setViewMode (0);
}

void VisualizationPanel::finishRecordingPass()
{
    if (onRecordingStopped != nullptr)
        onRecordingStopped();

    listeners.call ([] (Listener& l) { l.engineSyncRequested(); });
}

void VisualizationPanel::setSpectrumFloating (bool floating)
{
    spectrumFloating = floating;

    if (!floating && spectrum->getParentComponent() != this)
        addChildComponent (*spectrum);

    setViewMode (viewMode);
}

void VisualizationPanel::setStudioBrowserFloating (bool floating)
{
    browserFloating = floating;

    if (!floating && studioBrowser->getParentComponent() != this)
        addChildComponent (*studioBrowser);

    setViewMode (viewMode);
}

bool VisualizationPanel::isPadDeckShowing() const { return viewMode == 1 && padDeckShown; }

void VisualizationPanel::outputBlockRendered (const float* left, const float* right, int numSamples)
{
    waveform->pushSamples (left, right, numSamples);
}

//==============================================================================
void VisualizationPanel::resized()
{
    auto area = getLocalBounds();
    auto bar = area.removeFromTop (tabBarHeight).reduced (4, 3);
    const int tabWidth = juce::jlimit (0, 96, bar.getWidth() / 9);

    for (auto& tab : tabs)
    {
        tab.setBounds (bar.removeFromLeft (tabWidth));
        bar.removeFromLeft (2);
    }

    if (takesButton.isVisible())
        takesButton.setBounds (bar.removeFromLeft (juce::jmin (bar.getWidth(), 60)));

    bar.removeFromLeft (4);
    stemButton.setBounds (bar.removeFromLeft (juce::jmin (bar.getWidth(), 66)));
    statusLabel.setBounds (bar);

    area.removeFromTop (2);

    for (juce::Component* view :
         std::initializer_list<juce::Component*>{ arrangement.get(), waveform.get(), filesPanel.get() })
        view->setBounds (area);

    if (spectrum->getParentComponent() == this)
        spectrum->setBounds (area);

    if (studioBrowser->getParentComponent() == this)
        studioBrowser->setBounds (area);

    auto rollArea = area;

    if (padDeckShown)
        padDeck->setBounds (rollArea.removeFromRight (juce::jlimit (180, 360, rollArea.getWidth() / 3)));

    pianoRoll->setBounds (rollArea);
}

void VisualizationPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::windowBackground));
    g.setColour (Palette::colour (Palette::trackBackground));
    g.fillRect (getLocalBounds().removeFromTop (tabBarHeight));
}
