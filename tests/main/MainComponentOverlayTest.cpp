#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "backend/OSCBridge.h"
#include "engine/AudioEngine.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;
using State = ProgressOverlay::OverlayState;

namespace
{
/** The whole window on the display against the stand-in, whose generations take a few seconds. */
class MainComponentOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (backend.start()) << backend.getLog();
        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (
            appState,
            engine,
            testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
        const auto output = temp.getChildFile ("output");
        output.createDirectory();
        window->getGeneration().getWorkflow().setOutputFolder (output);
        window->getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
        ASSERT_TRUE (runUntil ([this] { return window->isBackendConnected(); })) << backend.getLog();
        overlay = window->getProgressOverlay();
    }

    void TearDown() override
    {
        window.reset();
        testsupport::handlePostedMessages();
    }

    void generate (const juce::String& prompt)
    {
        window->getPromptPanel()->getComposerEditor().setText (prompt, juce::sendNotification);
        window->getPromptPanel()->generateFromPrompt ({});
    }

    testsupport::TempFolder temp;
    int replyPort = testsupport::heldUdpPort();
    // A cancelled job still sends its song, as one already on its way when the cancel came.
    testsupport::HarmobackProcess backend{ replyPort, { "--no-fluidsynth", "--delay", "4", "--finish-cancelled" } };
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    ProgressOverlay* overlay = nullptr;
};
} // namespace

TEST_F (MainComponentOverlayTest, TheOverlayFollowsARealGenerationAndGoesWhenTheSongIsIn)
{
    generate ("lofi 85 BPM chill");
    ASSERT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getBounds(), window->getLocalBounds());
    EXPECT_EQ (overlay->getTitleLabel().getText(), "Generating Music");

    // Mid-way: the backend's stages move the ring, and a house card shows below it.
    ASSERT_TRUE (runUntil ([this] { return overlay->getProgress() >= 0.3; }, 30000)) << backend.getLog();
    EXPECT_TRUE (runUntil ([this] { return overlay->hasVisibleSponsorCard() && overlay->getPercentLabel().getText() != "0%"; }, 30000));
    EXPECT_TRUE (overlay->getPercentLabel().getText().endsWith ("%"));
    EXPECT_NE (overlay->getPercentLabel().getText(), "0%");
    EXPECT_TRUE (overlay->hasVisibleSponsorCard());
    EXPECT_TRUE (overlay->getSponsorCards()[(size_t) overlay->getCurrentCardIndex()].id.startsWith ("house_"));
    testsupport::writeSnapshot (*window, "MainComponent_overlay_generating_card");

    // A card seen for its view time counts once for today, as the feed's daily limit needs.
    const auto shownId = overlay->getSponsorCards()[(size_t) overlay->getCurrentCardIndex()].id;
    EXPECT_TRUE (runUntil ([&] { return appState.getSponsorImpressionsToday (shownId) == 1; }, 20000));

    // Hidden cards give the compact panel with its tip for the rest of the run.
    UserInput::click (overlay->getHideSponsorsButton());
    EXPECT_FALSE (overlay->hasVisibleSponsorCard());
    ASSERT_TRUE (runUntil ([this] { return overlay->getDetailLabel().getText().contains ("Elapsed"); }));
    testsupport::writeSnapshot (*window, "MainComponent_overlay_generating_compact");

    // The pointer is on no card, so the overlay goes as soon as the result is applied.
    ASSERT_TRUE (runUntil ([this] { return ! appState.isGenerating(); }, 60000)) << backend.getLog();
    EXPECT_TRUE (runUntil ([this] { return ! overlay->isVisible() && overlay->getState() == State::idle
                                           && window->getWorkspace()->getArrangementView()->getTrackCount() >= 3; }));
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), State::idle);
    EXPECT_GE (window->getWorkspace()->getArrangementView()->getTrackCount(), 3);
    testsupport::writeSnapshot (*window, "MainComponent_overlay_after_song");
}

TEST_F (MainComponentOverlayTest, CancelDuringARealGenerationIsNoErrorAndClosesTheOverlay)
{
    const auto tracksBefore = window->getWorkspace()->getArrangementView()->getTrackCount();
    generate ("trap 140 BPM dark");
    ASSERT_TRUE (runUntil ([this] { return overlay->getProgress() >= 0.1; }, 30000)) << backend.getLog();

    UserInput::click (overlay->getActionButton());
    EXPECT_TRUE (runUntil ([this] { return ! overlay->isVisible(); }));
    EXPECT_NE (overlay->getState(), State::error) << "a cancel is no failure";
    EXPECT_NE (overlay->getTitleLabel().getText(), "Generation Error");
    EXPECT_FALSE (overlay->getStageLabel().getText().startsWith ("Error")) << overlay->getStageLabel().getText();
    testsupport::writeSnapshot (*window, "MainComponent_overlay_cancelled");
    EXPECT_FALSE (appState.isGenerating());

    // The late result of the cancelled request is heard and brings nothing back.
    auto& bridge = *window->getOscBridge();
    ASSERT_TRUE (runUntil ([&] { return bridge.getHeardCount ("/complete") == 1; }, 60000)) << backend.getLog();
    EXPECT_EQ (bridge.getDroppedResultCount(), 1);
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_FALSE (appState.isGenerating());
    EXPECT_EQ (window->getWorkspace()->getArrangementView()->getTrackCount(), tracksBefore);
}
