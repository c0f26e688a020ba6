#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/EngineTestSupport.h"
#include "backend/PosixProcess.h"
#include "engine/SyntheticAudioDevice.h"
#include "main/generation/GenerationFixtures.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/prompt/ChatCards.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::drawnText;
using testsupport::drawsWhole;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
juce::Label* valueBoxOf (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

/** The window with the application's look, offline, on a headless engine. */
struct OfflineWindow
{
    explicit OfflineWindow (juce::Point<int> size)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (size.x, size.y);
        UserInput::showOnDesktop (*window);
        testsupport::handlePostedMessages();
    }

    ~OfflineWindow()
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::LookAndFeel_V4 look;
    testsupport::TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST (MainComponentFirstLook, TheInspectorsValuesTheAddButtonAndTheTopStatusFitAtBothSizes)
{
    for (const auto size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        SCOPED_TRACE (size.toString().toStdString());
        OfflineWindow fixture (size);
        auto& window = *fixture.window;
        const auto name = "MainComponent_first_look_" + juce::String (size.x) + "x" + juce::String (size.y);

        auto* inspector = window.getWorkspace()->getSynthInspector();
        ASSERT_NE (inspector, nullptr);
        ASSERT_TRUE (runUntil ([&] { return inspector->getBasicKnob (0).isShowing(); }));

        for (int i = 0; i < 7; ++i)
        {
            auto& knob = inspector->getBasicKnob (i);
            auto* box = valueBoxOf (knob);
            ASSERT_NE (box, nullptr);
            EXPECT_TRUE (drawsWhole (*box)) << knob.getName() << ": " << drawnText (*box) << " of " << box->getText();
            EXPECT_TRUE (inspector->getLocalBounds().contains (knob.getBounds())) << knob.getName();
            EXPECT_FALSE (knob.getBounds().intersects (inspector->getWaveformChoice().getBounds())) << knob.getName();
        }

        // The strip's add button is wholly inside the window, and a click on it opens its menu.
        auto* strip = window.getWorkspace()->getDeviceStrip();
        ASSERT_NE (strip, nullptr);
        auto& add = strip->getAddButton();
        ASSERT_TRUE (add.isShowing());
        const auto addInWindow = window.getLocalArea (&add, add.getLocalBounds());
        EXPECT_TRUE (window.getLocalBounds().contains (addInWindow)) << addInWindow.toString();
        EXPECT_TRUE (window.getLocalArea (strip, strip->getLocalBounds()).contains (addInWindow)) << addInWindow.toString();
        EXPECT_TRUE (window.getComponentAt (addInWindow.getCentre()) == &add);

        // Every status the transport shows fits in its place at the top right.
        auto& status = window.getTransportBar()->statusLabel;
        testsupport::writeSnapshot (window, name);

        for (const auto* text : { "No audio device - playback is silent",
                                  "No audio device - nothing can be heard",
                                  "No audio or MIDI loaded - generate or load a file first",
                                  "Recording Audio Track(s)... press Stop or Rec to finish",
                                  "ARMED (MIDI / Pads) - press Play or Rec, or play keys/pads",
                                  "Overdub ON: layering new hits over existing track notes" })
        {
            window.getTransportBar()->setStatusMessage (text, juce::Colours::white);
            EXPECT_TRUE (drawsWhole (status)) << text << " drawn as " << drawnText (status);
        }

        window.getTransportBar()->setStatusMessage ("No audio or MIDI loaded - generate or load a file first",
                                                    juce::Colours::white);
        testsupport::writeSnapshot (window, name + "_long_status");
    }
}

TEST (MainComponentFirstLook, PlayWithoutAnOutputDeviceSaysNothingCanBeHeardOnItsOwnDisplay)
{
    struct Case
    {
        testsupport::SyntheticAudioDeviceType::Devices devices;
        bool silent;
    };

    for (const auto& c : { Case { testsupport::SyntheticAudioDeviceType::Devices::none, true },
                           Case { testsupport::SyntheticAudioDeviceType::Devices::working, false } })
    {
        SCOPED_TRACE (c.silent ? "no device" : "a working device");
        testsupport::TempFolder temp;
        testsupport::SyntheticDeviceProbe probe;
        AppState appState (temp.getChildFile ("settings.xml"));
        hxv::AudioEngine engine ([&probe, devices = c.devices] (juce::AudioDeviceManager& manager)
                                 { manager.addAudioDeviceType (std::make_unique<testsupport::SyntheticAudioDeviceType> (devices, probe)); });
        EXPECT_EQ (engine.initialise().isEmpty(), ! c.silent);

        MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window.setSize (1100, 700);
        UserInput::showOnDesktop (window);
        window.getTransportBar()->handleOpenDialogResult (
            testsupport::writeMidiSong (temp.getChildFile ("song.mid"), { { "Keys", 0, 0 } }, 8, 120.0));
        // With a device the open waits for the General MIDI font, and an open that lands stops what
        // plays: Play is pressed once the song is in.
        ASSERT_TRUE (runUntil ([&] { return window.getStatusText().startsWith ("Loaded"); })) << window.getStatusText();
        auto* bar = window.getTransportBar();
        UserInput::click (bar->playButton);
        const juce::String silentText ("No audio device - nothing can be heard");

        if (c.silent)
        {
            ASSERT_TRUE (runUntil ([&] { return bar->getStatusText() == silentText; })) << bar->getStatusText();
        }
        else
        {
            ASSERT_TRUE (runUntil ([&] { return engine.getTransport().isRunning(); })) << bar->getStatusText();
            EXPECT_TRUE (runUntil ([&] { return bar->getStatusText().startsWith ("Playing dry/unmastered MIDI preview"); }));
            EXPECT_TRUE (bar->getStatusText().startsWith ("Playing dry/unmastered MIDI preview")) << bar->getStatusText();
        }

        testsupport::writeSnapshot (window, juce::String ("MainComponent_play_") + (c.silent ? "silent" : "device"));

        // Space, pressed after the click on Play, plays with the same honesty.

        if (! c.silent)
            UserInput::press (window, juce::KeyPress (juce::KeyPress::spaceKey));

        UserInput::press (window, juce::KeyPress (juce::KeyPress::spaceKey));
        EXPECT_EQ (window.getStatusText() == silentText, c.silent) << window.getStatusText();
        EXPECT_EQ (window.getStatusText().startsWith ("Playing"), ! c.silent) << window.getStatusText();
        engine.getPlayback().stop();
        engine.shutdown();
    }
}

namespace
{
/** The window on a working device whose General MIDI font's read is held until `release` is set,
    as a big font's read takes seconds (however long a loaded machine takes). */
struct WindowWithHeldFont
{
    WindowWithHeldFont()
    {
        engine.getInstruments().setDefaultSoundFontReader (
            [r = release] (hxv::SoundFontPlayer& player, const juce::String& path, const std::atomic<bool>& exitFlag)
            {
                const auto deadline = juce::Time::getMillisecondCounterHiRes() + 120000.0;

                while (! r->load() && ! exitFlag.load() && juce::Time::getMillisecondCounterHiRes() < deadline)
                    juce::Thread::sleep (2);

                return player.loadFromFile (path, &exitFlag);
            });
        // The engine starts the font's read once its device is open.
        started = engine.initialise().isEmpty();
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
    }

    ~WindowWithHeldFont()
    {
        engine.getPlayback().stop();
        engine.shutdown();
        window.reset();
    }

    struct Parts
    {
        testsupport::TempFolder& temp;
        hxv::AudioEngine& engine;
        std::shared_ptr<std::atomic<bool>>& release;
        MainComponent& window;
    };

    Parts parts() { return { temp, engine, release, *window }; }

    testsupport::TempFolder temp;
    testsupport::SyntheticDeviceProbe probe;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine { [this] (juce::AudioDeviceManager& manager)
                              {
                                  manager.addAudioDeviceType (std::make_unique<testsupport::SyntheticAudioDeviceType> (
                                      testsupport::SyntheticAudioDeviceType::Devices::working, probe));
                              } };
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>> (false);
    std::unique_ptr<MainComponent> window;
    bool started = false;
};
} // namespace

// Play pressed while a song still opens: the song's landing stops the transport, as any song that
// arrives does, and the bar then says it stopped rather than that it still plays.
TEST (MainComponentFirstLook, PlayPressedWhileASongOpensNeverLeavesTheBarSayingPlayingOnItsOwnDisplay)
{
    if (hxv::findDefaultSoundFontFile() == juce::File())
        GTEST_SKIP() << "no General MIDI font on this machine";

    WindowWithHeldFont held;
    ASSERT_TRUE (held.started);
    auto [temp, engine, release, window] = held.parts();
    auto* bar = window.getTransportBar();
    bar->handleOpenDialogResult (testsupport::writeMidiSong (temp.getChildFile ("song.mid"), { { "Keys", 0, 0 } }, 8, 120.0));
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText().contains ("waiting for the General MIDI font"); }))
        << window.getStatusText();
    ASSERT_TRUE (runUntil ([&] { return bar->playButton.isEnabled(); })) << bar->getStatusText();

    // The font is let go as the hand presses Play, so the click lands while the song still waits.
    struct ReleaseOnPress : juce::MouseListener
    {
        explicit ReleaseOnPress (std::shared_ptr<std::atomic<bool>> r) : release (std::move (r)) {}
        void mouseDown (const juce::MouseEvent&) override { release->store (true); }
        std::shared_ptr<std::atomic<bool>> release;
    } releaseOnPress (release);
    bar->playButton.addMouseListener (&releaseOnPress, false);
    UserInput::click (bar->playButton);
    bar->playButton.removeMouseListener (&releaseOnPress);
    EXPECT_TRUE (release->load());
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText().startsWith ("Loaded"); })) << window.getStatusText();
    const auto barTellsTheTruth = [&]
    { return engine.getTransport().isRunning() == bar->getStatusText().startsWith ("Playing"); };
    EXPECT_TRUE (runUntil (barTellsTheTruth)) << bar->getStatusText();

    testsupport::writeSnapshot (window, "MainComponent_play_while_opening");

    // A font read quicker than the hand lands the song before Play: then it plays, and says so.
    if (! engine.getTransport().isRunning())
    {
        // A Play that waited for the font hears of the landing's stop a message later.
        EXPECT_TRUE (runUntil ([&] { return bar->getStatusText() == "Stopped"; })) << bar->getStatusText();
        // Play now plays the song that landed.
        ASSERT_TRUE (runUntil ([&] { return bar->playButton.isEnabled(); }));
        UserInput::click (bar->playButton);
        EXPECT_TRUE (runUntil ([&] { return engine.getTransport().isRunning() && bar->getStatusText().startsWith ("Playing dry/unmastered MIDI preview"); }))
            << bar->getStatusText();
    }
}

