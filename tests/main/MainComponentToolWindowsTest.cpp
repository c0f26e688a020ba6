#include "main/MainComponent.h"
#include "main/files/FilesArea.h"
#include "main/stems/StemsArea.h"
#include "main/StandInWindow.h"
#include "main/EveryToolWindow.h"
#include "main/GenerationSummaryDialog.h"
#include "app/AudioSettingsDialog.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/window/ToolWindowPlacement.h"

#include "engine/AudioEngine.h"
#include "engine/SlotTestRig.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "main/instruments/InstrumentFolders.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "main/generation/GenerationFixtures.h"
#include "main/stems/NeuralStemRoles.h"
#include "support/ShownMenus.h"
#include "support/DisplayInput.h"
#include "support/FirstShowings.h"
#include "support/PostedMessages.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/mastering/MasteringSuitePanel.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "ui/prompt/ControlsPanel.h"
#include "ui/prompt/ControlsWindow.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <set>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
struct OfflineWindow
{
    explicit OfflineWindow (juce::Rectangle<int> size = { 1100, 700 })
    {
        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (size.getWidth(), size.getHeight());
        UserInput::showOnDesktop (*window);
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

/** Opens the Tools menu with a click and takes the entry with the given id where it shows: the
    entry must be enabled in the menu the button shows, and the menu's answer goes where the menu
    sends it. */
void chooseFromTools (MainComponent& window, int id)
{
    auto& transport = *window.getTransportBar();
    juce::String text;
    const auto menu = transport.buildToolsMenu(); // the iterator only refers to the menu
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == id)
            text = it.getItem().text;

    ASSERT_TRUE (text.isNotEmpty()) << id;
    ASSERT_TRUE (testsupport::chooseFromMenuOf (transport.toolsButton, text))
        << text << " in " << testsupport::shownMenuItems().joinIntoString (", ");
}
} // namespace

// Every tool window and dialog opens by one rule: centred over the main window (pulled inside the
// display only where it would leave it), wherever the main window is on the screen.
TEST (MainComponentToolWindows, EveryToolWindowAndDialogOpensCentredOverTheMainWindow)
{
    testsupport::DisplayInput hand;
    const bool managed = hand.hasWindowManager();
    OfflineWindow w;
    auto& window = *w.window;
    window.setTopLeftPosition (260, 160);
    ASSERT_TRUE (runUntil ([&] { return window.getScreenPosition().x > 100; })) << window.getScreenPosition().toString();

    // A synth track and an audio stem, for the inspectors' pop-outs.
    auto& project = w.appState.getProjectState();
    const int synthTrack =
        project.getTracks().addMidiTrack ("Bass", "analog:moog_sub_bass", false)[Project::IDs::index];
    ASSERT_TRUE (window.importAudioFileAsTrack (arrangementtest::writeWav (w.temp.getChildFile ("stem.wav"), 2.0, 2), false, false));
    ASSERT_TRUE (runUntil ([&] { return ! window.getFiles().isAudioTrackImportRunning(); }, 20000));
    int stemTrack = -1;
    for (const auto& track : project.getMixerNode())
        if (Project::isAudioTrack (track))
            stemTrack = track[Project::IDs::index];
    ASSERT_GE (stemTrack, 0);

    auto cases = testsupport::everyToolWindow (window, stemTrack, synthTrack);
    // The inspectors' pop-outs first, while their inspectors show beside the arrangement.
    std::stable_partition (cases.begin(), cases.end(),
                           [] (const auto& c) { return c.name == "Stem Studio" || c.name == "Synth Studio"; });
    auto& prompt = *window.getPromptPanel();
    cases.push_back ({ "Agent Settings", [&] { prompt.openAgentSettings (true); },
                       [&] { return (juce::Component*) prompt.getAgentSettingsDialog(); } });
    cases.push_back ({ "Generation Summary", [&] { window.getGeneration().showGenerationSummary ({}); },
                       [&] { return (juce::Component*) window.getGeneration().getSummaryDialog(); } });
    const auto audioSettings = []
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "Audio I/O Settings")
                return c;
        return (juce::Component*) nullptr;
    };
    cases.push_back ({ "Audio Settings", [&] { showAudioSettingsDialog (w.engine, &window); }, audioSettings });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        c.open();
        ASSERT_TRUE (runUntil ([&] { return c.find() != nullptr && c.find()->isShowing(); }));
        auto* shown = c.find();
        auto* top = dynamic_cast<juce::TopLevelWindow*> (shown);
        ASSERT_NE (top, nullptr);
        const auto main = window.getScreenBounds();
        const auto expected = toolWindowBounds (displayUserAreaFor (&window), main, shown->getWidth(), shown->getHeight(),
                                                top->isUsingNativeTitleBar());

        // Where the display shows it once the manager (if any) has placed it: a manager that places
        // it by its own rule does so only then, and the window goes back where it was put.
        hand.waitUntilOnTheScreen (*shown);
        const auto at = [&] { return shown->getLocalBounds().withPosition (hand.screenPositionIn (*shown, {})); };
        // A window manager may hang a window from its frame's corner: down by its title bar.
        const auto centred = [&]
        {
            return std::abs (at().getCentreX() - expected.getCentreX()) <= 1
                   && std::abs (at().getCentreY() - expected.getCentreY()) <= (managed ? 32 : 1);
        };
        EXPECT_TRUE (runUntil (centred, 30000)) << at().toString() << " over " << main.toString() << ", put at "
                                                << expected.toString();

        if (auto* document = dynamic_cast<juce::DocumentWindow*> (shown))
            document->closeButtonPressed();

        ASSERT_TRUE (runUntil ([&] { return c.find() == nullptr || ! c.find()->isShowing(); }));
    }

    // The closed dialogs are deleted by messages of their own.
    ASSERT_TRUE (testsupport::handlePostedMessages());
}

