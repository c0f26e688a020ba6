/*
 * Hosts the six workspace views and shows those that belong to viewMode, which setViewMode changes
 * for tab clicks, MIDI loads and browser requests alike. The constructor builds the views and
 * wires them; their requests then travel outward through the listeners and the panel's hooks,
 * while tempo, loop, theme and project changes travel inward through the setters. Spectrum and
 * browser can float in windows of their own, with a placeholder standing in their tab. The
 * destructor undoes the wiring before the views go.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "engine/pads/PadClockTime.h"
#include "util/ThreadChecks.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/StemStudioPopOutContent.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/mastering/WaveformComponent.h"
#include "ui/window/FloatingToolWindow.h"

#include <cmath>

namespace
{
// The position in both tables is the view mode that setViewMode takes, so their order must match
// its comparisons: 2 is the waveform, 3 the spectrum. Moving an entry in one table means moving it
// in the other and changing those comparisons.
constexpr const char* tabNames[] = { "Arrange", "Piano Roll", "Waveform", "Spectrum", "Files", "Browser" };
constexpr const char* viewStatusTexts[] = { "Multi-track arrangement view",
                                            "Hover notes for info",
                                            "Real-time waveform",
                                            "Tonal Balance & Dynamic EQ",
                                            "",
                                            "Studio Browser & Sandbox" };
constexpr juce::uint32 cardFace = 0xff303036;
constexpr juce::uint32 deepBlue = 0xff007acc;
constexpr juce::uint32 accentBlue = 0xff1e90ff;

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
    ORVANE_ASSERT_MESSAGE_THREAD;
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
        // The hook is tested at the time of the call, not when the callback is installed, so the
        // owner may set it after construction or leave it empty.
        if (onLiveMixModeRequested != nullptr)
            onLiveMixModeRequested (liveMix);
    };
    arrangement->onTakeChipClicked = [this] (int track, int take)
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
        // This callback is installed before the constructor creates synthInspector, hence the null
        // test. A negative index means there is no track to show.
        if (synthInspector == nullptr || track < 0)
            return;

        // The arrangement and the piano roll keep their place; from any other view the panel goes
        // to the arrangement first. This comes before the track is selected because setViewMode
        // refreshes the selected track's panels itself.
        if (viewMode != 0 && viewMode != 1)
            setViewMode (0);

        trackSelected (track);
        synthInspector->setCollapsed (false);
        syncSynthPanelToSelectedTrack();

        // A popped-out inspector lives in its own window, so raising that window is enough, and
        // the panel's layout and focus stay untouched.
        if (synthInspector->isPoppedOut() && synthWindow != nullptr)
        {
            synthWindow->setVisible (true);
            synthWindow->toFront (true);
            return;
        }

        resized();
        repaint();

        // Focus can be grabbed only by a component that is on screen, so this waits until the
        // layout has run and tests isShowing.
        if (synthInspector->isShowing())
            synthInspector->grabKeyboardFocus();
    };
    addAndMakeVisible (*arrangement);

    pianoRoll = std::make_unique<PianoRollComponent> (engine);
    pianoRoll->addListener (this);
    pianoRoll->setBpm (appState.getBpm());
    pianoRoll->setReadsNotesOnlyWhileVisible (true); // the arrangement shows first
    pianoRoll->setProjectState (&project);
    addChildComponent (*pianoRoll);

    padDeck = std::make_unique<MpcPadDeckComponent> (engine, project);
    padDeck->addListener (this);
    addChildComponent (*padDeck);

    waveform = std::make_unique<WaveformComponent>();
    waveform->setDrawingMode (1);
    addChildComponent (*waveform);

    spectrum = std::make_unique<SpectrumComponent>();
    spectrum->setTheme (theme.current);
    // The listener lambdas may capture the callback's arguments by reference, because the call
    // runs to its end before the callback returns.
    spectrum->onPopOutRequested = [this] { listeners.call ([] (Listener& l) { l.spectrumPopOutRequested(); }); };
    addChildComponent (*spectrum);
    addChildComponent (spectrumPlaceholder);

    filesPanel = std::make_unique<RecentFilesPanel> (appState, engine);
    filesPanel->addListener (this);
    filesPanel->setChopToPadsAvailable (true);
    addChildComponent (*filesPanel);

    studioBrowser = std::make_unique<StudioBrowserComponent>();
    studioBrowser->onPopOutRequested = [this]
    { listeners.call ([] (Listener& l) { l.studioBrowserPopOutRequested(); }); };
    studioBrowser->onAnalyzeReference = [this] (const juce::String& url)
    { listeners.call ([&url] (Listener& l) { l.analyzeUrlRequested (url); }); };
    studioBrowser->onAttachedUrlChanged = [this] (bool active, const juce::String& url)
    { listeners.call ([active, &url] (Listener& l) { l.activeBrowserPageChanged (active, url); }); };
    studioBrowser->onAskAgent = [this] (const juce::String& url, const juce::String& question)
    { listeners.call ([&url, &question] (Listener& l) { l.referencePageOpened (url, question); }); };
    studioBrowser->onStatusMessage = [this] (const juce::String& text, bool isError)
    { listeners.call ([&text, isError] (Listener& l) { l.statusMessage (text, isError); }); };

    addChildComponent (*studioBrowser);
    addChildComponent (browserPlaceholder);

    engine.getNotices().addVisualizationListener (this);

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        auto& tab = tabs[i];
        // The view mode decides which tab looks chosen, and refreshViewTabColours paints it. A
        // toggle state of the button's own could drift from viewMode when the view changes without
        // a click.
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

    const juce::Colour stemAccent (0xff00d4aa);
    stemButton.setColour (juce::TextButton::buttonColourId, stemAccent.darker (0.42f));
    stemButton.setColour (juce::TextButton::buttonOnColourId, stemAccent.darker (0.22f));
    stemButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    stemButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    stemButton.setTooltip ("Generate Audio-Native Neural Stem onto a synced Audio Track");
    stemButton.onClick = [this] { openNeuralStemDialog(); };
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

    installChildCallbacks();
    installStemCallbacks();

    // Through the project, in its one list, which also follows every tree a load swaps in.
    project.addListener (this);

    // setViewMode uses the seven views without null tests, so it must come after all of them have
    // been created. It also gives the tabs and the status text their first state.
    setViewMode (0);

    if (const int n = arrangement->getTrackCount(); n > 0)
    {
        pianoRoll->resetTrackPalette (n);
        pianoRoll->rebuildTrackSelector();
        // The argument is a track index, not a count, so n tracks need n - 1.
        ensureTrackLists (n - 1);
    }

    refreshSelectedTrackPanels();
    pianoRoll->setActiveTrack (selectedTrack);
    bindPadDeckToTrack();
    engine.getNotices().addListener (this);

    fadeTimer.tick = [this] { advanceThemeFade(); };
    pushThemeToViews();
}

VisualizationPanel::~VisualizationPanel()
{
    // The timers stop first, so no tick can reach a view or a window while the steps below take
    // them apart.
    stopTimer();
    fadeTimer.stopTimer();
    stopStemAudition();
    stopSynthPreview();
    appState.getProjectState().removeListener (this);
    removeChildCallbacks();
    neuralStemWindow.reset();

    if (stemStudioWindow != nullptr)
    {
        // The close callback is cleared before the window is destroyed, so nothing that happens
        // while it closes can call back into this panel. The content is detached for a like
        // reason: the window must not hold it when the content is released below.
        stemStudioWindow->onCloseButtonPressed = nullptr;
        stemStudioWindow->clearContentComponent();
        stemStudioWindow.reset();
    }

    if (stemStudioContent != nullptr)
    {
        stemStudioContent->releaseInspector();
        stemStudioContent.reset();
    }

    if (synthWindow != nullptr)
    {
        synthWindow->onCloseButtonPressed = nullptr;
        synthWindow->clearContentComponent();
        synthWindow.reset();
    }

    // These lambdas were given the panel's this pointer. The views outlive the destructor's body,
    // as members are destroyed after it, so the callbacks are emptied here to keep a late call
    // from reaching a panel that is half gone.
    arrangement->onLiveMixToggled = nullptr;
    arrangement->onTakeChipClicked = nullptr;
    arrangement->onPluginEditorToggled = nullptr;
    arrangement->onSynthControlsToggled = nullptr;
    spectrum->onPopOutRequested = nullptr;
    studioBrowser->onPopOutRequested = nullptr;
    studioBrowser->onAnalyzeReference = nullptr;
    studioBrowser->onAttachedUrlChanged = nullptr;
    studioBrowser->onAskAgent = nullptr;
    studioBrowser->onStatusMessage = nullptr;

    engine.getNotices().removeListener (this);
    // After this no render calls into the views below.
    engine.getNotices().removeVisualizationListener (this);

    arrangement->removeListener (this);
    pianoRoll->removeListener (this);
    padDeck->removeListener (this);
    filesPanel->removeListener (this);
}

//==============================================================================
void VisualizationPanel::setViewMode (int mode)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Out-of-range modes are clamped, so -1 shows the arrangement and 9 the browser. The tables
    // indexed by viewMode rely on this range.
    viewMode = juce::jlimit (0, 5, mode);

    arrangement->setVisible (viewMode == 0);
    stemButton.setVisible (viewMode == 0);
    pianoRoll->setVisible (viewMode == 1);
    padDeck->setVisible (viewMode == 1 && padDeckShown);
    waveform->setVisible (viewMode == 2);

    // While the spectrum floats, its visibility is left alone, since a tab change here must not
    // blank the other window. The placeholder fills the tab instead; the browser below follows the
    // same rule.
    if (!spectrumFloating)
        spectrum->setVisible (viewMode == 3);

    spectrumPlaceholder.setVisible (viewMode == 3 && spectrumFloating);
    filesPanel->setVisible (viewMode == 4);

    if (!browserFloating)
        studioBrowser->setVisible (viewMode == 5);

    browserPlaceholder.setVisible (viewMode == 5 && browserFloating);

    // The web view is attached when its tab is opened, not when the panel is built, so a session
    // that stays in other views doesn't ask for it here.
    if (viewMode == 5)
        studioBrowser->attachWebView();

    if (viewMode == 1)
    {
        // The arrangement and the mixer may differ in their number of tracks, and the larger one
        // counts: 3 rows and 5 mixer nodes give a palette for 5. An active track of 5 would then
        // be past the last index, 4, and falls back to 0.
        const int c = juce::jmax (arrangement->getTrackCount(), appState.getProjectState().getMixerNode().getNumChildren());

        if (c > 0)
        {
            pianoRoll->resetTrackPalette (c);
            pianoRoll->rebuildTrackSelector();

            if (pianoRoll->getActiveTrack() >= c)
                pianoRoll->setActiveTrack (0);
        }

        updatePianoRollLanes();
        bindPadDeckToTrack();
    }

    updatePadDeckTrackFlag();
    // The layout runs after the visibility flags above are settled, so it can go by the new view
    // and not the old one.
    resized();
    refreshViewTabColours();
    statusLabel.setText (viewStatusTexts[viewMode], juce::dontSendNotification);
    repaint();
    refreshSelectedTrackPanels();
}

void VisualizationPanel::refreshViewTabColours()
{
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        const bool current = (int) i == viewMode;
        const auto face = current ? juce::Colour (deepBlue) : Palette::colour (Palette::trackBackground).darker (0.1f);
        // Both text colours get the same value below, so a tab's text doesn't depend on the
        // button's toggle state.
        const auto text = current ? juce::Colours::white : Palette::colour (Palette::secondaryText);
        tabs[i].setColour (juce::TextButton::buttonColourId, face);
        tabs[i].setColour (juce::TextButton::textColourOnId, text);
        tabs[i].setColour (juce::TextButton::textColourOffId, text);
        tabs[i].repaint();
    }
}

void VisualizationPanel::showHoveredNote (int note, int velocity, int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (viewMode != 1)
        return;

    // A negative note means the mouse has left the notes, which brings the hint back. The early
    // return also keeps a negative index away from the names table.
    if (note < 0)
    {
        statusLabel.setText ("Hover notes for info", juce::dontSendNotification);
        return;
    }

    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Octaves count from -1, so note 60 reads "C4" (60 % 12 = 0, 60 / 12 - 1 = 4) and note 61
    // "C#4". Track numbers are shown from 1, so index 0 is "Track 1".
    const auto text = juce::String (names[note % 12]) + juce::String (note / 12 - 1) + " | Vel: "
                      + juce::String (velocity) + " | Track " + juce::String (trackIndex + 1);
    statusLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
void VisualizationPanel::setBpm (int bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    pianoRoll->setBpm (bpm);
    arrangement->setBpm (bpm);
}

void VisualizationPanel::setStudioFolder (const juce::File& folder)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    filesPanel->setStudioFolder (folder);

    if (folder.isDirectory())
        spectrum->loadTargetCurves (folder.getChildFile ("tonal_curves"));
}

void VisualizationPanel::setLoopRange (double start, double end)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An empty or reversed range counts as no loop: 8 to 8 or 8 to 4 clears it. Both ends are then
    // stored as -1, and mirrorTransportLoop reads a negative loopStart as "no loop held".
    const bool valid = start >= 0.0 && start < end;
    loopStart = valid ? start : -1.0;
    loopEnd = valid ? end : -1.0;

    if (pianoRoll != nullptr)
    {
        if (valid)
            pianoRoll->setLoopRange (start, end);
        else
            pianoRoll->clearLoopRange();
    }

    repaint();
}

void VisualizationPanel::mirrorTransportLoop()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The arrangement's loop brace, the stem loop and the timeline all write the engine's region;
    // the piano roll shows whichever holds now.
    const double start = engine.getTransport().getLoopStart(), end = engine.getTransport().getLoopEnd();
    const bool valid = start >= 0.0 && start < end;

    // A valid region is passed on when either end differs from the stored one; an invalid one just
    // when a loop is still held. Repeated calls with an unchanged region therefore cause no
    // repaint: with 4 to 8 stored and 4 to 8 in the engine, nothing happens.
    if (valid ? (start != loopStart || end != loopEnd) : loopStart >= 0.0)
        setLoopRange (valid ? start : -1.0, valid ? end : -1.0);
}

void VisualizationPanel::clearLoopRange() { setLoopRange (-1.0, -1.0); }

void VisualizationPanel::setMasterReferenceMode (bool masterActive) { setMasterReferenceDisplay (masterActive); }

bool VisualizationPanel::isArrangementShowingMasterReference() const { return arrangement->isMasterReferenceMode(); }

int VisualizationPanel::getSongLengthBars() const { return arrangement->computeSongLengthBars(); }

void VisualizationPanel::setTakeLanesVisible (bool available, bool open)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The button's real visibility is compared as well as the remembered flag, so the layout also
    // runs when the two have come apart. Opening or closing the drawer alone changes the colours
    // and the text but needs no new layout.
    const bool changed = available != takesAvailable || available != takesButton.isVisible();
    // The drawer can't count as open without takes, so a request of open with available false is
    // stored as closed.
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
    ORVANE_ASSERT_MESSAGE_THREAD;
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
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A repeated call must stop here. A second hold would record the strip as collapsed, because
    // the first hold collapsed it, and the release would then leave a strip closed that had been
    // open before.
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
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();
    // Audio cached before the load is dropped, so clips of the project that is open now can't be
    // answered from entries stored earlier under the same key.
    stemAudioCache.clear();

    // A big song's arrival has queued the arrangement's own reload for a message of its own.
    if (arrangement->getProjectState() != &project || ! arrangement->isReloadPending())
        arrangement->setProjectState (&project);

    pianoRoll->setProjectState (&project);

    for (const auto& track : project.getMixerNode())
    {
        const int index = track[Project::IDs::index];

        // Tracks with another instrument, audio tracks, other node types and negative indices are
        // passed over. The index comes from the track's property and not from its place in the
        // mixer node, so the two may differ.
        if (!track.hasType (Project::IDs::TRACK) || Project::isAudioTrack (track) || index < 0
            || track[Project::IDs::instrumentId].toString() != "mpc_pads")
            continue;

        // The slot's pad mode comes with the load, from the project's follower.
        ensureTrackLists (index);
        // The lists must be long enough first: set on a JUCE array appends when the index lies
        // past the end, which would put track 5's value at position 2 of a list holding two
        // entries.
        trackInstrumentIds.set (index, "mpc_pads");
        padTrackFlags.set (index, true);
    }

    // Takes of the live grab go beside the project that is open now.
    padDeck->getChopEditor().setProject (&project);
    // The capture folder follows the current file, so it is worked out again with each reload.
    padDeck->getChopEditor().setCaptureFolder (hxv::resolveCapturedSamplesFolder (appState.currentFile));
    padDeck->refreshFromProject();
    bindPadDeckToTrack();
    refreshSelectedTrackPanels();
    updatePianoRollLanes();
    pianoRoll->repaint();
    repaintArrangementView();
}

void VisualizationPanel::repaintArrangementView() { arrangement->repaint(); }

void VisualizationPanel::clearArrangementSectionHighlight() { arrangement->clearSectionHighlight(); }

void VisualizationPanel::setArrangementHighlightedSections (const std::vector<ArrangementSection>& sections)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    arrangement->setHighlightedSections (sections);
}

bool VisualizationPanel::hasArrangementLoopRegion() const { return arrangement->getLoopRegion().set; }

int VisualizationPanel::getArrangementLoopStartBar() const
{
    const auto& region = arrangement->getLoopRegion();
    // The region may hold its two bars in either order, so the smaller one is the start: 9 and 5
    // give a start of 5 and an end of 9. Whether a region is set at all is answered by
    // hasArrangementLoopRegion, not by these bars.
    return juce::jmin (region.startBar, region.endBar);
}

int VisualizationPanel::getArrangementLoopEndBar() const
{
    const auto& region = arrangement->getLoopRegion();
    return juce::jmax (region.startBar, region.endBar);
}

void VisualizationPanel::refreshArrangementTakeInfo() { arrangement->refreshTakeInfo(); }

void VisualizationPanel::clearArrangementChangeMarks()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Three empty lists replace the marks, which clears them all at once.
    arrangement->setChangeMarks ({}, {}, {});
    arrangement->repaint();
}

void VisualizationPanel::loadMidiFile (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A default-made File has an empty path and is refused along with folders. Whether the file
    // exists isn't tested here.
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;

    pianoRoll->loadMidiFile (file);

    if (arrangement->getProjectState() != &appState.getProjectState())
        arrangement->setProjectState (&appState.getProjectState());

    // The panel's own selection and the piano roll's active track are set together, before the
    // lanes and the pad deck are brought up to date, so that all of them start from the file's
    // first track.
    selectedTrack = 0;
    pianoRoll->setActiveTrack (0);
    updatePianoRollLanes();
    bindPadDeckToTrack();
    setViewMode (0);
}

//==============================================================================
void VisualizationPanel::setGenreTheme (const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto next = GenreTheme::forGenre (genre);

    // A fade still running keeps its starting colours.
    if (theme.progress >= 1.0f)
        theme.from = theme.current;

    theme.target = next;
    theme.progress = 0.0f;
    // Thirty steps of 1/30 at one tick every 33 ms make a fade of about one second. A new genre
    // during a fade sets progress back to 0, so the full time runs again.
    theme.step = 1.0f / 30.0f;
    pushThemeToViews();
    spectrum->setGenre (genre);
    fadeTimer.startTimer (33);
}

void VisualizationPanel::advanceThemeFade()
{
    // Adding 1/30 thirty times in float may not land exactly on 1, so the sum is capped and the
    // end is tested with >=.
    theme.progress = juce::jmin (1.0f, theme.progress + theme.step);

    if (theme.progress >= 1.0f)
    {
        // The last step takes the target itself and not a blend, so no rounding is left in the
        // colours. A progress of 1 is also what lets the next setGenreTheme take current as its
        // starting point.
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
    ORVANE_ASSERT_MESSAGE_THREAD;
    waveform->setTheme (theme.current);
    spectrum->setTheme (theme.current);
}

//==============================================================================
void VisualizationPanel::fileOpenRequested (const juce::File& file)
{
    // The window fills the editors once it has decided to open the file (it may ask to save first).
    if (file.hasFileExtension (".mid;.midi") && listeners.isEmpty())
        loadMidiFile (file);

    listeners.call ([&file] (Listener& l) { l.fileOpenRequested (file); });
}

void VisualizationPanel::referenceAnalyzeRequested (const juce::File& file)
{
    listeners.call ([&file] (Listener& l) { l.referenceAnalyzeRequested (file); });
}

void VisualizationPanel::audioImportRequested (const juce::File& file, bool atPlayhead, bool copyIntoImports)
{
    listeners.call ([&] (Listener& l) { l.audioImportRequested (file, atPlayhead, copyIntoImports); });
}

void VisualizationPanel::masterReferenceAuditionRequested (const juce::File& file)
{
    listeners.call ([&file] (Listener& l) { l.masterReferenceAuditionRequested (file); });
}

void VisualizationPanel::noteHovered (int note, int velocity, int trackIndex)
{
    showHoveredNote (note, velocity, trackIndex);
}

void VisualizationPanel::regenerateRequested (int startBar, int endBar, const juce::Array<int>& trackIndices)
{
    listeners.call ([&] (Listener& l) { l.regenerateRequested (startBar, endBar, trackIndices); });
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
    // The request goes out as a change of the selected track, so listeners can't tell it from an
    // ordinary selection.
    listeners.call ([trackIndex] (Listener& l) { l.selectedTrackChanged (trackIndex); });
}

void VisualizationPanel::statusMessage (const juce::String& text, bool isError)
{
    // The text stays in the label until the next message, hovered note or view change writes over
    // it.
    statusLabel.setText (text, juce::dontSendNotification);
    listeners.call ([&text, isError] (Listener& l) { l.statusMessage (text, isError); });
}

bool VisualizationPanel::openUrlInStudioBrowser (const juce::String& text, const juce::String& title)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Text that yields no address is turned away before anything changes, so the browser keeps its
    // sandbox mode and the panel its view. If openUrl refuses below, the sandbox mode has already
    // been left.
    if (normaliseBrowserAddress (text).isEmpty())
        return false;

    if (studioBrowser->isSandboxMode())
        studioBrowser->setSandboxMode (false);

    if (!studioBrowser->openUrl (text, title))
        return false;

    if (browserFloating)
    {
        // A docked browser gets its web view from setViewMode (5). A floating one doesn't take
        // that path, so it is attached here.
        if (!studioBrowser->isWebViewAttached())
            studioBrowser->attachWebView();

        // A different top-level component shows that the browser really sits in another window,
        // which can then be raised without bringing the panel's own window forward.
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
bool VisualizationPanel::isPadDeckShowing() const { return viewMode == 1 && padDeckShown; }


