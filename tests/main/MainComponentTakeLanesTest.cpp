#include "main/MainComponent.h"
#include "main/takes/TakesArea.h"

#include "backend/OscPacket.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/EngineMidiRefresh.h"
#include "main/MainComponentTestSupport.h"
#include "main/takes/TakeTrackNames.h"
#include "main/generation/GenerationFixtures.h"
#include "util/Json.h"
#include "project/Identifiers.h"
#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TakeLanePanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
namespace IDs = Project::IDs;
using testsupport::UserInput;

/** The note numbers the engine's sequence plays. */
std::set<int> playedPitches (hxv::AudioEngine& engine)
{
    std::set<int> pitches;
    for (const auto* event : engine.getMidiPlayer().copyEvents())
        if (event->message.isNoteOn())
            pitches.insert (event->message.getNoteNumber());
    return pitches;
}

/** The real window over a project whose Keys track has three takes (notes 61, 62 and 63), with
    take 2 active and take 3 disliked. Nothing is docked yet. */
class MainComponentTakeLanesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        project().newProject();
        project().getTracks().addMidiTrack ("Keys", {}, false);

        testsupport::addKeysTakes (project(), 0);
        project().getTakes().switchTrackTake (0, 2);
        project().getTakes().setTakeRating (0, 3, -4);
        project().getUndoManager().clearUndoHistory();

        UserInput::showOnDesktop (*window);
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    Project::ProjectState& project() { return appState.getProjectState(); }
    TakeLanePanel& panel() { return *window->getTakeLanePanel(); }
    bool drawerShowsTakes() const { return window->isToolPanelShowing (MainComponent::takeLanesDock); }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

TEST_F (MainComponentTakeLanesTest, TheLanesShowTheProjectsTakesAndAreClearedWithThem)
{
    // The project's own takes: the row is on the active take and shows the dislike.
    window->refreshTakeLanes ({}, true);
    ASSERT_EQ (panel().getLaneCount(), 1);
    const auto& lane = *panel().getLanes()[0];
    ASSERT_EQ (lane.getItems().size(), 3u);
    EXPECT_EQ (lane.getActiveTakeName(), lane.getItems()[1]->getTakeId());
    EXPECT_EQ ((int) lane.getItems()[2]->getRating(), -1);
    EXPECT_EQ ((int) lane.getItems()[0]->getRating(), 0);
    EXPECT_TRUE (drawerShowsTakes());
    EXPECT_TRUE (panel().isShowing());
    EXPECT_TRUE (window->getWorkspace()->getTakesButton().isVisible());
    testsupport::writeSnapshot (*window, "MainComponentTakeLanes_project_takes_1100x700");

    // A description of its own replaces the rows, and without showPanel the drawer stays as it is.
    window->openToolWindow (MainComponent::takeLanesDock); // folds it away
    ASSERT_FALSE (drawerShowsTakes());
    window->refreshTakeLanes (R"({"tracks": {"Ghost": [{"take_id": "g1", "track": "Ghost"}, {"take_id": "g2", "track": "Ghost"}]}})",
                              false);
    ASSERT_EQ (panel().getLaneCount(), 1);
    EXPECT_EQ (panel().getLanes()[0]->getTrackName(), "Ghost");
    EXPECT_FALSE (drawerShowsTakes());

    // An empty description starts again from the project, so the other rows do not stay.
    window->openToolWindow (MainComponent::takeLanesDock);
    window->refreshTakeLanes ({}, false);
    ASSERT_EQ (panel().getLaneCount(), 1);
    EXPECT_EQ (panel().getLanes()[0]->getTrackName(), "Keys");

    // A project without takes, opened from Open: the rows go and the drawer folds away.
    const auto plain = temp.getChildFile ("plain.hxv");
    {
        Project::ProjectState other;
        other.newProject();
        ASSERT_TRUE (other.getFile().saveToFile (plain));
    }
    // Saved first, so the open does not stop to ask about unsaved changes.
    ASSERT_TRUE (appState.saveProject (temp.getChildFile ("takes.hxv")));
    window->getTransportBar()->handleOpenDialogResult (plain);
    testsupport::runUntil ([&] { return window->getStatusText() == "Opened project: plain.hxv"; });
    ASSERT_EQ (window->getStatusText(), "Opened project: plain.hxv");
    EXPECT_EQ (panel().getLaneCount(), 0);
    EXPECT_FALSE (drawerShowsTakes());
    EXPECT_FALSE (panel().isVisible());
    EXPECT_FALSE (window->getWorkspace()->getTakesButton().isVisible());
}

