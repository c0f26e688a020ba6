#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/prompt/ControlsWindow.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/NeuralStemDialog.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

using testsupport::pumpMessages;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

/** Stands in for the application while it lives, so that the one quit road (the application's
    systemRequestedQuit) can be seen to be reached without ending the test run. */
struct QuitRecorder final : juce::JUCEApplicationBase
{
    QuitRecorder() = default;

    const juce::String getApplicationName() override { return "shortcut test"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { ++quits; }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    int quits = 0;
};

/** The window at 1100x700 on a display of its own, with a song file to save into, one MIDI track
    with a studio synth and one audio track with a stem. Keys go where the display's focus is. */
struct WindowWithTools
{
    WindowWithTools()
    {
        enginetest::prepareHeadless (engine, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        window->setTopLeftPosition (20, 20);
        window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window->setVisible (true);
        runUntil ([this] { return window->isShowing(); }, 5000);
        pumpMessages (200);
        appState.currentFile = song.getFullPathName();
    }

    ~WindowWithTools() { window = nullptr; }

    int addSynthTrack()
    {
        const auto track = project().addMidiTrack ("Bass", "analog:moog_sub_bass", false);
        return track[IDs::index];
    }

    /** Imports a stem as a new audio track and selects it by a press on its header. */
    int addStemTrack()
    {
        const auto file = arrangementtest::writeWav (temp.getChildFile ("stem.wav"), 4.0, 2);
        EXPECT_TRUE (window->importAudioFileAsTrack (file, false, false));
        EXPECT_TRUE (runUntil ([&] { return ! window->isAudioTrackImportRunning(); }, 20000));
        int index = -1;

        for (const auto& track : project().getMixerNode())
            if (Project::isAudioTrack (track))
                index = track[IDs::index];

        return index;
    }

    void selectTrack (int index)
    {
        auto* arrangement = window->getWorkspace()->getArrangementView();
        ASSERT_TRUE (runUntil ([&] { return arrangement->getTrackCount() > index; }));
        auto* header = arrangement->getTrackList().getTrackHeader (index);
        ASSERT_NE (header, nullptr);
        header->mouseDown (testsupport::mouseEventFor (*header, { 8.0f, 8.0f }, juce::ModifierKeys::leftButtonModifier));
        header->mouseUp (testsupport::mouseEventFor (*header, { 8.0f, 8.0f }));
    }

    Project::ProjectState& project() { return appState.getProjectState(); }

    testsupport::TempFolder temp;
    const juce::File song = temp.getChildFile ("song.hxv");
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

/** In the strip at the window's top left, beside its close control: a click there lands on the
    window itself and on none of its content's controls. */
const juce::Point<int> emptyPlace { 12, FloatingToolWindow::closeStripHeight / 2 };
} // namespace

// Whatever tool window the user clicked into last, the application's own shortcuts work from it as
// from the main window: Ctrl+S saves the song, Ctrl+Z takes back the last edit, Space starts and
// pauses playback and Ctrl+Q takes the application's quit road. The keys come from the display,
// into the window that a click gave the keyboard.
TEST (MainComponentToolWindowShortcuts, EachShortcutWorksFromEveryToolWindowMovingThePointer)
{
    WindowWithTools w;
    testsupport::DisplayInput input;
    ASSERT_TRUE (input.isAvailable());
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    auto& window = *w.window;
    auto& workspace = *window.getWorkspace();
    auto& chain = *window.getFxChainPanel();
    const int synthTrack = w.addSynthTrack();
    const int stemTrack = w.addStemTrack();
    ASSERT_GE (stemTrack, 0);

    // Only a standalone application may have an instance; this one is never started.
    const auto factory = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    QuitRecorder application;
    juce::JUCEApplicationBase::createInstance = factory;

    struct Tool
    {
        const char* name;
        std::function<void()> open;
        std::function<juce::Component*()> find;
    };

    const auto openTool = [&window] (int id) { return [&window, id] { window.openToolWindow (id); }; };
    const std::vector<Tool> tools {
        { "Generation Controls", openTool (MainComponent::controlsWindowId), [&] { return (juce::Component*) window.getControlsWindow(); } },
        { "Instrument Library", openTool (MainComponent::instrumentLibraryWindowId), [&] { return (juce::Component*) window.getInstrumentLibraryWindow(); } },
        { "Expansions", openTool (MainComponent::expansionPacksWindowId), [&] { return (juce::Component*) window.getExpansionPacksWindow(); } },
        { "Mastering Suite", openTool (MainComponent::masteringWindowId), [&] { return (juce::Component*) window.getMasteringWindow(); } },
        { "Spectrum", openTool (MainComponent::spectrumWindowId), [&] { return (juce::Component*) window.getSpectrumWindow(); } },
        { "FX rack",
          [&]
          {
              window.openToolWindow (MainComponent::fxChainDock);
              ASSERT_TRUE (runUntil ([&] { return chain.getPopOutButton().isShowing(); }, 10000));
              UserInput::click (chain.getPopOutButton());
          },
          [&] { return chain.isPoppedOut() ? chain.getTopLevelComponent() : nullptr; } },
        { "Studio Browser",
          [&]
          {
              workspace.setViewMode (5);
              auto& browser = *workspace.getStudioBrowser();
              ASSERT_TRUE (runUntil ([&] { return browser.getPopOutButton().isShowing(); }, 10000));
              UserInput::click (browser.getPopOutButton());
          },
          [&] { return (juce::Component*) window.getStudioBrowserWindow(); } },
        { "Stem Studio",
          [&]
          {
              workspace.setViewMode (0);
              w.selectTrack (stemTrack);
              auto& stem = *workspace.getStemInspector();
              ASSERT_TRUE (runUntil ([&] { return stem.isShowing() && stem.getTrackIndex() == stemTrack; }, 10000));
              UserInput::click (stem.getPopOutButton());
          },
          [&] { return (juce::Component*) workspace.getStemStudioWindow(); } },
        { "Synth Studio",
          [&]
          {
              workspace.getArrangementView()->onSynthControlsToggled (synthTrack);
              auto& synth = *workspace.getSynthInspector();
              ASSERT_TRUE (runUntil ([&] { return synth.isShowing(); }, 10000));
              UserInput::click (synth.getPopOutButton());
          },
          [&] { return (juce::Component*) workspace.getSynthWindow(); } },
        { "Generate Neural Stem",
          [&]
          {
              workspace.setViewMode (0);
              workspace.openNeuralStemDialog();
          },
          [&]
          {
              auto* dialog = workspace.getNeuralStemDialog();
              return dialog != nullptr ? dialog->getTopLevelComponent() : nullptr;
          } },
    };

    struct Shortcut
    {
        const char* name;
        std::function<void()> before;
        unsigned long keysym;
        bool withControl;
        std::function<bool()> done;
    };

    const auto muted = [&] { return (bool) w.project().getTrack (0).getProperty (IDs::mute); };
    const std::vector<Shortcut> shortcuts {
        { "Ctrl+S saves the song", [&] { w.song.deleteFile(); }, XK_s, true,
          [&] { return w.song.existsAsFile() && window.getStatusText() == "Saved project: song.hxv"; } },
        { "Ctrl+Z undoes the last edit",
          [&]
          {
              w.project().getUndoManager().beginNewTransaction ("Toggle Mute");
              w.project().setTrackMute (0, true);
              ASSERT_TRUE (muted());
          },
          XK_z, true, [&] { return ! muted(); } },
        { "Space plays", [] {}, XK_space, false, [&] { return w.engine.isTransportRunning(); } },
        { "Space pauses", [] {}, XK_space, false, [&] { return ! w.engine.isTransportRunning(); } },
        { "Ctrl+Q quits", [&] { application.quits = 0; }, XK_q, true, [&] { return application.quits == 1; } },
    };

    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.name);
        tool.open();
        ASSERT_TRUE (runUntil ([&] { return tool.find() != nullptr && tool.find()->isShowing(); }, 10000));
        auto* shown = tool.find();
        ASSERT_NE (shown, &window);
        pumpMessages (200);

        // The user clicks into it, which gives it the keyboard.
        input.clickInWindow (*shown, emptyPlace);
        ASSERT_TRUE (runUntil ([&] { return shown->getPeer() != nullptr && shown->getPeer()->isFocused(); }, 5000));

        for (const auto& shortcut : shortcuts)
        {
            SCOPED_TRACE (shortcut.name);
            shortcut.before();
            input.pressKey (shortcut.keysym, shortcut.withControl);
            EXPECT_TRUE (runUntil (shortcut.done, 5000)) << window.getStatusText();
        }

        if (auto* floating = dynamic_cast<juce::DocumentWindow*> (shown))
            floating->closeButtonPressed();

        ASSERT_TRUE (runUntil ([&] { return tool.find() == nullptr || ! tool.find()->isShowing(); }, 5000));
    }
}
