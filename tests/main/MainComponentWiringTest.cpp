/*
 * Checks that the real main window joins its parts up correctly, so that a change made in one
 * place reaches the others. The fixture builds the window over a headless engine and an offline
 * backend. The tests then call a child component's callback, click, or edit the project state, and
 * read the result from the engine, timeline, overlay or status text. Callbacks are called through
 * references into the live window, or through copies where they have to outlive it.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/mixer/MixerComponent.h"

#include <gtest/gtest.h>

namespace
{
class MainComponentWiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine is made headless before the window is built on it, so the window meets an
        // engine that is already prepared.
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState,
                                                  engine,
                                                  testsupport::offlineBackend (temp.getFolder()));
    }

    // Members are destroyed in reverse order. The folder comes first so that it outlives the
    // settings file inside it, and the window comes last so that it goes before the engine and the
    // app state it was built on.
    testsupport::TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST_F (MainComponentWiringTest, ALoopRangeFromTheArrangementReachesTimelineEngineAndWorkspace)
{
    // The held note makes the song 20 s long, which is what puts the 25 s loop end below past the
    // end of the song.
    engine.getPlayback().setMidiFile (enginetest::makeHeldNote (20.0));
    auto* timeline = &window->getSongTimeline();
    // Calling the installed callback takes the place of the workspace reporting a range. Its
    // arguments are start and end in seconds, then whether the loop is enabled.
    auto& loopRange = window->getWorkspace()->onLoopRangeChanged;

    loopRange (2.0, 6.0, true);
    EXPECT_TRUE (timeline->hasLoopRange());
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 2.0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), 6.0);

    // A range that ends after the song is kept as it is, so the loop keys use what was set.
    loopRange (4.0, 25.0, true);
    EXPECT_DOUBLE_EQ (timeline->getLoopStart(), 4.0);
    EXPECT_DOUBLE_EQ (timeline->getLoopEnd(), 25.0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), 25.0);

    // Past the ruler's first 60 s before any playback too.
    loopRange (70.0, 80.0, true);
    EXPECT_DOUBLE_EQ (timeline->getLoopStart(), 70.0);
    EXPECT_DOUBLE_EQ (timeline->getLoopEnd(), 80.0);

    // A disabled or backwards range clears the loop everywhere.
    loopRange (2.0, 6.0, false);
    EXPECT_FALSE (timeline->hasLoopRange());
    // Sets a valid loop again first. Without it the range would still be clear from the disabled
    // call, and the backwards range 5 to 1 would prove nothing.
    loopRange (3.0, 4.0, true);
    loopRange (5.0, 1.0, true);
    EXPECT_FALSE (timeline->hasLoopRange());
}

TEST_F (MainComponentWiringTest, TheTransportAsksWhichToolPanelsAreOpen)
{
    auto& isOpen = window->getTransportBar()->isToolWindowOpen;
    // Stops here if the window installed no callback, since calling an empty one below would
    // throw.
    ASSERT_TRUE (isOpen != nullptr);

    window->openToolWindow (MainComponent::mixerDock);
    // The argument is a panel index: 4 answers for the mixer just opened, 2 for the FX chain, and
    // 9 for no open panel.
    EXPECT_TRUE (isOpen (4));
    EXPECT_FALSE (isOpen (2));
    EXPECT_FALSE (isOpen (9));

    // The FX button of a mixer strip opens the FX chain of that track in the drawer.
    window->getMixer()->onTrackFxRequested (2);
    // This 2 is the index of the FX chain panel and has nothing to do with the track number 2
    // passed to the callback.
    EXPECT_TRUE (isOpen (2));
    EXPECT_EQ (window->getFxChainPanel()->getSelectedKey(), "track_2");
}

TEST_F (MainComponentWiringTest, CallbacksOfAWindowThatIsGoneDoNothing)
{
    // These are copies, not references. A reference into the window would dangle after the reset,
    // while a copy can still be called and has to notice by itself that its window is gone.
    auto liveMix = window->getMixer()->onLiveMixToggleRequested;
    auto stemSettings = window->getWorkspace()->onOpenNeuralStemSettings;
    auto generating = window->getPromptPanel()->isGenerationRunning;
    auto isOpen = window->getTransportBar()->isToolWindowOpen;

    window.reset();

    liveMix (true);
    stemSettings();
    // With no window left to ask, the two query callbacks answer false.
    EXPECT_FALSE (generating());
    EXPECT_FALSE (isOpen (4));
}

TEST_F (MainComponentWiringTest, AClickOnTheStatusBringsBackTheBackgroundedOverlay)
{
    using testsupport::UserInput;
    window->setSize (1100, 700);
    UserInput::showOnDesktop (*window);
    auto* overlay = window->getProgressOverlay();
    // Taken after the window has its size, because the clicks below aim at the centre of the
    // status area as laid out.
    const auto pill = window->getStatusArea().getCentre();

    // In front, a click on the status does nothing.
    appState.setGenerating (true);
    ASSERT_TRUE (overlay->isVisible());
    // A marker text: had the click been acted on, the status would have been rewritten, as it is
    // at the end of this test.
    window->setStatusText ("Working");
    UserInput::click (*window, pill);
    EXPECT_EQ (window->getStatusText(), "Working");

    overlay->moveToBackground();
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_TRUE (overlay->isInBackground());

    // Beside the pill, on the window's own strip, nothing happens either.
    UserInput::click (*window, { window->getStatusArea().getX() - 4, pill.y });
    EXPECT_TRUE (overlay->isInBackground());

    UserInput::click (*window, pill);
    // Polled, because the click goes through the display and its effect may arrive a little later.
    EXPECT_TRUE (testsupport::runUntil ([&] { return overlay->isVisible(); }));
    EXPECT_FALSE (overlay->isInBackground());
    EXPECT_EQ (window->getStatusText(), "Generating...");
    appState.setGenerating (false);
}

TEST_F (MainComponentWiringTest, OpeningAProjectRebindsTheWorkspace)
{
    // A project written elsewhere with a pad track on channel 3.
    const auto file = temp.getChildFile ("pads.hxv");
    {
        // The second app state gets its own settings folder and is gone before the load. The
        // project file lies in the fixture's folder, so it outlives this block.
        testsupport::TempFolder otherTemp;
        AppState other (otherTemp.getChildFile ("settings.xml"));
        auto track = other.getProjectState().getTracks().addMidiTrack ("Pads", "mpc_pads", false);
        track.setProperty (Project::IDs::midiChannel, 3, nullptr);
        ASSERT_TRUE (other.saveProject (file));
    }

    // Pad mode has to be off beforehand, or the check after loading could pass without the
    // workspace having been rebound.
    ASSERT_FALSE (engine.getSlots().isTrackPadMode (3));
    ASSERT_TRUE (appState.loadProject (file));
    EXPECT_TRUE (testsupport::runUntil ([this] { return engine.getSlots().isTrackPadMode (3); }));
}

TEST_F (MainComponentWiringTest, AChangedAudioTrackOrClipReachesTheAudioTrackEngine)
{
    auto track = appState.getProjectState().getTracks().addAudioTrack ("Vox", false);
    // The default of -1 makes a track without an id fail the assertion that follows.
    const int id = track.getProperty (Project::IDs::audioTrackId, -1);
    ASSERT_GT (id, 0);

    hxv::AudioTrackState state;
    ASSERT_TRUE (engine.getAudioTrackEngine().getTrackState (id, state));

    track.setProperty (Project::IDs::volume, 0.25, nullptr);
    track.setProperty (Project::IDs::mute, true, nullptr);
    // Read directly after the edits with no waiting, so the new values must reach the engine while
    // the properties are being set.
    ASSERT_TRUE (engine.getAudioTrackEngine().getTrackState (id, state));
    EXPECT_NEAR (state.volume, 0.25f, 1e-6);
    EXPECT_TRUE (state.mute);

    // A MIDI track's change is not the audio-track engine's business.
    auto midi = appState.getProjectState().getTracks().addMidiTrack ("Keys", "default_sine", false);
    // 0.5 differs from the audio track's 0.25, so a MIDI volume sent to the wrong engine would
    // show up in the state read next.
    midi.setProperty (Project::IDs::volume, 0.5, nullptr);
    ASSERT_TRUE (engine.getAudioTrackEngine().getTrackState (id, state));
    EXPECT_NEAR (state.volume, 0.25f, 1e-6);
}