TEST_F (MainComponentTakeLanesTest, TheBackendsTakesNoticesArePostedAndOpenTheDrawer)
{
    const juce::String takes = R"({"tracks": {"Keys": [{"take_id": "keys_take_1", "track": "Keys"},
                                                      {"take_id": "keys_take_2", "track": "Keys"}]}})";
    auto* notices = window.get();
    notices->takesAvailable (takes);
    EXPECT_EQ (panel().getLaneCount(), 0) << "nothing happens before the posted call runs";
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel().getLaneCount() == 1; }));
    EXPECT_TRUE (drawerShowsTakes());
    EXPECT_EQ (panel().getStatusPill().getText(), "Takes ready. Click any take to comp live, Like favorites, then Save Comp.");

    notices->takeSelected ("Keys", "keys_take_2");
    ASSERT_TRUE (testsupport::runUntil (
        [&] { return window->getStatusText() == "Current comp selection confirmed: Keys / keys_take_2"; }));
    EXPECT_EQ (panel().getStatusPill().getText(), "Current comp selection confirmed: Keys / keys_take_2");
    EXPECT_EQ (panel().getLanes()[0]->getActiveTakeName(), "keys_take_2");
    testsupport::writeSnapshot (*window, "MainComponentTakeLanes_backend_takes_1100x700");
    window->setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "MainComponentTakeLanes_backend_takes_1920x1080");

    // A notice still queued when the window goes changes nothing.
    notices->takesAvailable (takes);
    notices->takeSelected ("Keys", "keys_take_1");
    window.reset();
    ASSERT_TRUE (testsupport::handlePostedMessages());
}

// The datagram's text as the bridge passes it on: 65 400 '[' that JUCE's parser recursed into.
TEST_F (MainComponentTakeLanesTest, ATakesNoticeThatDoesNotReadLeavesTheLanesAsTheyWere)
{
    window->refreshTakeLanes ({}, true);
    ASSERT_EQ (panel().getLaneCount(), 1);

    juce::MemoryBlock datagram;
    ASSERT_TRUE (juce::File (ORVANE_TEST_SOURCE_DIR)
                     .getChildFile ("integration/data/reproducers/osc_takes_available_deep_nesting.osc")
                     .loadFileAsData (datagram));
    const auto packet = decodeOscPacket (datagram.getData(), datagram.getSize());
    ASSERT_EQ (packet.messages.size(), 1u) << packet.error;
    const auto& message = packet.messages.front();
    ASSERT_EQ (message.getAddressPattern().toString(), "/takes/available");
    ASSERT_TRUE (message.size() == 1 && message[0].isString());

    window->takesAvailable (message[0].getString());
    ASSERT_TRUE (testsupport::runUntil ([&] { return window->getStatusText().startsWith ("Takes notice refused: "); }));
    EXPECT_EQ (window->getStatusText(), "Takes notice refused: JSON nested too deeply");
    ASSERT_EQ (panel().getLaneCount(), 1);
    EXPECT_EQ (panel().getLanes()[0]->getTrackName(), "Keys");
    EXPECT_NE (panel().getStatusPill().getText(), "Takes ready. Click any take to comp live, Like favorites, then Save Comp.");
}

TEST_F (MainComponentTakeLanesTest, ATakeSwitchLoadsTheEngineOnceAndAtOnce)
{
    window->refreshTakeLanes ({}, true);
    engine.getMidiPlayer().loadMidiFile (project().getMidiFiles().buildMidiSequences());
    ASSERT_EQ (playedPitches (engine), std::set<int> ({ 62 }));

    // The switch changes notes, yet posts no refresh of its own: the engine already plays take 3.
    window->selectTrackTake (0, 3);
    EXPECT_FALSE (window->getMidiRefresh().isPosted());
    EXPECT_FALSE (window->getTakes().isTakeSwitchInProgress());
    EXPECT_EQ (playedPitches (engine), std::set<int> ({ 63 }));
    EXPECT_EQ (window->getStatusText(), "Live Mix comp: Keys -> Take 3");

    // An ordinary note edit still posts one.
    project().getUndoManager().undo();
    EXPECT_TRUE (window->getMidiRefresh().isPosted());
    ASSERT_TRUE (testsupport::runUntil ([&] { return playedPitches (engine) == std::set<int> ({ 62 }); }));

    // A refresh already posted when a take is comped is dropped for the comp's own load.
    project().getUndoManager().redo();
    ASSERT_TRUE (window->getMidiRefresh().isPosted());
    window->selectTrackTake (0, 1);
    EXPECT_FALSE (window->getMidiRefresh().isPosted());
    EXPECT_EQ (playedPitches (engine), std::set<int> ({ 61 }));
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (playedPitches (engine), std::set<int> ({ 61 }));
}