// Every tool of the Tools menu opens its own window at its size, once, and the drawers fold away
// when asked for twice.
TEST (MainComponentToolWindows, EachToolsEntryOpensItsWindowAtItsSizeAndTheDrawersToggle)
{
    OfflineWindow w;
    auto& window = *w.window;

    for (int id = 1; id <= 9; ++id)
        EXPECT_TRUE (MainComponent::canOpenToolWindow (id)) << id;

    struct Case
    {
        int id;
        juce::String title;
        int width, height;
        std::function<juce::Component*()> find;
    };

    const std::vector<Case> cases {
        { 1, "Instrument Library", 860, 640, [&] { return (juce::Component*) window.getInstruments().getInstrumentLibraryWindow(); } },
        { 3, "Expansion Packs", 900, 660, [&] { return (juce::Component*) window.getInstruments().getExpansionPacksWindow(); } },
        { 6, "Generation Controls", 640, 700, [&] { return (juce::Component*) window.getControlsWindow(); } },
        { 7, "Mastering Suite", 940, 700, [&] { return (juce::Component*) window.getMasteringWindow(); } },
        { 8, MainComponent::spectrumWindowTitle, 1080, 640, [&] { return (juce::Component*) window.getSpectrumWindow(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        chooseFromTools (window, c.id);
        ASSERT_TRUE (runUntil ([&] { return c.find() != nullptr && c.find()->isShowing(); }));
        auto* shown = c.find();
        EXPECT_EQ (shown->getName(), c.title);
        // The size is the content's: the window adds its own close strip above it.
        auto* content = dynamic_cast<juce::ResizableWindow*> (shown)->getContentComponent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getWidth(), c.width);
        EXPECT_EQ (content->getHeight(), c.height);
        EXPECT_TRUE (window.isToolPanelShowing (c.id));
        testsupport::writeSnapshot (*shown, "tool-window-" + juce::String (c.id));

        // Asking again brings the same window forward.
        window.openToolWindow (c.id);
        EXPECT_EQ (c.find(), shown);

        // The spectrum view went into its window and left a note in its tab.
        if (c.id == MainComponent::spectrumWindowId)
        {
            EXPECT_TRUE (window.getWorkspace()->isSpectrumFloating());
            EXPECT_EQ (window.getWorkspace()->getSpectrumView()->getTopLevelComponent(), shown);
        }

        // Closed again, so that it does not lie over the Tools button.
        dynamic_cast<juce::DocumentWindow*> (shown)->closeButtonPressed();
        EXPECT_FALSE (shown->isVisible());
        EXPECT_FALSE (window.isToolPanelShowing (c.id));
    }

    EXPECT_FALSE (window.getWorkspace()->isSpectrumFloating());

    // Mixer twice: open, then closed; Takes after Mixer switches the drawer.
    chooseFromTools (window, 4);
    EXPECT_TRUE (window.isToolPanelShowing (4));
    EXPECT_TRUE (window.getMixer()->isShowing());
    testsupport::writeSnapshot (window, "tool-window-mixer-1100x700");
    chooseFromTools (window, 4);
    EXPECT_FALSE (window.isToolPanelShowing (4));
    EXPECT_FALSE (window.getMixer()->isVisible());
    window.openToolWindow (4);
    window.openToolWindow (5);
    EXPECT_TRUE (window.isToolPanelShowing (5));
    EXPECT_FALSE (window.isToolPanelShowing (4));
}

// The Tools menu ticks exactly the views that are open, docked or in their own windows.
TEST (MainComponentToolWindows, TheToolsMenuTicksTheViewsThatAreOpen)
{
    OfflineWindow w;
    auto& window = *w.window;
    const auto ticked = [&]
    {
        std::set<int> ids;
        const auto menu = window.getTransportBar()->buildToolsMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ids.insert (it.getItem().itemID);
        return ids;
    };

    EXPECT_EQ (ticked(), std::set<int>());

    struct Step
    {
        int id;
        std::set<int> ticks;
    };
    // The drawer holds one view at a time; the windows stay open beside it.
    const Step opened[] = {
        { 1, { 1 } },          { 3, { 1, 3 } },          { 4, { 1, 3, 4 } },          { 5, { 1, 3, 5 } },
        { 2, { 1, 2, 3 } },    { 6, { 1, 2, 3, 6 } },    { 7, { 1, 2, 3, 6, 7 } },    { 8, { 1, 2, 3, 6, 7, 8 } },
    };

    for (const auto& step : opened)
    {
        SCOPED_TRACE (step.id);
        chooseFromTools (window, step.id);
        runUntil ([&] { return ticked() == step.ticks; });
        EXPECT_EQ (ticked(), step.ticks);
    }

    testsupport::writeSnapshot (window, "tool-windows-all-open-1100x700");

    // The chain popped out into its own window keeps its tick.
    auto& chain = *window.getFxChainPanel();
    ASSERT_TRUE (chain.getPopOutButton().isShowing());

    // The tool windows stay above the main window; the user moves those over the button aside.
    const auto button = chain.getPopOutButton().getScreenBounds().getCentre();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* other = desktop.getComponent (i); other != &window && other->isShowing() && other->getScreenBounds().contains (button))
            other->setTopLeftPosition (window.getScreenBounds().getRight() + 20, other->getY());
    ASSERT_TRUE (testsupport::DisplayInput().waitUntilUncovered (window, button)) << "a window still covers Pop Out";
    UserInput::click (chain.getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return chain.isPoppedOut() && chain.isShowing(); }));
    EXPECT_EQ (ticked(), std::set<int> ({ 1, 2, 3, 6, 7, 8 }));

    // Its window's close button docks it back into the drawer, still ticked; Tools folds it away.
    auto* rack = dynamic_cast<juce::DocumentWindow*> (chain.getTopLevelComponent());
    ASSERT_NE (rack, nullptr);
    rack->closeButtonPressed();
    runUntil ([&] { return window.isToolPanelShowing (MainComponent::fxChainDock) && ! chain.isPoppedOut(); });
    EXPECT_TRUE (window.isToolPanelShowing (MainComponent::fxChainDock));
    EXPECT_EQ (ticked().count (2), 1u);
    chooseFromTools (window, 2);
    EXPECT_EQ (ticked().count (2), 0u);

    const std::pair<int, juce::DocumentWindow*> windows[] = {
        { 1, window.getInstruments().getInstrumentLibraryWindow() },
        { 3, window.getInstruments().getExpansionPacksWindow() },    { 6, window.getControlsWindow() },
        { 7, window.getMasteringWindow() },         { 8, dynamic_cast<juce::DocumentWindow*> (window.getSpectrumWindow()) },
    };

    for (const auto& [id, shown] : windows)
    {
        SCOPED_TRACE (id);
        ASSERT_NE (shown, nullptr);
        shown->closeButtonPressed();
        runUntil ([&, id = id] { return ticked().count (id) == 0; });
        EXPECT_EQ (ticked().count (id), 0u);
    }

    EXPECT_EQ (ticked(), std::set<int>());
}