// Play pressed while the General MIDI font still loads: the window answers at once, the bar says the
// song waits for the font, and the song plays once the font is in, with the voices an export has.
TEST (MainComponentFirstLook, PlayPressedWhileTheFontLoadsWaitsForItWithoutHoldingTheWindowOnItsOwnDisplay)
{
    if (hxv::findDefaultSoundFontFile() == juce::File())
        GTEST_SKIP() << "no General MIDI font on this machine";

    WindowWithHeldFont held;
    ASSERT_TRUE (held.started);
    auto [temp, engine, release, window] = held.parts();
    auto* bar = window.getTransportBar();
    // A song the engine holds before its font is in, as a song taken in before the device opened.
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (
        testsupport::writeMidiSong (temp.getChildFile ("song.mid"), { { "Keys", 0, 0 } }, 8, 120.0)));
    ASSERT_TRUE (runUntil ([&] { return bar->playButton.isEnabled(); })) << bar->getStatusText();
    ASSERT_FALSE (engine.getInstruments().isDefaultSoundFontLoaded());

    UserInput::click (bar->playButton);
    EXPECT_FALSE (engine.getInstruments().isDefaultSoundFontLoaded()) << "the click waited for the font";
    EXPECT_TRUE (runUntil ([&] { return bar->getStatusText().startsWith ("Waiting for the General MIDI font"); }))
        << bar->getStatusText();
    EXPECT_FALSE (engine.getTransport().isRunning());
    testsupport::writeSnapshot (window, "MainComponent_play_while_the_font_loads");

    // Stop lets the waiting Play go; Play again waits again.
    UserInput::click (bar->stopButton);
    EXPECT_TRUE (runUntil ([&] { return ! engine.getPlayback().isWaitingForFontToPlay(); }));
    UserInput::click (bar->playButton);
    EXPECT_TRUE (runUntil ([&] { return engine.getPlayback().isWaitingForFontToPlay(); }));

    // The font comes in: the song starts, and it starts on the font's voices.
    release->store (true);
    ASSERT_TRUE (runUntil ([&] { return engine.getTransport().isRunning(); })) << bar->getStatusText();
    EXPECT_TRUE (engine.getInstruments().isDefaultSoundFontLoaded());
    EXPECT_FALSE (engine.getSlots().getTrackSlot (0) != nullptr && engine.getSlots().getTrackSlot (0)->isStandInVoice());
    EXPECT_TRUE (runUntil ([&] { return bar->getStatusText().startsWith ("Playing dry/unmastered MIDI preview"); }))
        << bar->getStatusText();
}

