// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/workspace/VisualizationPanel.h"

#include "ui/Palette.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/mastering/WaveformComponent.h"

#include <cmath>

namespace
{
constexpr const char* tabNames[] = { "Arrange", "Piano Roll", "Waveform", "Spectrum", "Files", "Browser" };
constexpr const char* viewStatusTexts[] = { "Multi-track arrangement view",
                                            "Hover notes for info",
                                            "Real-time waveform",
                                            "Tonal Balance & Dynamic EQ",
                                            "",
                                            "Studio Browser & Sandbox" };
constexpr const char* recordOnText = "Record ON: MIDI/Pad hits record into active track";
constexpr juce::uint32 cardFace = 0xff303036;
constexpr juce::uint32 deepBlue = 0xff007acc;
constexpr juce::uint32 accentBlue = 0xff1e90ff;
constexpr juce::uint32 purple = 0xff9b59b6;

void stylePlaceholder (juce::Label& label, const juce::String& firstLine)
{
    label.setText (firstLine + "\nClose the floating window or click Dock to return it here.",
                   juce::dontSendNotification);
    label.setFont (juce::Font (13.0f));
    label.setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    label.setJustificationType (juce::Justification::centred);
}
} // namespace

VisualizationPanel::VisualizationPanel (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
{
    auto& project = appState.getProjectState();

    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i].setButtonText (tabNames[i]);

    stylePlaceholder (spectrumPlaceholder, "Spectrum / Tonal Balance is open in a floating window.");
    stylePlaceholder (browserPlaceholder, "Studio Browser is open in a floating window.");

    arrangement = std::make_unique<UI::ArrangementView> (engine);
    arrangement->setProjectState (&project);
    arrangement->setBpm (appState.getBpm());
    arrangement->addListener (this);
    arrangement->onLiveMixToggled = [this] (bool liveMix)
    {
        if (onLiveMixModeRequested != nullptr)
            onLiveMixModeRequested (liveMix);
    };
    arrangement->onTakeSelected = [this] (int track, int take)
    {
        if (onTakeSelected != nullptr)
            onTakeSelected (track, take);
    };
    arrangement->onPluginEditorToggled = [this] (int track)
    {
        if (onPluginEditorRequested != nullptr)
            onPluginEditorRequested (track);
    };
    arrangement->onSynthControlsToggled = [this] (int track)
    {
        if (synthInspector != nullptr && track >= 0)
        {
            synthInspector->setTrack (track, arrangement->getTrackNames()[track]);
            synthInspector->setVisible (!synthInspector->isVisible());
            resized();
        }
    };
    addAndMakeVisible (*arrangement);

    pianoRoll = std::make_unique<PianoRollComponent> (engine);
    pianoRoll->addListener (this);
    pianoRoll->setBpm (appState.getBpm());
    pianoRoll->setProjectState (&project);
    addChildComponent (*pianoRoll);

    padDeck = std::make_unique<MpcPadDeckComponent> (engine, project);
    padDeck->addListener (this);
    addChildComponent (*padDeck);

    waveform = std::make_unique<WaveformComponent>();
    waveform->setDrawingMode (1);
    addChildComponent (*waveform);

    spectrum = std::make_unique<SpectrumComponent>();
    spectrum->onPopOutRequested = [this] { listeners.call ([] (Listener& l) { l.spectrumPopOutRequested(); }); };
    addChildComponent (*spectrum);
    addChildComponent (spectrumPlaceholder);

    filesPanel = std::make_unique<RecentFilesPanel> (appState, engine);
    filesPanel->addListener (this);
    addChildComponent (*filesPanel);

    studioBrowser = std::make_unique<StudioBrowserComponent>();
    studioBrowser->onPopOut = [this]
    { listeners.call ([] (Listener& l) { l.studioBrowserPopOutRequested(); }); };
    studioBrowser->onAnalyzeUrl = [this] (const juce::String& url)
    { listeners.call ([&url] (Listener& l) { l.analyzeUrlRequested (url); }); };
    studioBrowser->onActivePageChanged = [this] (bool active, const juce::String& url)
    { listeners.call ([active, &url] (Listener& l) { l.activeBrowserPageChanged (active, url); }); };
    studioBrowser->onReferencePage = [this] (const juce::String& url, const juce::String& title)
    { listeners.call ([&url, &title] (Listener& l) { l.referencePageOpened (url, title); }); };
    studioBrowser->onStatusMessage = [this] (const juce::String& text, bool isError)
    { listeners.call ([&text, isError] (Listener& l) { l.statusMessage (text, isError); }); };
    addChildComponent (*studioBrowser);
    addChildComponent (browserPlaceholder);

    engine.addVisualizationListener (this);

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        auto& tab = tabs[i];
        tab.setClickingTogglesState (false);
        tab.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::trackBackground));
        tab.setColour (juce::TextButton::textColourOnId, Palette::colour (Palette::primaryText));
        tab.setColour (juce::TextButton::textColourOffId, Palette::colour (Palette::secondaryText));
        tab.onClick = [this, i] { setViewMode ((int) i); };
        addAndMakeVisible (tab);
    }

    takesButton.setClickingTogglesState (false);
    takesButton.setTooltip ("Show or hide Take Lanes drawer");
    takesButton.onClick = [this]
    {
        if (onTakeLanesToggleRequested != nullptr)
            onTakeLanesToggleRequested();
    };
    addChildComponent (takesButton);
    refreshTakesButton();

    stemButton.setColour (juce::TextButton::buttonColourId, juce::Colour (cardFace));
    stemButton.setColour (juce::TextButton::textColourOffId, Palette::colour (0xff00d4aa));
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
    deviceStrip = std::make_unique<UI::TrackDeviceStrip>();
    addChildComponent (*deviceStrip);

    setViewMode (0);

    pianoRoll->setActiveTrack (selectedTrack);
    padDeck->setBoundTrack (selectedTrack);
    engine.addListener (this);

    fadeTimer.tick = [this] { advanceThemeFade(); };
    pushThemeToViews();
}