// FX Chain while the chain is popped out brings its window forward and leaves the drawer alone.
TEST (MainComponentToolWindows, FxChainWhilePoppedOutComesForwardAndTheDrawerStays)
{
    OfflineWindow w;
    auto& window = *w.window;
    window.openToolWindow (MainComponent::mixerDock);
    ASSERT_TRUE (window.isToolPanelShowing (MainComponent::mixerDock));

    auto& chain = *window.getFxChainPanel();
    window.openToolWindow (MainComponent::fxChainDock);
    ASSERT_TRUE (runUntil ([&] { return chain.getPopOutButton().isShowing(); }));
    UserInput::click (chain.getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return chain.isPoppedOut() && chain.isShowing(); }));
    auto* chainWindow = chain.getTopLevelComponent();
    ASSERT_NE (chainWindow, &window);
    window.openToolWindow (MainComponent::mixerDock);
    ASSERT_TRUE (window.isToolPanelShowing (MainComponent::mixerDock));

    // Whatever the drawer shows, the floating rack keeps its content.
    EXPECT_TRUE (chain.isShowing());
    window.openToolWindow (MainComponent::takeLanesDock);
    ASSERT_TRUE (window.isToolPanelShowing (MainComponent::takeLanesDock));
    EXPECT_TRUE (chain.isShowing());
    EXPECT_EQ (chain.getTopLevelComponent(), chainWindow);
    testsupport::writeSnapshot (*chainWindow, "fx-rack-floating-beside-the-take-drawer");
    window.openToolWindow (MainComponent::mixerDock);
    EXPECT_TRUE (chain.isShowing());

    chainWindow->setVisible (false);

    // Asked for the master chain while the rack is closed, the rack stays closed: the framework's
    // own bring-forward mapped its window unseen, over whatever lay below, taking no clicks.
    {
        testsupport::FirstShowings showings;
        window.openToolWindow (MainComponent::masteringWindowId);
        auto* mastering = window.getMasteringPanel();
        ASSERT_NE (mastering, nullptr);
        ASSERT_TRUE (runUntil ([&] { return mastering->isShowing(); }));
        juce::Button* editChain = nullptr;

        for (auto* child : mastering->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child);
                button != nullptr && button->getButtonText() == "Edit Master Chain")
                editChain = button;

        ASSERT_NE (editChain, nullptr);
        UserInput::click (*editChain);
        const auto rack =
            (unsigned long) (juce::pointer_sized_uint) chainWindow->getPeer()->getNativeHandle();
        EXPECT_FALSE (showings.of (rack).has_value()) << "the closed rack's window was mapped";
        EXPECT_FALSE (chainWindow->isVisible());
    }

    window.openToolWindow (MainComponent::fxChainDock);
    EXPECT_TRUE (chainWindow->isVisible());
    EXPECT_TRUE (window.isToolPanelShowing (MainComponent::mixerDock));
    EXPECT_EQ (chain.getTopLevelComponent(), chainWindow);
}