TEST_F (MainComponentTakeLanesTest, TheEngineReloadFollowsTheReferenceAndTheTransport)
{
    const auto master = testsupport::writeSineWav (temp.getChildFile ("song_master.wav"), 0.3f, 4.0);

    struct Case
    {
        const char* name;
        bool reference, playing, startPlayback;
        bool liveMixAfter, runningAfter;
    };
    const Case cases[] = {
        // Over the master reference the comp is swapped in and the track instruments take over.
        { "reference, stopped", true, false, false, true, false },
        { "reference, stopped, play", true, false, true, true, true },
        { "reference, playing", true, true, false, true, true },
        // Without one the MIDI is loaded afresh when stopped, swapped in while playing.
        { "stopped", false, false, false, false, false },
        { "stopped, play", false, false, true, false, true },
        { "playing", false, true, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.getPlayback().stop();
        engine.getPlayback().unloadAudioFile();
        engine.getPlayback().setMidiSequenceMode (false);
        engine.getMidiPlayer().loadMidiFile (juce::MidiFile());

        if (c.reference)
        {
            ASSERT_TRUE (engine.getPlayback().loadAudioFile (master));
        }

        if (c.playing)
        {
            engine.getMidiPlayer().loadMidiFile (project().getMidiFiles().buildMidiSequences());
            engine.getPlayback().play();
            enginetest::renderBlocks (engine, 4, 512);
            ASSERT_TRUE (engine.getTransport().isRunning());
        }

        project().getTakes().switchTrackTake (0, c.playing ? 3 : 1);
        window->reloadEngineMidiFromProject (c.startPlayback);
        enginetest::renderBlocks (engine, 2, 512);

        EXPECT_EQ (playedPitches (engine), std::set<int> ({ c.playing ? 63 : 61 }));
        EXPECT_EQ (engine.getPlayback().isMidiSequenceMode(), c.liveMixAfter);
        EXPECT_EQ (engine.getTransport().isRunning(), c.runningAfter);
        EXPECT_EQ (engine.getPlayback().isAudioFileLoaded(), c.reference) << "the reference file stays loaded";
        project().getTakes().switchTrackTake (0, 2);
    }

    engine.getPlayback().stop();
}

TEST_F (MainComponentTakeLanesTest, TheBackendCompSelectionNamesEveryTrackWithTakes)
{
    EXPECT_EQ (paddedTakeId (7), "take_007");
    EXPECT_EQ (paddedTakeId (1234), "take_1234");

    // Bass: project takes no row shows, stored without ids; Lead: the row's name in another case.
    const int bass = project().getTracks().addMidiTrack ("Bass", {}, false)[IDs::index];
    const int lead = project().getTracks().addMidiTrack ("lead", {}, false)[IDs::index];
    ASSERT_GE (bass, 0);
    ASSERT_GE (lead, 0);

    const auto entry = [] (int number)
    {
        Project::TakeEntry take;
        take.takeNumber = number;
        return take;
    };
    Project::TrackTakes bassTakes;
    bassTakes.activeTakeNumber = 7;
    bassTakes.takes = { entry (1), entry (7) };
    project().getTakes().getMap()[bass] = bassTakes;
    Project::TrackTakes leadTakes;
    leadTakes.baseName = "lead";
    leadTakes.activeTakeNumber = 1234;
    leadTakes.takes = { entry (1), entry (1234) };
    project().getTakes().getMap()[lead] = leadTakes;

    panel().setTakes (juce::JSON::parse (R"({"tracks": {"Keys": [{"take_id": "keys_a", "track": "Keys"}, {"take_id": "keys_b", "track": "Keys"}],
                                                         "Lead": [{"take_id": "lead_a", "track": "Lead"}, {"take_id": "lead_b", "track": "Lead"}]}})"));
    panel().setActiveTake ("Keys", "keys_b");
    panel().setActiveTake ("Lead", "lead_a");

    const auto selection = window->buildBackendCompSelection();
    const std::map<juce::String, juce::String> expected { { "Bass", "take_007" }, { "Keys", "keys_b" }, { "Lead", "lead_a" } };
    EXPECT_EQ (selection, expected);

    // Without rows, the project's own takes speak for every track.
    panel().clearLanes();
    const std::map<juce::String, juce::String> fromProject {
        { "Bass", "take_007" }, { "Keys", project().getTakes().getTakeId (0, 2) }, { "lead", "take_1234" }
    };
    EXPECT_EQ (window->buildBackendCompSelection(), fromProject);
}