VisualizationPanel::~VisualizationPanel()
{
    stopTimer();
    fadeTimer.stopTimer();

    arrangement->onLiveMixToggled = nullptr;
    arrangement->onTakeSelected = nullptr;
    arrangement->onPluginEditorToggled = nullptr;
    arrangement->onSynthControlsToggled = nullptr;
    spectrum->onPopOutRequested = nullptr;
    studioBrowser->onPopOut = nullptr;
    studioBrowser->onAnalyzeUrl = nullptr;
    studioBrowser->onActivePageChanged = nullptr;
    studioBrowser->onReferencePage = nullptr;
    studioBrowser->onStatusMessage = nullptr;

    engine.removeListener (this);
    // After this no render calls into the views below.
    engine.removeVisualizationListener (this);

    arrangement->removeListener (this);
    pianoRoll->removeListener (this);
    padDeck->removeListener (this);
    filesPanel->removeListener (this);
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

    if (!spectrumFloating)
        spectrum->setVisible (viewMode == 3);

    spectrumPlaceholder.setVisible (viewMode == 3 && spectrumFloating);
    filesPanel->setVisible (viewMode == 4);

    if (!browserFloating)
        studioBrowser->setVisible (viewMode == 5);

    browserPlaceholder.setVisible (viewMode == 5 && browserFloating);

    if (viewMode == 5)
        studioBrowser->attachWebView();

    if (viewMode == 1 && pianoRoll->getActiveTrack() >= arrangement->getTrackCount()
        && arrangement->getTrackCount() > 0)
        pianoRoll->setActiveTrack (0);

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
        const auto face = current ? juce::Colour (deepBlue) : Palette::colour (Palette::trackBackground).darker (0.1f);
        const auto text = current ? juce::Colours::white : Palette::colour (Palette::secondaryText);
        tabs[i].setColour (juce::TextButton::buttonColourId, face);
        tabs[i].setColour (juce::TextButton::textColourOnId, text);
        tabs[i].setColour (juce::TextButton::textColourOffId, text);
        tabs[i].repaint();
    }
}