// The spectrum's and the studio browser's own Pop Out buttons float them; the window's close
// button gives them back to their tabs, and the next pop-out reuses the window.
TEST (MainComponentToolWindows, PopOutButtonsFloatTheViewsAndClosingDocksThemBack)
{
    OfflineWindow w { { 1920, 1080 } };
    auto& window = *w.window;
    auto& workspace = *window.getWorkspace();

    workspace.setViewMode (3);
    auto* spectrum = workspace.getSpectrumView();
    ASSERT_TRUE (runUntil ([&] { return spectrum->getPopOutButton().isShowing(); }));
    UserInput::click (spectrum->getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return window.getSpectrumWindow() != nullptr && window.getSpectrumWindow()->isShowing(); }));
    EXPECT_TRUE (window.isSpectrumWindowFloating());
    EXPECT_EQ (spectrum->getPopOutButton().getButtonText(), "Dock");
    auto* spectrumWindow = window.getSpectrumWindow();

    // What the master plays shows as bars once the view has analysed it.
    juce::AudioBuffer<float> tone (2, 8192);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
    tone.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
    spectrum->setAnalysisSampleRate (44100.0);

    ASSERT_TRUE (runUntil ([&]
    {
        spectrum->getAnalyser().pushSamples (tone.getReadPointer (0), tone.getReadPointer (1), tone.getNumSamples(), 44100.0);
        const auto& bars = spectrum->getAnalyser().getDisplayBars();
        return spectrum->getAnalyser().hasSignal() && *std::max_element (bars.begin(), bars.end()) > 0.3f;
    }));
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window.getSpectrumWindow(), "spectrum-floating-440hz");

    // Its Dock button docks it again.
    UserInput::click (spectrum->getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return ! window.isSpectrumWindowFloating(); }));
    EXPECT_FALSE (spectrumWindow->isVisible());
    EXPECT_EQ (spectrum->getParentComponent(), &workspace);

    workspace.setViewMode (5);
    auto* browser = workspace.getStudioBrowser();
    ASSERT_TRUE (runUntil ([&] { return browser->getPopOutButton().isShowing(); }));
    EXPECT_TRUE (browser->getPopOutButton().isEnabled());
    EXPECT_TRUE (browser->getSendToSamplerButton().isEnabled());
    testsupport::writeSnapshot (window, "studio-browser-docked-1920x1080");

    UserInput::click (browser->getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return window.getStudioBrowserWindow() != nullptr && window.getStudioBrowserWindow()->isShowing(); }));
    auto* browserWindow = window.getStudioBrowserWindow();
    EXPECT_EQ (browserWindow->getName(), "Orvane Studio Browser");
    ASSERT_NE (browserWindow->getContentComponent(), nullptr);
    EXPECT_EQ (browserWindow->getContentComponent()->getWidth(), 1120);
    EXPECT_EQ (browserWindow->getContentComponent()->getHeight(), 720);
    EXPECT_TRUE (workspace.isStudioBrowserFloating());
    testsupport::writeSnapshot (*browserWindow, "studio-browser-floating");

    // The window's close button gives the browser back to the workspace.
    dynamic_cast<juce::DocumentWindow*> (browserWindow)->closeButtonPressed();
    EXPECT_FALSE (window.isStudioBrowserWindowFloating());
    EXPECT_FALSE (workspace.isStudioBrowserFloating());
    EXPECT_EQ (browser->getParentComponent(), &workspace);

    UserInput::click (browser->getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return browserWindow->isShowing(); }));
    EXPECT_EQ (window.getStudioBrowserWindow(), browserWindow);
    EXPECT_EQ (browser->getTopLevelComponent(), browserWindow);
}

