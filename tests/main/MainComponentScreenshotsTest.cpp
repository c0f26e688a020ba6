#include "main/MainComponent.h"
#include "main/files/FilesArea.h"

#include "app/AppLookAndFeel.h"
#include "app/AudioSettingsDialog.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/EveryToolWindow.h"
#include "main/GenerationSummaryDialog.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/window/PaintedText.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

/** The window's own dialogs and tool windows are top-level windows of their own. */
juce::Component* findDesktopWindow (const std::function<bool (juce::Component&)>& matches)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && matches (*c))
            return c;

    return nullptr;
}
} // namespace

// What a user sees of every panel, tool window and dialog at the default size and at full HD, with
// a song of a MIDI track with a synth, its takes and an audio stem: each is opened in turn in the
// real window with the application's look and its picture saved ("screens-<size>-<what>.png"), and
// no text of a button, label, box or notice in it is drawn shortened.
TEST (MainComponentScreenshots, EveryPanelToolWindowAndDialogAtBothSizes)
{
    AppLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    const juce::ScopeGuard restoreLook { [] { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); } };
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0);
    auto window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    auto& project = appState.getProjectState();
    window->setSize (1100, 700);
    UserInput::showOnDesktop (*window);
    auto& workspace = *window->getWorkspace();

    const auto synth = project.getTracks().addMidiTrack ("Bass", "analog:moog_sub_bass", false);
    const int synthTrack = synth[IDs::index];
    const int drumTrack = project.getTracks().addMidiTrack ("Drums", {}, false)[IDs::index];
    testsupport::addKeysTakes (project, 0);
    const auto stem = arrangementtest::writeWav (temp.getChildFile ("stem.wav"), 4.0, 2);
    ASSERT_TRUE (window->importAudioFileAsTrack (stem, false, false));
    ASSERT_TRUE (runUntil ([&] { return ! window->getFiles().isAudioTrackImportRunning(); }, 20000));
    int stemTrack = -1;
    for (const auto& track : project.getMixerNode())
        if (Project::isAudioTrack (track))
            stemTrack = track[IDs::index];
    ASSERT_GE (stemTrack, 0);

    juce::StringArray cut;
    const auto shoot = [&] (juce::Component& what, const juce::String& size, const juce::String& name)
    {
        testsupport::handlePostedMessages();
        // The snapshot paints every text the picture holds, those the panels paint themselves too.
        UI::PaintedText::startWatching();
        testsupport::writeSnapshot (what, "screens-" + size + "-" + name);

        for (const auto& text : UI::PaintedText::stopWatching())
            cut.add (size + " " + name + ": painted " + text);

        for (const auto& text : testsupport::cutTexts (what))
            cut.add (size + " " + name + ": " + text);
    };

    const auto tools = testsupport::everyToolWindow (*window, stemTrack, synthTrack);
    const auto selectTrack = [&] (int index) { testsupport::selectTrackByItsHeader (*window, index); };

    const char* viewNames[] = { "arrange", "piano-roll", "waveform", "spectrum", "files", "browser" };

    for (const auto& area : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        const auto size = juce::String (area.x) + "x" + juce::String (area.y);
        SCOPED_TRACE (size);
        window->setSize (area.x, area.y);
        workspace.setViewMode (0);

        // The sidebar's two modes over the arrangement, then each view of the workspace.
        for (const int mode : { 0, 1 })
        {
            window->getPromptPanel()->setWorkspaceMode (mode);
            shoot (*window, size, mode == 0 ? "chat" : "builder");
        }

        for (int view = 0; view < 6; ++view)
        {
            workspace.setViewMode (view);
            shoot (*window, size, juce::String ("view-") + viewNames[view]);
        }

        // The roll of a drum track names its keys after the drums; the browser's marks show
        // their times once set.
        workspace.setViewMode (0);
        selectTrack (drumTrack);
        workspace.setViewMode (1);
        shoot (*window, size, "piano-roll-drums");
        workspace.setViewMode (5);
        auto* browser = workspace.getStudioBrowser();
        ASSERT_NE (browser, nullptr);
        browser->markIn();
        browser->markOut();
        shoot (*window, size, "browser-marks");
        browser->clearMarks (true);

        // The docked inspectors beside the arrangement.
        workspace.setViewMode (0);
        selectTrack (stemTrack);
        ASSERT_TRUE (runUntil ([&] { return workspace.getStemInspector()->isShowing(); }, 10000));
        shoot (*window, size, "stem-inspector");
        workspace.getArrangementView()->onSynthControlsToggled (synthTrack);
        ASSERT_TRUE (runUntil ([&] { return workspace.getSynthInspector()->isShowing(); }, 10000));
        shoot (*window, size, "synth-inspector");

        // The drawers below the workspace.
        for (const auto& [id, name] : { std::pair<int, const char*> (MainComponent::fxChainDock, "fx-chain-drawer"),
                                        std::pair<int, const char*> (MainComponent::mixerDock, "mixer-drawer"),
                                        std::pair<int, const char*> (MainComponent::takeLanesDock, "takes-drawer") })
        {
            // The rack docked back by its window's close button left its drawer open.
            if (! window->isToolPanelShowing (id))
                window->openToolWindow (id);

            ASSERT_TRUE (window->isToolPanelShowing (id)) << name;
            shoot (*window, size, name);
            window->openToolWindow (id);
        }

        for (const auto& tool : tools)
        {
            SCOPED_TRACE (tool.name.toStdString());
            tool.open();
            ASSERT_TRUE (runUntil ([&] { return tool.find() != nullptr && tool.find()->isShowing(); }, 10000));
            auto* shown = tool.find();
            shoot (*shown, size, tool.name.toLowerCase().replaceCharacter (' ', '-'));
            dynamic_cast<juce::DocumentWindow*> (shown)->closeButtonPressed();
            ASSERT_TRUE (runUntil ([&] { return tool.find() == nullptr || ! tool.find()->isShowing(); }));
        }

        // The rack's close button docked it into its drawer, which the next size starts without.
        if (window->isToolPanelShowing (MainComponent::fxChainDock))
            window->openToolWindow (MainComponent::fxChainDock);

        // The dialogs.
        window->getGeneration().showGenerationSummary ({});
        ASSERT_TRUE (runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr
                                            && window->getGeneration().getSummaryDialog()->isShowing(); }, 5000));
        shoot (*window->getGeneration().getSummaryDialog(), size, "generation-summary");
        window->getGeneration().getSummaryDialog()->closeButtonPressed();

        auto& prompt = *window->getPromptPanel();
        prompt.openAgentSettings (true);
        ASSERT_TRUE (runUntil ([&] { return prompt.getAgentSettingsDialog() != nullptr
                                            && prompt.getAgentSettingsDialog()->isShowing(); }, 5000));
        shoot (*prompt.getAgentSettingsDialog(), size, "agent-settings");
        prompt.closeAgentSettings();

        showAudioSettingsDialog (engine, window.get());
        const auto audioSettings = [] { return findDesktopWindow ([] (juce::Component& c) { return c.getName() == "Audio I/O Settings"; }); };
        ASSERT_TRUE (runUntil ([&] { return audioSettings() != nullptr; }));
        shoot (*audioSettings(), size, "audio-settings");
        dynamic_cast<juce::DocumentWindow*> (audioSettings())->closeButtonPressed();
        ASSERT_TRUE (runUntil ([&] { return audioSettings() == nullptr; }));
    }

    EXPECT_EQ (cut.joinIntoString ("\n"), "");
}