void VisualizationPanel::showHoveredNote (int note, int velocity, int trackIndex)
{
    if (viewMode != 1)
        return;

    if (note < 0)
    {
        statusLabel.setText ("Hover notes for info", juce::dontSendNotification);
        return;
    }

    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto text = juce::String (names[note % 12]) + juce::String (note / 12 - 1) + " | Vel: "
                      + juce::String (velocity) + " | Track " + juce::String (trackIndex + 1);
    statusLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
void VisualizationPanel::setBpm (int bpm)
{
    pianoRoll->setBpm (bpm);
    arrangement->setBpm (bpm);
}

void VisualizationPanel::setStudioFolder (const juce::File& folder)
{
    filesPanel->setStudioFolder (folder);

    if (folder.isDirectory())
        spectrum->loadTargetCurves (folder.getChildFile ("tonal_curves"));
}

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

bool VisualizationPanel::isArrangementShowingMasterReference() const { return arrangement->isMasterReferenceMode(); }

int VisualizationPanel::getSongLengthBars() const { return arrangement->computeSongLengthBars(); }

void VisualizationPanel::setTakeLanesVisible (bool available, bool open)
{
    const bool changed = available != takesAvailable || available != takesButton.isVisible();
    takeLanesOpen = available && open;
    takesAvailable = available;
    takesButton.setVisible (available);
    refreshTakesButton();

    if (changed)
        resized();

    repaint();
}

void VisualizationPanel::refreshTakesButton()
{
    takesButton.setButtonText ("Takes");
    takesButton.setColour (juce::TextButton::buttonColourId, juce::Colour (takeLanesOpen ? deepBlue : cardFace));
    const auto text = takeLanesOpen ? juce::Colours::white : juce::Colour (accentBlue);
    takesButton.setColour (juce::TextButton::textColourOnId, text);
    takesButton.setColour (juce::TextButton::textColourOffId, text);
    takesButton.setTooltip (takeLanesOpen ? "Hide Take Lanes drawer" : "Show Take Lanes drawer");
    takesButton.repaint();
}

void VisualizationPanel::setDeviceStripHeld (bool held)
{
    if (held == deviceStripHeld)
        return;

    deviceStripHeld = held;

    if (held)
    {
        deviceStripWasCollapsed = deviceStrip->isCollapsed();
        deviceStrip->setCollapsed (true);
    }
    else
    {
        deviceStrip->setCollapsed (deviceStripWasCollapsed);
    }

    resized();
    repaint();
}

void VisualizationPanel::reloadFromProject()
{
    arrangement->setProjectState (&appState.getProjectState());
    repaintArrangementView();
}

void VisualizationPanel::repaintArrangementView() { arrangement->repaint(); }

void VisualizationPanel::clearArrangementSectionHighlight() { arrangement->clearSectionHighlight(); }

void VisualizationPanel::clearArrangementChangeMarks()
{
    arrangement->setChangeMarks ({}, {}, {});
    arrangement->repaint();
}

void VisualizationPanel::loadMidiFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;

    pianoRoll->loadMidiFile (file);

    if (arrangement->getProjectState() != &appState.getProjectState())
        arrangement->setProjectState (&appState.getProjectState());

    selectedTrack = 0;
    pianoRoll->setActiveTrack (0);
    padDeck->setBoundTrack (0);
    setViewMode (0);
}

//==============================================================================
void VisualizationPanel::setGenreTheme (const juce::String& genre)
{
    const auto next = GenreTheme::forGenre (genre);

    // A fade still running keeps its starting colours.
    if (theme.progress >= 1.0f)
        theme.from = theme.current;

    theme.target = next;
    theme.progress = 0.0f;
    theme.step = 1.0f / 30.0f;
    pushThemeToViews();
    spectrum->setGenre (genre);
    fadeTimer.startTimer (33);
}