// The mastering suite reads the master output and the master bus chain, and its Master Glue
// button puts a chain on the master bus.
TEST (MainComponentToolWindows, TheMasteringSuiteShowsAndEditsTheMasterChain)
{
    OfflineWindow w;
    auto& window = *w.window;
    window.openToolWindow (MainComponent::masteringWindowId);
    auto* panel = window.getMasteringPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (runUntil ([&] { return panel->isShowing(); }));
    EXPECT_EQ (panel->getLevelText(), "Level -inf dBFS");

    const auto before = panel->getMasterChainNames();
    UserInput::click (panel->getGlueButton());
    EXPECT_FALSE (panel->getMasterChainNames().isEmpty());
    EXPECT_NE (panel->getMasterChainNames(), before);
    EXPECT_EQ (window.getFxChainPanel()->getChain ("master").size(), panel->getMasterChainNames().size());

    // The reference tab's chooser hands the file to the suite's own reference analysis, which
    // needs the backend and says so in the reference section.
    const auto reference = w.temp.getChildFile ("ref.wav");
    reference.replaceWithText ("not really audio");
    panel->chooseReferenceFile = [reference] (std::function<void (const juce::File&)> done) { done (reference); };
    // Until the launcher answers, a server may still be on its way and the status says it waits.
    ASSERT_TRUE (runUntil ([&] { return ! window.getBackend().isStarting(); }));
    UserInput::click (panel->getAnalyzeButton());
    EXPECT_TRUE (window.getStatusText().contains ("unavailable: no backend is running")) << window.getStatusText();
    EXPECT_EQ (panel->getReferenceState(), "Analyze failed");
    EXPECT_EQ (panel->getReferenceDetail(), "Backend unavailable. Reference Analyze needs the server connection.");
    testsupport::writeSnapshot (*window.getMasteringWindow(), "mastering-suite");
}

// Offline, the library's Scan ends at once with the offline text; a web address the live sampler
// cannot take, or one that is no web address, is refused.
TEST (MainComponentToolWindows, OfflineScanAndRefusedSamplerAddressesSaySo)
{
    OfflineWindow w;
    auto& window = *w.window;
    const auto samples = w.temp.getChildFile ("My Samples");
    ASSERT_TRUE (samples.createDirectory());
    w.appState.setLastInstrumentPath (samples.getFullPathName());
    window.openToolWindow (MainComponent::instrumentLibraryWindowId);
    auto& browser = *window.getInstrumentBrowser();
    ASSERT_TRUE (runUntil ([&] { return ! browser.isScanning(); }));
    UserInput::click (browser.getScanButton());
    EXPECT_FALSE (browser.isScanning());
    EXPECT_EQ (browser.getStatusText(), "Backend offline - waiting for server connection...");
    EXPECT_EQ (browser.getScanButton().getButtonText(), "Scan");

    for (const auto* address : { "-o /tmp/x", "file:///etc/passwd" })
    {
        SCOPED_TRACE (address);
        EXPECT_FALSE (window.sendUrlToLiveSampler (address));
        EXPECT_EQ (window.getStatusText(), "Could not open Live Sampler URL input");
    }

    // A web address readies the pad deck's live sampler from its start time on.
    EXPECT_TRUE (window.sendUrlToLiveSampler ("https://video.example/watch?v=1&t=42"));
    EXPECT_EQ (window.getStatusText(), "Sent URL to Live Sampler -> https://video.example/watch?v=1&t=42");
    EXPECT_DOUBLE_EQ (window.getWorkspace()->getPadDeck()->getChopEditor().getUrlGrabStartSeconds(), 42.0);
    EXPECT_DOUBLE_EQ (window.getWorkspace()->getPadDeck()->getChopEditor().getUrlGrabLengthSeconds(), 30.0);
    EXPECT_EQ (window.getWorkspace()->getViewMode(), 1);

    const auto status = window.getStatusText();
    EXPECT_FALSE (window.sendUrlToLiveSampler ("   "));
    EXPECT_EQ (window.getStatusText(), status);
}

// With the stand-in: the library's listing arrives when the link comes up and fills the library,
// while the status line stays the link's; the controls window's Apply reaches the backend.
TEST (MainComponentToolWindowsWithStandIn, TheLinkScansTheLibraryQuietlyAndGlobalControlsApply)
{
    testsupport::StandInWindow standIn;
    const auto library = standIn.temp.getChildFile ("My Samples");
    ASSERT_TRUE (library.createDirectory());
    ASSERT_TRUE (testsupport::writeSilentWav (library.getChildFile ("Boom Kick.wav")));
    standIn.appState.setLastInstrumentPath (library.getFullPathName());
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& window = *standIn.window;
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);

    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); })) << standIn.backend.getLog();
    auto& browser = *window.getInstrumentBrowser();
    ASSERT_TRUE (runUntil ([&] { return ! browser.isScanning() && ! browser.isLibraryEmpty(); }, 20000))
        << browser.getStatusText() << "\n" << standIn.backend.getLog();
    EXPECT_TRUE (runUntil ([&] { return window.getStatusText() == "Ready"; })) << window.getStatusText();

    // Opening the library with instruments listed scans nothing; a scan the user asks for reports
    // in the status line.
    window.openToolWindow (MainComponent::instrumentLibraryWindowId);
    ASSERT_TRUE (runUntil ([&] { return browser.getScanButton().isShowing(); }));
    EXPECT_FALSE (browser.isScanning());
    UserInput::click (browser.getScanButton());
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText().startsWith ("Instrument library loaded"); }, 20000))
        << window.getStatusText();

    window.openToolWindow (MainComponent::controlsWindowId);
    auto* controls = window.getControlsWindow()->getControlsPanel();
    ASSERT_TRUE (runUntil ([&] { return controls->getApplyGlobalButton().isShowing(); }));
    UserInput::click (controls->getApplyGlobalButton());
    EXPECT_EQ (window.getStatusText(), "Applied global controls");
    UserInput::click (controls->getClearGlobalButton());
    EXPECT_EQ (window.getStatusText(), "Cleared global controls");
    testsupport::writeSnapshot (window, "tools-with-stand-in-1100x700");
}

