#include "main/MainComponent.h"

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "main/StandInWindow.h"
#include "project/Identifiers.h"
#include "support/ShownMenus.h"
#include "support/PostedMessages.h"
#include "support/UserInput.h"
#include "ui/mixer/FaderLaw.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/transport/TransportComponent.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;
using ChannelStripLevel = std::function<float()>;

namespace
{
namespace IDs = Project::IDs;

/** The RMS of a bounce over all its channels, or -1 when it cannot be read. */
float rmsOf (const juce::File& file)
{
    const auto buffer = testsupport::readAudioFile (file);

    if (buffer.getNumSamples() == 0)
        return -1.0f;

    float sum = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        sum += buffer.getRMSLevel (ch, 0, buffer.getNumSamples());

    return sum / (float) buffer.getNumChannels();
}

/** One block of what the engine plays, pulled as a device would; its RMS. */
float pullBlock (hxv::AudioEngine& engine)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::AudioSourceChannelInfo info (&buffer, 0, 512);
    engine.getNextAudioBlock (info);
    return 0.5f * (buffer.getRMSLevel (0, 0, 512) + buffer.getRMSLevel (1, 0, 512));
}
} // namespace

/** The mixer drawer of the whole window, used with the mouse against a generated song. */
TEST (MainComponentMixerStandIn, TheMixerDrawerDrivesWhatPlaysAndWhatBouncesExport)
{
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& window = *standIn.window;
    auto& engine = standIn.engine;
    auto& project = standIn.appState.getProjectState();
    const auto output = standIn.temp.getChildFile ("output");
    ASSERT_TRUE (output.createDirectory());
    window.getGeneration().getWorkflow().setOutputFolder (output);
    window.getGeneration().getWorkflow().setTaskPollEndpoint (standIn.backend.getEndpoint());
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); })) << standIn.backend.getLog();

    window.getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    window.getPromptPanel()->generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([&] { return window.getGeneration().getSummaryDialog() != nullptr; }, 60000))
        << standIn.backend.getLog();
    ASSERT_TRUE (runUntil ([&] { return window.getMasterReferenceSwitch().canSwitch(); }));

    // Tools > Mixer opens the drawer.
    ASSERT_TRUE (testsupport::chooseFromMenuOf (window.getTransportBar()->toolsButton, "Mixer"));
    auto* mixer = window.getMixer();
    ASSERT_TRUE (runUntil ([&] { return mixer->isShowing(); }));
    ASSERT_TRUE (runUntil ([&] { return ! mixer->isRebuildPending() && mixer->getStripCount() > 0; }));
    ASSERT_TRUE (window.getMasterReferenceSwitch().canSwitch());

    // From the reference, the mode button switches to the Live Mix and the window says so.
    if (mixer->isMasterReferenceMode())
    {
        EXPECT_TRUE (mixer->getStrip (0)->isReferenceDimmed());
        UserInput::click (mixer->getModeButton());
        ASSERT_TRUE (runUntil ([&] { return ! mixer->isMasterReferenceMode(); }));
    }

    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode());
    EXPECT_TRUE (window.getStatusText().startsWith ("Live Mix active (per-track Vol / Pan / M / S / Aux sends enabled"))
        << window.getStatusText();
    EXPECT_EQ (mixer->getModeButton().getButtonText(), "Live Mix");
    testsupport::writeSnapshot (window, "MainComponent_mixer_1100x700");

    // Each strip's name shows inside the drawer, not below it.
    const auto seen = mixer->getViewport().getScreenBounds();
    for (int i = 0; i < mixer->getStripCount(); ++i)
    {
        auto& name = mixer->getStrip (i)->getNameLabel();
        EXPECT_TRUE (seen.contains (name.getScreenBounds())) << i << ": " << name.getScreenBounds().toString()
                                                             << " outside " << seen.toString();
    }

    // Dragging the first strip's fader down lowers the track in the project and in its engine slot.
    auto* strip = mixer->getStrip (0);
    const auto track = project.getTracks().getTrack (0);
    const int slotNumber = track.getProperty (IDs::midiChannel, 0);
    auto* slot = engine.getSlots().getTrackSlot (slotNumber);
    ASSERT_NE (slot, nullptr);
    const float before = (float) (double) track.getProperty (IDs::volume, 0.8);
    UserInput::drag (strip->getFader(), { 0, 60 });
    const float lowered = (float) (double) track.getProperty (IDs::volume, 0.8);
    EXPECT_LT (lowered, before);
    EXPECT_FLOAT_EQ (slot->getVolume(), lowered);
    EXPECT_EQ (strip->getVolumeLabel().getText(), UI::formatGainAsDecibels (lowered));

    // A double-click brings it back to unity.
    UserInput::doubleClick (strip->getFader());
    ASSERT_TRUE (runUntil ([&] { return slot->getVolume() == 1.0f; }));

    // A bounce follows the master fader.
    const auto loud = standIn.temp.getChildFile ("loud.wav");
    ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (loud, 44100.0));
    UserInput::drag (mixer->getMasterStrip().getFader(), { 0, 120 });
    EXPECT_LT (engine.getLiveRender().getMasterGain(), 0.3f);
    EXPECT_NEAR (project.getMixer().getMasterVolume(), engine.getLiveRender().getMasterGain(), 1.0e-6f);
    const auto quiet = standIn.temp.getChildFile ("quiet.wav");
    ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (quiet, 44100.0));
    EXPECT_GT (rmsOf (loud), 0.001f);
    EXPECT_LT (rmsOf (quiet), rmsOf (loud) * 0.5f);

    // Muting every track with its M button silences the next bounce.
    UserInput::doubleClick (mixer->getMasterStrip().getFader());

    for (int i = 0; i < mixer->getStripCount(); ++i)
        UserInput::click (mixer->getStrip (i)->getMuteButton());

    ASSERT_TRUE (runUntil ([&] { return slot->isMuted(); }));
    engine.getPlayback().play();
    float loudest = 0.0f;

    for (int i = 0; i < 60; ++i)
        loudest = juce::jmax (loudest, pullBlock (engine));

    engine.getPlayback().stop();
    EXPECT_LT (loudest, 0.0005f); // and nothing plays live either
    EXPECT_TRUE ((bool) project.getTracks().getTrack (mixer->getStripCount() - 1).getProperty (IDs::mute));
    const auto muted = standIn.temp.getChildFile ("muted.wav");
    ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (muted, 44100.0));
    EXPECT_LT (rmsOf (muted), 0.0005f);

    // Solo on the first strip brings that track back alone.
    UserInput::click (strip->getMuteButton());
    UserInput::click (strip->getSoloButton());
    ASSERT_TRUE (runUntil ([&] { return slot->isSoloed() && ! slot->isMuted(); }));
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Toggle Solo");

    // A send knob dragged upwards reaches the slot's send.
    UserInput::drag (strip->getSendKnob (0), { 0, -40 });
    EXPECT_GT (slot->getSendALevel(), 0.0f);
    EXPECT_FLOAT_EQ (slot->getSendALevel(), (float) (double) track.getProperty (IDs::sendA));

    // The return strip's fader reaches the return stage.
    UserInput::drag (mixer->getReturnStrip (0).getFader(), { 0, 50 });
    EXPECT_LT (engine.getSends().getSendReturnGain (0), 1.0f);
    EXPECT_NEAR (project.getMixer().getAuxReturnLevel (0), engine.getSends().getSendReturnGain (0), 1.0e-6f);

    // Playing moves the meters of the track and the master.
    engine.getPlayback().play();
    const auto playing = [&] (ChannelStripLevel level)
    {
        return runUntil ([&]
                         {
                             pullBlock (engine);
                             return level() > 0.001f;
                         },
                         20000);
    };
    EXPECT_TRUE (playing ([&] { return mixer->getMasterStrip().getMeter().getDisplayedLevel (0); }));
    EXPECT_TRUE (playing ([&] { return strip->getMeter().getDisplayedLevel (0); }));

    for (int i = 0; i < 20; ++i)
        pullBlock (engine);

    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (window, "MainComponent_mixer_playing_1100x700");

    window.setSize (1920, 1080);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (window, "MainComponent_mixer_1920x1080");
    engine.getPlayback().stop();

    standIn.window.reset();
    testsupport::handlePostedMessages();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