void VisualizationPanel::advanceThemeFade()
{
    theme.progress = juce::jmin (1.0f, theme.progress + theme.step);

    if (theme.progress >= 1.0f)
    {
        theme.current = theme.target;
        fadeTimer.stopTimer();
    }
    else
    {
        theme.current = GenreTheme::blend (theme.from, theme.target, theme.progress);
    }

    pushThemeToViews();
}

void VisualizationPanel::pushThemeToViews()
{
    waveform->setTheme (theme.current);
    spectrum->setTheme (theme.current);
}

//==============================================================================
void VisualizationPanel::showLastGeneration (const juce::String& sourceLabel,
                                             const juce::String& outputFile,
                                             const juce::String& renderer,
                                             const juce::String& stage,
                                             const juce::String& diagnostics)
{
    cardSource = sourceLabel.trim();
    cardOutput = outputFile.trim();
    cardRenderer = renderer.trim();
    cardStage = stage.trim();
    cardDiagnostics = diagnostics.trim();
    cardShown = true;
    resized();
    repaint();
}

juce::Colour VisualizationPanel::getLastGenerationAccent() const
{
    return Palette::colour (cardSource.containsIgnoreCase ("backend") ? Palette::success : Palette::warning);
}

juce::String VisualizationPanel::getLastGenerationOutputText() const
{
    return "Output: " + (cardOutput.isNotEmpty() ? cardOutput : juce::String ("(output file not reported)"));
}

juce::String VisualizationPanel::getLastGenerationDiagnosticsText() const
{
    return cardDiagnostics.isNotEmpty() ? cardDiagnostics
                                        : juce::String ("Diagnostics: no compact render diagnostics reported");
}

int VisualizationPanel::drawDiagnosticChip (juce::Graphics& g,
                                            juce::Rectangle<int>& area,
                                            const juce::String& text,
                                            juce::Colour colour)
{
    if (text.isEmpty() || area.getWidth() < 44)
        return 0;

    const int estimated = (int) std::lround (text.length() * 10.0 * 0.62) + 16;
    const int pw = juce::jmin (area.getWidth(), juce::jmax (44, estimated));
    const juce::Rectangle<int> pill (area.getRight() - pw, area.getY(), pw, 18);
    area.setWidth (area.getWidth() - pw);
    area.setWidth (area.getWidth() - juce::jmin (4, area.getWidth()));

    g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
    g.fillRoundedRectangle (pill.toFloat(), 4.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 0xb8));
    g.drawRoundedRectangle (pill.toFloat(), 4.0f, 1.0f);
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (text, pill.getX() + 4, pill.getY(), juce::jmax (0, pw - 8), 18, juce::Justification::centred, true);
    return pw;
}