// The expansion commands against the stand-in: an import lists the pack, a resolve reports its
// match, a failed resolve says so once, and switching the pack off leaves nothing to match.
TEST (MainComponentToolWindowsWithStandIn, ExpansionCommandsReachTheBackendAndItsAnswersTheWindow)
{
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& window = *standIn.window;
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); })) << standIn.backend.getLog();

    const auto pack = standIn.temp.getChildFile ("expansions/Keys Pack");
    ASSERT_TRUE (pack.createDirectory());
    slottest::writeSineWav (pack.getChildFile ("Piano.wav"), 262.0, 0.2);

    window.openToolWindow (MainComponent::expansionPacksWindowId);
    auto& panel = *window.getExpansionBrowser();
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000)); // the check of known folders on opening
    panel.importChosenFolder (pack); // what the folder chooser hands over
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
    EXPECT_TRUE (standIn.appState.getLastInstrumentPath().contains (pack.getFullPathName()));
    EXPECT_EQ (window.getStatusText(), "Indexed pack (zero-copy): Keys Pack");
    const auto listsPack = [&panel]
    {
        for (const auto& card : panel.getCards())
            if (card.name == "Keys Pack")
                return true;

        return false;
    };
    ASSERT_TRUE (runUntil (listsPack, 20000))
        << standIn.backend.getLog();
    // The delayed refresh also showed the library scanning again.
    EXPECT_TRUE (runUntil ([&] { return ! window.getInstrumentBrowser()->isLibraryEmpty(); }, 20000));
    // The scan's own status comes off a worker; once it is in, nothing else writes the status line.
    EXPECT_TRUE (runUntil ([&] { return window.getStatusText().startsWith ("Instrument library loaded"); }, 20000))
        << window.getStatusText();

    window.getInstruments().resolveExpansionInstrument ("Piano", "jazz");
    EXPECT_EQ (window.getStatusText(), "Resolving expansion instrument: Piano");
    EXPECT_TRUE (window.getInstruments().isExpansionResolvePending());
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText() == "Expansion resolve: matched Piano"; }))
        << window.getStatusText();
    EXPECT_FALSE (window.getInstruments().isExpansionResolvePending());
    EXPECT_TRUE (panel.getStatusText().startsWith ("Resolution: matched Piano")) << panel.getStatusText();
    testsupport::writeSnapshot (*window.getInstruments().getExpansionPacksWindow(), "expansion-packs-with-stand-in");

    // No name: the backend answers with an error, which is the resolve's failure.
    window.getInstruments().resolveExpansionInstrument ("", "");
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText() == "Expansion resolution failed"; }))
        << window.getStatusText();
    EXPECT_FALSE (window.getInstruments().isExpansionResolvePending());

    // The resolve goes after the stand-in has taken the pack's switch.
    const auto switches = [&]
    {
        const auto log = standIn.backend.getLog();
        int count = 0;

        for (int at = log.indexOf ("osc /expansion/enable"); at >= 0; at = log.indexOf (at + 1, "osc /expansion/enable"))
            ++count;

        return count;
    };
    const auto before = switches();
    window.getInstruments().setExpansionEnabled ("keys_pack", false);
    ASSERT_TRUE (runUntil ([&] { return switches() > before; })) << standIn.backend.getLog();
    window.getInstruments().resolveExpansionInstrument ("Piano", "");
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText() == "Expansion resolve: no match found"; }))
        << window.getStatusText();
}