// The backend's word that a comp render is done: a file that is not there says so and loads
// nothing, and a notice nobody asked for is ignored even when its file exists.
TEST (TakeRenderNotices, AMissingRenderFileSaysSoAndAnUnaskedNoticeChangesNothing)
{
    testsupport::TempFolder temp;
    const int replyPort = testsupport::heldUdpPort();
    testsupport::FakeOscPeer peer { replyPort };
    juce::String reportedPath;
    peer.onMessage = [&] (const juce::OSCMessage& message)
    {
        if (message.getAddressPattern().toString() != "/take/render" || ! message[0].isString())
            return;

        auto* answer = new juce::DynamicObject();
        answer->setProperty ("request_id", util::parseJson (message[0].getString())["request_id"]);
        answer->setProperty ("output_path", reportedPath);
        peer.send ("/take/rendered", juce::JSON::toString (juce::var (answer), true));
    };

    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    auto window = std::make_unique<MainComponent> (appState, engine,
                                                   testsupport::standInBackend (temp.getFolder(), peer.getPort(), replyPort));
    window->getGeneration().getWorkflow().setOutputFolder (temp.getFolder());
    window->setSize (1100, 700);
    ASSERT_TRUE (testsupport::runUntil ([&] { return window->isBackendConnected(); }));

    const auto target = temp.getChildFile ("exports/comp_master.wav");
    reportedPath = target.getFullPathName(); // never written
    window->getTakes().compMasterFileChosen (temp.getChildFile ("exports/comp_master"));
    EXPECT_TRUE (window->getTakes().isCompRenderPending());
    ASSERT_TRUE (testsupport::runUntil (
        [&] { return window->getStatusText() == "Comp render reported, but output file was not found."; }))
        << window->getStatusText();
    EXPECT_EQ (window->getTakeLanePanel()->getStatusPill().getText(), "Comp render reported, but output file was not found.");
    EXPECT_FALSE (window->getTakes().isCompRenderPending());
    EXPECT_FALSE (engine.getPlayback().isAudioFileLoaded());

    // Nothing pending: a notice naming a real file loads nothing and says nothing.
    const auto real = testsupport::writeSineWav (temp.getChildFile ("elsewhere.wav"), 0.3f, 0.5);
    window->setStatusText ("Ready");
    window->getTransportBar()->setStatusMessage ("Ready", juce::Colours::white);
    peer.send ("/take/rendered", R"({"output_path": ")" + real.getFullPathName() + R"("})");
    // A selection's word comes in by the same road after it, and says so on the window's status
    // line only: by then the render notice has been handled.
    peer.send ("/take/selected", R"({"track": "Keys", "take_id": "keys_take_1"})");
    const juce::String confirmed ("Current comp selection confirmed: Keys / keys_take_1");
    ASSERT_TRUE (testsupport::runUntil ([&] { return window->getStatusText() == confirmed; })) << window->getStatusText();
    EXPECT_FALSE (engine.getPlayback().isAudioFileLoaded());
    EXPECT_EQ (window->getTransportBar()->getStatusText(), "Ready");
    EXPECT_EQ (window->getTakeLanePanel()->getStatusPill().getText(), confirmed);

    window.reset();
    ASSERT_TRUE (testsupport::handlePostedMessages());
}
} // namespace