void VisualizationPanel::drawLastGenerationCard (juce::Graphics& g, juce::Rectangle<int> card)
{
    if (card.getWidth() <= 0 || card.getHeight() <= 0)
        return;

    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    const auto accent = getLastGenerationAccent();

    g.setColour (juce::Colour (cardFace).withAlpha ((juce::uint8) 0xf5));
    g.fillRoundedRectangle (card.toFloat(), 8.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x9e));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 8.0f, 1.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0xc7));
    g.fillRoundedRectangle ((float) x + 4, (float) y + 4, (float) juce::jmin (4, juce::jmax (0, w - 8)),
                            (float) juce::jmax (0, h - 8), 4.0f);

    int iw = juce::jmax (0, w - 24);
    int ih = juce::jmax (0, h - 16);
    const int inset = juce::jmin (8, iw);
    const int x0 = x + 12 + inset;
    iw -= inset;
    int rowTop = y + 8;

    const int th = juce::jmin (20, ih);
    ih -= th;
    const int tw = juce::jmin (iw, juce::jmin (180, iw / 2));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText ("Last Generation", x0, rowTop, tw, th, juce::Justification::centredLeft, true);

    juce::Rectangle<int> pills (x0 + tw, rowTop, iw - tw, th);

    if (drawDiagnosticChip (g, pills, cardSource, accent) > 0 || cardSource.isEmpty())
        if (cardStage.isEmpty() || drawDiagnosticChip (g, pills, "Stage: " + cardStage, juce::Colour (purple)) > 0)
            if (cardRenderer.isNotEmpty())
                drawDiagnosticChip (g, pills, "Renderer: " + cardRenderer, juce::Colour (accentBlue));

    rowTop += th;
    const int oh = juce::jmin (20, ih);
    ih -= oh;
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (getLastGenerationOutputText(), x0, rowTop, iw, oh, juce::Justification::centredLeft, true);
    rowTop += oh;

    if (ih > 0)
    {
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (juce::Font (10.0f));
        g.drawText (getLastGenerationDiagnosticsText(), x0, rowTop, iw, ih, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
bool VisualizationPanel::wasRecordPassActive() const
{
    return trackRecordActive || padDeck->isRecordOn() || padDeck->isOverdubOn() || engine.isMidiRecordMode();
}

void VisualizationPanel::recordArmToggled (int trackIndex, bool armed) { applyHeaderRecordSwitch (trackIndex, armed, false); }

void VisualizationPanel::overdubToggled (int trackIndex, bool on) { applyHeaderRecordSwitch (trackIndex, on, true); }

void VisualizationPanel::applyHeaderRecordSwitch (int trackIndex, bool on, bool overdubSwitch)
{
    if (recordTargetSyncing || trackIndex < 0 || appState.getProjectState().isAudioTrackIndex (trackIndex))
        return;

    const bool wasActive = wasRecordPassActive();
    const bool oldGuard = std::exchange (recordTargetSyncing, true);

    if (on)
    {
        if (arrangement->getSelectedTrack() != trackIndex)
            arrangement->selectTrack (trackIndex);

        trackSelected (trackIndex);
        arrangement->setRecordTargetTrack (trackIndex, !overdubSwitch, overdubSwitch);
        padDeck->setRecordSwitch (!overdubSwitch);
        padDeck->setOverdubSwitch (overdubSwitch);
        engine.setMidiRecordMode (true);
        padDeck->refreshButtonStates();
        padDeck->refreshControllerLeds (false);
        padDeck->setStatusMessage (overdubSwitch ? "Overdub ON: layering new hits over existing track notes"
                                                 : recordOnText);
        padDeck->notifyPadRecordStateChanged (padDeck->getBoundTrack(), padDeck->isRecordOn(), padDeck->isOverdubOn());
        trackRecordActive = true;
    }
    else
    {
        arrangement->setRecordTargetTrack (-1, false, false);
        padDeck->releaseAllHeldPads();
        padDeck->setRecordSwitch (false);
        padDeck->setOverdubSwitch (false);
        engine.setMidiRecordMode (false);
        padDeck->refreshButtonStates();
        padDeck->refreshControllerLeds (false);
        padDeck->setStatusMessage (overdubSwitch ? "Overdub OFF" : "Record OFF");
        padDeck->notifyPadRecordStateChanged (padDeck->getBoundTrack(), false, false);
        trackRecordActive = false;
    }

    recordTargetSyncing = oldGuard;

    if (wasActive && !on)
        finishRecordingPass();
}

void VisualizationPanel::setPadRecordMode (bool record, bool overdub)
{
    if (recordTargetSyncing)
        return;

    const bool wasActive = wasRecordPassActive();
    const bool on = record || overdub;
    const bool overdubOnly = overdub && !record;
    const bool oldGuard = std::exchange (recordTargetSyncing, true);

    const int target = pianoRoll->getActiveTrack() >= 0 ? pianoRoll->getActiveTrack() : juce::jmax (0, selectedTrack);
    arrangement->setRecordTargetTrack (on ? target : -1, record, overdubOnly);

    padDeck->setRecordMode (record,
                            overdubOnly,
                            record        ? recordOnText
                            : overdubOnly ? "Overdub ON: layering new hits over active track"
                                          : "Record/Overdub OFF");

    trackRecordActive = on;
    recordTargetSyncing = oldGuard;

    if (wasActive && !on)
        finishRecordingPass();
}

void VisualizationPanel::finishRecordingPass()
{
    if (onRecordingStopped != nullptr)
        onRecordingStopped();

    listeners.call ([] (Listener& l) { l.engineSyncRequested(); });
}

void VisualizationPanel::mpcPadRecordStateChanged (int trackIndex, bool record, bool overdub)
{
    if (recordTargetSyncing)
        return;

    const bool wasActive = trackRecordActive;
    const bool on = record || overdub;
    const bool oldGuard = std::exchange (recordTargetSyncing, true);
    arrangement->setRecordTargetTrack (on ? juce::jmax (0, trackIndex) : -1, record, overdub && !record);
    engine.setMidiRecordMode (on);
    trackRecordActive = on;
    recordTargetSyncing = oldGuard;

    if (wasActive && !on)
        finishRecordingPass();
}

//==============================================================================
void VisualizationPanel::fileOpenRequested (const juce::File& file)
{
    if (file.hasFileExtension (".mid;.midi"))
        loadMidiFile (file);

    listeners.call ([&file] (Listener& l) { l.fileOpenRequested (file); });
}

void VisualizationPanel::referenceAnalyzeRequested (const juce::File& file)
{
    listeners.call ([&file] (Listener& l) { l.referenceAnalyzeRequested (file); });
}

void VisualizationPanel::audioTrackAddRequested (const juce::File& file, bool atPlayhead, bool copyIntoImports)
{
    listeners.call ([&] (Listener& l) { l.audioImportRequested (file, atPlayhead, copyIntoImports); });
}

void VisualizationPanel::masterAuditionRequested (const juce::File& file)
{
    listeners.call ([&file] (Listener& l) { l.masterReferenceAuditionRequested (file); });
}

void VisualizationPanel::noteHovered (int note, int velocity, int trackIndex)
{
    showHoveredNote (note, velocity, trackIndex);
}

void VisualizationPanel::padDeckToggled (bool visible)
{
    padDeckShown = visible;
    padDeck->setVisible (viewMode == 1 && visible);
    padDeck->setBoundTrack (pianoRoll->getActiveTrack());
    resized();
    repaint();
}

void VisualizationPanel::trackSelected (int trackIndex)
{
    selectedTrack = trackIndex;
    pianoRoll->setActiveTrack (juce::jmax (0, trackIndex));
    padDeck->setBoundTrack (juce::jmax (0, trackIndex));
}

void VisualizationPanel::regenerateRequested (int startBar, int endBar, const juce::Array<int>& tracks)
{
    listeners.call ([&] (Listener& l) { l.regenerateRequested (startBar, endBar, tracks); });
}

void VisualizationPanel::loadSoundFontRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.loadSoundFontRequested (trackIndex); });
}