// A stem for a clip learns the clip's bars, its track's role and the song's style and conditioning.
TEST (MainComponentToolWindows, AStemForAClipKnowsItsBarsRoleStyleAndConditioning)
{
    OfflineWindow w;
    auto& window = *w.window;
    auto& project = w.appState.getProjectState();
    namespace IDs = Project::IDs;
    window.getSongTimeline().applyTempo (120, false);

    const auto audio = project.getTracks().addAudioTrack ("Neural Strings Stem", false);
    const int index = audio[IDs::index];
    const int id = audio[IDs::audioTrackId];
    const auto missingWav = w.temp.getChildFile ("strings.wav").getFullPathName();
    // Beat 16 is 8 s at 120 BPM, the start of bar 5; 40 s are 20 bars.
    project.getAudioClips().addAudioClip (index, "c1", "Strings", missingWav, 16.0, 120.0, 0.0, 40.0, 0.0f, 0.0, 0.0, false, 0xff2ec4b6, false);
    project.getAudioClips().addAudioClip (index, "c2", "Strings 2", missingWav, 64.0, 120.0, 0.0, 4.0, 0.0f, 0.0, 0.0, false, 0xff2ec4b6, false);

    auto context = window.getStems().buildStemRefineContext (index, id, 7);
    EXPECT_EQ (context.trackIndex, index);
    EXPECT_EQ (context.audioTrackId, id);
    EXPECT_EQ (context.clipIndex, 0);
    EXPECT_EQ (context.stemName, "Neural Strings Stem");
    EXPECT_EQ (context.role, "strings");
    EXPECT_EQ (context.startBar, 5);
    EXPECT_EQ (context.barCount, 20);
    EXPECT_EQ (context.bpm, 120);
    EXPECT_FLOAT_EQ (context.loudnessLufs, -120.0f);
    // No genre chosen: the strings make the style cinematic, which takes no bed.
    EXPECT_EQ (context.genre, "cinematic");
    EXPECT_EQ (context.conditioningMode, "prompt_only");
    EXPECT_TRUE (context.activeTracks.contains ("Neural Strings Stem")) << context.activeTracks;

    // Found by its audio track id when the index names no audio track; the second clip is 2 bars at bar 17.
    context = window.getStems().buildStemRefineContext (-1, id, 1);
    EXPECT_EQ (context.trackIndex, index);
    EXPECT_EQ (context.clipIndex, 1);
    EXPECT_EQ (context.startBar, 17);
    EXPECT_EQ (context.barCount, 2);

    // The workspace's request for a clip's stem hands the description to the agent's proposal.
    ASSERT_TRUE (window.getWorkspace()->onStemRequestForClip != nullptr);
    window.getWorkspace()->onStemRequestForClip (index, id, 1);
    ASSERT_TRUE (window.getPromptPanel()->getStemRefines().isPending());
    EXPECT_EQ (window.getPromptPanel()->getStemRefines().getPending().startBar, 17);
    EXPECT_EQ (window.getPromptPanel()->getStemRefines().getPending().role, "strings");
    EXPECT_EQ (window.getPromptPanel()->getStemRefines().getPending().clipIndex, 1);
    testsupport::writeSnapshot (window, "stem-for-clip-proposal-1100x700");

    // A real genre stays, and with an unmuted drum track the bed is drums and bass.
    window.followGenre ("hip hop");
    project.getTracks().addMidiTrack ("Drums", {}, false);
    context = window.getStems().buildStemRefineContext (index, id, 0);
    EXPECT_EQ (context.genre, "hip hop");
    EXPECT_EQ (context.conditioningMode, "drums_bass_only");
}

// A clip's levels are measured from the audio the engine decoded for it; until the engine holds
// that audio they are unknown (-120) and the clip's stored length stands for its duration.
TEST (MainComponentToolWindows, AStemForAClipMeasuresTheClipsAudioOnceTheEngineHoldsIt)
{
    OfflineWindow w;
    auto& window = *w.window;
    auto& project = w.appState.getProjectState();
    namespace IDs = Project::IDs;
    window.getSongTimeline().applyTempo (120, false);

    const auto audio = project.getTracks().addAudioTrack ("Lead Vocal", false);
    const int index = audio[IDs::index];
    const int id = audio[IDs::audioTrackId];
    auto& tracks = w.engine.getAudioTrackEngine();
    hxv::AudioTrackEngine::DecodedAudioAsset asset;

    // A file still being written when the clip is made: nothing to decode, nothing measured.
    const auto wav = w.temp.getChildFile ("vocal.wav");
    project.getAudioClips().addAudioClip (index, "v1", "Vocal", wav.getFullPathName(), 0.0, 120.0, 0.0, 8.0, 0.0f, 0.0, 0.0, false,
                          0xff2ec4b6, false);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    ASSERT_FALSE (tracks.getClipAsset (id, "v1", asset));
    auto context = window.getStems().buildStemRefineContext (index, id, 0);
    EXPECT_FLOAT_EQ (context.loudnessLufs, -120.0f);
    EXPECT_FLOAT_EQ (context.peakDbfs, -120.0f);
    EXPECT_EQ (context.barCount, 4) << "8 s stored at 120 BPM";

    // A sine at half scale, 6 s long; the stored 8 s no longer stands, the file's 6 s do.
    testsupport::writeSineWav (wav, 0.5f, 6.0);
    project.getTracks()
        .getTrack (index)
        .getChildWithName (IDs::AUDIO_CLIPS)
        .getChild (0)
        .setProperty (IDs::durationSeconds, 0.0, nullptr);
    ASSERT_TRUE (runUntil ([&] { return tracks.getClipAsset (id, "v1", asset) && asset.buffer != nullptr; }));
    context = window.getStems().buildStemRefineContext (index, id, 0);
    EXPECT_NEAR (context.peakDbfs, -6.02f, 0.2f);
    EXPECT_GT (context.loudnessLufs, -13.0f);
    EXPECT_LT (context.loudnessLufs, -8.0f);
    EXPECT_EQ (context.barCount, 3) << "6 s at 120 BPM";
}