TEST (MainComponentFirstLook, TheGKeysHintSaysWhatReturnInTheComposerDoes)
{
    // The conversation is mirrored into the home's threads file, which later windows would read.
    testsupport::TempFolder home;
    testsupport::ScopedHome scopedHome (home.getFolder());
    OfflineWindow fixture ({ 1100, 700 });
    auto& window = *fixture.window;
    auto* panel = window.getPromptPanel();
    ASSERT_EQ (panel->getWorkspaceMode(), 0);

    // Chat: Return sends the composer's words to the agent, and the hint says so.
    auto& composer = panel->getComposerEditor();
    const int cardsBefore = panel->getChatCards().size();
    ASSERT_TRUE (UserInput::clickToFocus (composer));
    UserInput::type (composer, "warmer pads in the chorus");
    EXPECT_EQ (composer.getText(), "warmer pads in the chorus");
    UserInput::press (composer, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([&] { return panel->getChatCards().size() > cardsBefore; }));
    EXPECT_TRUE (composer.getText().isEmpty());
    EXPECT_FALSE (fixture.appState.isGenerating());
    testsupport::writeSnapshot (window, "MainComponent_composer_return_chat");

    // A click on the status line takes the keyboard from the composer, so G reaches the window.
    const auto pressG = [&]
    {
        UserInput::click (window, window.getStatusArea().getCentre());
        UserInput::press (window, juce::KeyPress ('g'));
    };
    pressG();
    EXPECT_EQ (window.getStatusText(), "Press Enter in prompt to ask the Producer Agent");

    // Builder: the hint names generating, and Return asks for a generation (offline: the wait
    // for the server), not the agent.
    panel->setWorkspaceMode (1);
    pressG();
    EXPECT_EQ (window.getStatusText(), "Press Enter in prompt to generate");

    const int cardsInBuilder = panel->getChatCards().size();
    ASSERT_TRUE (UserInput::clickToFocus (composer));
    UserInput::type (composer, "lofi 85 bpm");
    UserInput::press (composer, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runUntil ([&] { return window.getStatusText().contains ("Generate"); })) << window.getStatusText();
    EXPECT_EQ (panel->getChatCards().size(), cardsInBuilder);
}