void VisualizationPanel::loadSfzRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.loadSfzRequested (trackIndex); });
}

void VisualizationPanel::vocalFxChainRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.selectedTrackChanged (trackIndex); });
}

void VisualizationPanel::statusMessage (const juce::String& text, bool isError)
{
    statusLabel.setText (text, juce::dontSendNotification);
    listeners.call ([&text, isError] (Listener& l) { l.statusMessage (text, isError); });
}

void VisualizationPanel::transportStateChanged (int) {}

bool VisualizationPanel::openUrlInStudioBrowser (const juce::String& text)
{
    const auto normalised = normaliseBrowserAddress (text);

    if (!normalised.valid || normalised.address.isEmpty())
        return false;

    if (studioBrowser->isSandboxMode())
        studioBrowser->setSandboxMode (false);

    if (!studioBrowser->openUrl (normalised.address, false))
        return false;

    if (browserFloating)
    {
        if (!studioBrowser->isWebViewAttached())
            studioBrowser->attachWebView();

        if (studioBrowser->getTopLevelComponent() != getTopLevelComponent())
        {
            studioBrowser->setVisible (true);
            studioBrowser->getTopLevelComponent()->toFront (true);
        }
    }
    else
    {
        setViewMode (5);
    }

    return true;
}

//==============================================================================
void VisualizationPanel::setSpectrumFloating (bool floating)
{
    if (floating == spectrumFloating)
        return;

    spectrumFloating = floating;

    if (floating)
    {
        removeChildComponent (spectrum.get());
        spectrum->setFloating (true);
        spectrum->setVisible (true);
    }
    else
    {
        addChildComponent (*spectrum);
        spectrum->setFloating (false);
        spectrum->setVisible (viewMode == 3);
    }

    spectrumPlaceholder.setVisible (spectrumFloating && viewMode == 3);
    resized();
    repaint();
}

