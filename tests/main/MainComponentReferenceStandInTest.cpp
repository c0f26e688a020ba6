/*
 * Runs the whole main window against a live backend process and follows one song from prompt to
 * playback. One prompt produces the song; the test then renders it offline in both modes and
 * finally switches modes while playing. Window and backend share one reply port, and the window
 * and the test share one engine, so mode and gain set through the window are read back from the
 * engine. The stages depend on their order, since the fade starts from the mode and gain set
 * before it.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "main/files/FilesArea.h"
#include "main/GenerationSummaryDialog.h"
#include "main/common/ProjectMetadata.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
/** The peak of a WAV file, or -1 when it cannot be read. */
float peakOf (const juce::File& file)
{
    const auto buffer = testsupport::readAudioFile (file);
    // An empty buffer gives -1 and a silent one gives 0, so both fail the test's check for a peak
    // above 0.001.
    return buffer.getNumSamples() > 0 ? buffer.getMagnitude (0, buffer.getNumSamples()) : -1.0f;
}
} // namespace

TEST (MainComponentReferenceStandIn, BothRenditionsPlayAndSwitchingFades)
{
    testsupport::TempFolder temp;
    const int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend { replyPort, { "--no-fluidsynth" } };
    ASSERT_TRUE (backend.start()) << backend.getLog();

    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    auto window = std::make_unique<MainComponent> (appState, engine,
                                                   testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
    const auto output = temp.getChildFile ("output");
    ASSERT_TRUE (output.createDirectory());
    // Both must be set before the prompt is sent, because the generation below uses them.
    window->getGeneration().getWorkflow().setOutputFolder (output);
    window->getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << backend.getLog();

    window->getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    window->getPromptPanel()->generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000)) << backend.getLog();

    // The result brought both renditions, its report summary, its sections and its metadata.
    auto& referenceSwitch = window->getMasterReferenceSwitch();
    // The summary dialog alone does not show that both renditions can be played, so this is waited
    // for separately.
    ASSERT_TRUE (runUntil ([&] { return referenceSwitch.canSwitch(); })) << backend.getLog();
    const auto& reportSummary = window->getGeneration().getRenderReportSummary();
    EXPECT_TRUE (reportSummary.startsWith ("Renderer: ")) << reportSummary;
    ASSERT_FALSE (window->getSongTimeline().getSongSections().empty());
    EXPECT_EQ (window->getSongTimeline().getSongSections().front().startBar, 1);
    const juce::File midi (window->getFiles().getCurrentMidiFilePath());
    EXPECT_TRUE (readProjectMetadataEntry (midi).isObject());
    EXPECT_TRUE (findCompanionAudioFile (midi).existsAsFile());

    // A render of each rendition holds sound.
    for (const bool liveMix : { true, false })
    {
        SCOPED_TRACE (liveMix ? "live mix" : "master");
        // The mode is set before each render, so each pass writes its own file. Live mix comes
        // first, which leaves the window in master mode after the loop.
        window->setLiveMixMode (liveMix, {}, false);
        EXPECT_EQ (referenceSwitch.isMasterActive(), ! liveMix);
        const auto file = temp.getChildFile (liveMix ? "live.wav" : "master.wav");
        ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (file, 44100.0));
        EXPECT_GT (peakOf (file), 0.001f);
    }

    // Moving from the Live Mix onto the reference while playing fades the master in.
    engine.getLiveRender().setMasterGain (1.0f);
    // The loop ended in master mode, so without this step the next call would not change the
    // rendition.
    window->setLiveMixMode (true, {}, false);
    engine.getPlayback().play();
    window->setLiveMixMode (false, {}, true);
    EXPECT_TRUE (window->getStatusText().startsWith ("Master WAV reference active"));
    EXPECT_TRUE (referenceSwitch.isGainOverridden());
    // Read straight after the switch, before messages are pumped, so it sees the low start of the
    // fade: at most 0.45 against a resting gain of 1.0.
    EXPECT_LE (engine.getLiveRender().getMasterGain(), 0.45f);
    EXPECT_TRUE (runUntil ([&] { return ! referenceSwitch.isGainOverridden(); }));
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), 1.0f);
    window->setSize (1400, 850);
    window->showDockedPanel (MainComponent::mixerDock);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "MainComponent_master_wav_reference");

    window->setLiveMixMode (true, {}, true);
    EXPECT_TRUE (window->getStatusText().startsWith ("Live Mix active"));
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "MainComponent_live_mix");
    engine.getPlayback().stop();
    // The window goes first, so messages left by its teardown run while the engine and app state
    // still exist.
    window.reset();
    testsupport::handlePostedMessages();
}