TEST (MainComponentFirstLook, WithoutItsBackendTheWindowNamesACommandThatStartsItFromAnyFolder)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);

    // The application's folder (a copy of the layout, so its logs stay out of the source tree)
    // holds the backend script, but no interpreter is found to start it.
    const auto appFolder = temp.getChildFile ("app folder");
    appFolder.createDirectory();
    const auto root = testsupport::HarmobackProcess::repositoryRoot();
    ASSERT_TRUE (root.getChildFile ("main.py").copyFileTo (appFolder.getChildFile ("main.py")));
    ASSERT_TRUE (testsupport::HarmobackProcess::copyPackageInto (appFolder));

    auto settings = testsupport::offlineBackend (temp.getFolder());
    settings.launcher.executableFolder = appFolder;
    MainComponent window (appState, engine, settings);
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);

    const auto script = appFolder.getChildFile ("main.py").getFullPathName();
    const auto command = "python3 '" + script + "' --server --port " + juce::String (settings.sendPort) + " --reply-port "
                         + juce::String (settings.receivePort);
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText().startsWith ("Server not found"); }, 20000))
        << window.getStatusText();
    EXPECT_EQ (window.getStatusText(), "Server not found - start manually with: " + command);
    EXPECT_TRUE (window.getBackendStatusText().endsWith ("Server Offline - Start with: " + command))
        << window.getBackendStatusText();
    testsupport::writeSnapshot (window, "MainComponent_backend_hint_1100x700");

    // The hint, run from another folder as the user would paste it, starts the backend on the
    // window's ports.
    const auto home = temp.getChildFile ("home");
    home.createDirectory();
    const auto log = temp.getChildFile ("hinted.log");
    const auto line = "exec " + command + " --http-port " + juce::String (testsupport::freeTcpPort())
                      + " --web-port 0 --home '" + home.getFullPathName() + "'";
    int errorNumber = 0;
    auto hinted = PosixProcess::start ({ "/bin/sh", { "-c", line }, juce::File ("/"), log }, errorNumber);
    ASSERT_NE (hinted, nullptr) << errorNumber;

    const auto listening = "listening on udp 127.0.0.1:" + juce::String (settings.sendPort) + ", replies to 127.0.0.1:"
                           + juce::String (settings.receivePort);
    runUntil ([&] { return log.loadFileAsString().contains (listening) || ! hinted->isRunning(); }, 30000);
    const auto output = log.loadFileAsString();
    hinted->terminateGroup (2000, 2000);
    EXPECT_TRUE (output.contains (listening)) << output;
    EXPECT_NE (window.getStatusText(), "Server ready");
}