void VisualizationPanel::setStudioBrowserFloating (bool floating)
{
    if (floating == browserFloating)
        return;

    browserFloating = floating;

    if (floating)
    {
        removeChildComponent (studioBrowser.get());
        studioBrowser->setFloating (true);
        studioBrowser->setVisible (true);
    }
    else
    {
        addChildComponent (*studioBrowser);
        studioBrowser->setFloating (false);
        studioBrowser->setVisible (viewMode == 5);
    }

    browserPlaceholder.setVisible (browserFloating && viewMode == 5);
    resized();
    repaint();

    if (!floating && studioBrowser->isWebViewAttached())
        studioBrowser->ensureWebView();
}

bool VisualizationPanel::isPadDeckShowing() const { return viewMode == 1 && padDeckShown; }

//==============================================================================
void VisualizationPanel::outputBlockRendered (const float* left, const float* right, int numSamples)
{
    waveform->pushSamples (left, right, numSamples);
}

void VisualizationPanel::timerCallback()
{
    if (stemInspector == nullptr || !stemInspector->isVisible())
    {
        stopTimer();
        return;
    }

    stemInspector->repaint();
}

//==============================================================================
void VisualizationPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int hb = juce::jmin (H, tabBarHeight);

    // Header: tabs from the left, then Takes, "+ Stem" and the status label from the right.
    int x = 0;

    for (auto& tab : tabs)
    {
        const int slot = juce::jmin (75, W - x);
        tab.setBounds (x + 2, 2, juce::jmax (0, slot - 4), juce::jmax (0, hb - 4));
        x += slot;
    }

    int rLeft = x, rRight = W; // R = [rLeft, rRight)
    const auto remaining = [&] { return juce::jmax (0, rRight - rLeft); };

    if (takesAvailable)
    {
        takesButton.setVisible (true);
        const int slot = juce::jmin (68, remaining());
        takesButton.setBounds (rRight - slot + 2, 3, juce::jmax (0, slot - 4), juce::jmax (0, hb - 6));
        rRight -= slot;
        rRight -= juce::jmin (4, remaining());
    }
    else
    {
        takesButton.setVisible (false);
        takesButton.setBounds ({});
    }

    if (viewMode == 0)
    {
        stemButton.setVisible (true);
        const int slot = juce::jmin (56, remaining());
        stemButton.setBounds (rRight - slot, 3, slot, juce::jmax (0, hb - 6));
        rRight -= slot;
        rRight -= juce::jmin (4, remaining());
    }
    else
    {
        stemButton.setVisible (false);
        stemButton.setBounds ({});
    }

    {
        const int w = juce::jmin (200, remaining());
        statusLabel.setBounds (rRight - w + 4, 2, juce::jmax (0, w - 8), juce::jmax (0, hb - 4));
    }

    // Body, less the card.
    auto body = juce::Rectangle<int> (0, hb, W, juce::jmax (0, H - hb));

    if (cardShown)
        body.removeFromTop (juce::jmin (cardHeight, body.getHeight()));

    // Bottom dock.
    auto* synth = synthInspector.get();
    auto* stem = stemInspector.get();
    auto* strip = deviceStrip.get();
    const bool synthDocked = synth->isVisible() && synth->getParentComponent() == this && !synth->isPoppedOut();
    const bool stemVisibleChild = stem->isVisible() && stem->getParentComponent() == this && !stem->isPoppedOut();
    const bool stemDocked = !synthDocked && viewMode == 0 && stemVisibleChild && !stem->isPianoRollMode();
    const bool stemOverRoll = viewMode == 1 && stemVisibleChild && stem->isPianoRollMode();
    const bool stripTakesPart = strip->isVisible() && (viewMode == 0 || (viewMode == 1 && !stemOverRoll));

    int v = 0;

    if (synthDocked)
    {
        const int k = juce::jmax (110, juce::jmin (186, H * 30 / 100));
        const int p = synth->isTallLayout() && !synth->isBasicLayout() ? 186 : 110;
        v = synth->isCollapsed() ? 26 : juce::jmin (k, p);
    }
    else if (stemDocked)
    {
        v = stem->isCollapsed() ? 28 : (stem->isExpanded() ? 196 : 124);
    }

    int u = 0;

    if (stripTakesPart)
        u = strip->isCollapsed() ? 28
                                 : (strip->isTallForm() ? (strip->isExpanded() ? 186 : 124)
                                                        : (strip->isExpanded() ? 160 : 98));

    if (stripTakesPart)
        strip->setDockedAboveInspector (v > 0 && (synthDocked || stemDocked));

    juce::Rectangle<int> inspectorBounds, stripBounds;

    if (stripTakesPart && !strip->isCollapsed() && v > 0 && W >= 640)
    {
        const int L = juce::jmin (juce::jmax (v, u), body.getHeight());
        const int bottom = body.getBottom();
        body.removeFromBottom (L);
        const int wi52 = W * 52 / 100;
        const int wi = juce::jmin (W, wi52 < 380 ? 380 : juce::jmin (wi52, juce::jmax (W - 260, 380)));
        inspectorBounds = { 0, bottom - juce::jmin (L, v), wi, juce::jmin (L, v) };
        stripBounds = { wi, bottom - juce::jmin (L, u), W - wi, juce::jmin (L, u) };
    }
    else
    {
        if (stripTakesPart && u > 0)
            stripBounds = body.removeFromBottom (juce::jmin (u, body.getHeight()));

        if (v > 0)
            inspectorBounds = body.removeFromBottom (juce::jmin (v, body.getHeight()));
    }

    // View area.
    const auto viewArea = body;

    for (juce::Component* view : std::initializer_list<juce::Component*>{
             arrangement.get(), waveform.get(), filesPanel.get(), &spectrumPlaceholder, &browserPlaceholder })
        view->setBounds (viewArea);

    if (!spectrumFloating)
        spectrum->setBounds (viewArea);

    if (!browserFloating)
        studioBrowser->setBounds (viewArea);

    if (stemOverRoll)
    {
        pianoRoll->setBounds (viewArea);
        stem->setBounds (viewArea.withTrimmedTop (30));
        stem->toFront (false);
        padDeck->setVisible (false);
    }
    else if (viewMode == 1 && padDeckShown)
    {
        const int m = W < 540 ? juce::jmin (W / 2, 260) : juce::jlimit (296, 360, W * 34 / 100);
        const int l = juce::jmin (W, m < 180 ? 180 : juce::jmin (m, juce::jmax (W - 220, 180)));
        pianoRoll->setBounds (viewArea.getX(), viewArea.getY(), juce::jmax (0, W - l), viewArea.getHeight());
        padDeck->setBounds (W - l, viewArea.getY(), l, viewArea.getHeight());
    }
    else
    {
        pianoRoll->setBounds (viewArea);
    }

    if (synthDocked)
        synth->setBounds (inspectorBounds);
    else if (stemDocked)
        stem->setBounds (inspectorBounds);

    if (stripTakesPart && !stripBounds.isEmpty())
        strip->setBounds (stripBounds);
}

void VisualizationPanel::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::trackBackground));
    g.fillRect (0, 0, W, juce::jmin (H, tabBarHeight));

    if (W > 0)
    {
        g.setColour (Palette::colour (Palette::frameOutline));
        g.fillRect (0, 27, W, 1);
    }

    if (cardShown)
        drawLastGenerationCard (
            g, { 8, 32, juce::jmax (0, W - 16), juce::jmax (0, juce::jmin (juce::jmax (0, H - 28), cardHeight) - 8) });
}