TEST (ToolWindowTexts, ResolveAnswersStemRolesAndAutoStyles)
{
    struct ResolveCase
    {
        const char* json;
        const char* status;
    };

    for (const auto& c : { ResolveCase { R"({"path": "/x/p.wav", "name": "Pad", "match_type": "Genre_Fallback"})",
                                         "Expansion resolve: fallback/default suggestion returned" },
                           ResolveCase { R"({"path": "/x/p.wav", "name": "Pad"})",
                                         "Expansion resolve: fallback/default suggestion returned" },
                           ResolveCase { R"({"path": "/x/piano.wav", "name": "Piano", "match_type": "exact"})",
                                         "Expansion resolve: matched Piano" },
                           ResolveCase { R"({"path": "", "name": "Piano", "match_type": "exact"})",
                                         "Expansion resolve: no match found" },
                           ResolveCase { "not json", "Expansion resolve: no match found" } })
        EXPECT_EQ (InstrumentsArea::expansionResolveStatusText (c.json), c.status) << c.json;

    struct RoleCase
    {
        const char* name;
        const char* role;
    };

    for (const auto& c : { RoleCase { "Neural Strings Stem", "strings" }, RoleCase { "AI choir", "vocal_texture" },
                           RoleCase { "808 Sub", "bass" }, RoleCase { "Solo Violin", "strings" },
                           RoleCase { "French Horn", "brass" }, RoleCase { "Flute", "woodwinds" },
                           RoleCase { "Ambient Wash", "pad" }, RoleCase { "Rhodes", "keys" },
                           RoleCase { "Perc Loop", "drums" }, RoleCase { "Solo", "solo" }, RoleCase { "", "lead" },
                           RoleCase { "Hook", "lead" } })
        EXPECT_EQ (neuralStemRoleFromTrackName (c.name), c.role) << c.name;

    for (const auto* text : { "", "  ", "AUTO", "auto-detect", "Auto_Detect" })
        EXPECT_TRUE (isAutoStyleValue (text)) << text;

    for (const auto* text : { "hip hop", "autotune" })
        EXPECT_FALSE (isAutoStyleValue (text)) << text;

    // Bar 1 from 0 s; lengths round to whole bars within 1..32; a clip under 0.05 s gets 8 bars.
    struct SpanCase
    {
        double start, duration;
        int bar, bars;
    };

    for (const auto& c : { SpanCase { 0.0, 80.0, 1, 32 }, SpanCase { -3.0, 0.04, 1, 8 }, SpanCase { 7.9999, 0.5, 5, 1 },
                           SpanCase { 10.0, 5.0, 6, 3 } })
    {
        const auto span = stemSpanForClip (c.start, c.duration, 120.0);
        EXPECT_EQ (span.startBar, c.bar) << c.start;
        EXPECT_EQ (span.bars, c.bars) << c.duration;
    }

    EXPECT_EQ (chooseStemStyle ("auto", "", "", "a timpani roll"), "cinematic");
    EXPECT_EQ (chooseStemStyle ("", "hip hop", "jazz", "a timpani roll"), "hip hop");
    EXPECT_EQ (chooseStemConditioning ("Film Score", true), "prompt_only");
    EXPECT_EQ (chooseStemConditioning ("trap", false), "prompt_only");
}

TEST (InstrumentFolders, AFolderIsStoredOnceAndTheScanFindsLibraryFoldersUpTheTree)
{
    testsupport::TempFolder temp;
    const auto samples = temp.getChildFile ("Samples");
    ASSERT_TRUE (samples.createDirectory());
    const auto missing = temp.getChildFile ("gone").getFullPathName();

    // The same folder in another letter case is already there; a missing entry goes only when asked.
    const auto upper = samples.getFullPathName().toUpperCase();
    EXPECT_EQ (instrumentfolders::withFolder (upper, samples, false), upper);
    EXPECT_EQ (instrumentfolders::withFolder (missing + ";" + upper, samples, true), samples.getFullPathName());
    EXPECT_EQ (instrumentfolders::withFolder (missing + ";" + samples.getFullPathName(), samples.getParentDirectory(), true),
               samples.getFullPathName() + ";" + samples.getParentDirectory().getFullPathName());
    EXPECT_EQ (instrumentfolders::withFolder (missing, samples, false), missing + ";" + samples.getFullPathName());
    EXPECT_EQ (instrumentfolders::withFolder ({}, samples, true), samples.getFullPathName());

    // Start folder deep inside; "instruments" two levels up, "expansions" at the top.
    const auto top = temp.getChildFile ("top");
    const auto deep = top.getChildFile ("a/b/c");
    ASSERT_TRUE (deep.createDirectory());
    ASSERT_TRUE (top.getChildFile ("a/instruments").createDirectory());
    ASSERT_TRUE (top.getChildFile ("expansions").createDirectory());
    const auto tooFar = temp.getChildFile ("x/1/2/3/4/5/6/7/8");
    ASSERT_TRUE (tooFar.createDirectory());
    ASSERT_TRUE (temp.getChildFile ("x/instruments").createDirectory());

    const auto folders = instrumentfolders::scanFolders (samples.getFullPathName() + ";" + missing + ";" + upper,
                                                         { deep, deep, tooFar });
    const juce::StringArray expected { samples.getFullPathName(), top.getChildFile ("a/instruments").getFullPathName(),
                                       top.getChildFile ("expansions").getFullPathName() };
    EXPECT_EQ (folders, expected) << folders.joinIntoString ("\n");
}
