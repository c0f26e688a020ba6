/*
 * Checks how the engine opens, refuses and gives up audio inputs, using a synthetic device type
 * whose faults are set in a shared InputDeviceConfig. InputRig applies the settings, starts the
 * engine and leaves the config open to the tests, which compare the returned text with the stored
 * status text and read the counts of probe and duplex opens. An input is normally probed on its
 * own first, then opened together with the output, and a failure leaves stereo playback running.
 * The last two tests do without an engine: one gives AudioInputs a fake device, the other passes
 * times to InputCooldowns by hand.
 */
#include "engine/AudioEngine.h"
#include "engine/inputs/AudioInputs.h"
#include "engine/inputs/InputCooldowns.h"

#include "engine/InputTestDevices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testsupport::InputDeviceConfig;

/** An initialised engine on the input test device type. */
struct InputRig
{
    // The settings are applied before the engine exists, so its first device scan already sees
    // them. An empty configure leaves the defaults and has to be tested for, as calling an empty
    // std::function throws. The start-up error is kept for the tests to check, since a constructor
    // cannot use ASSERT.
    explicit InputRig (std::function<void (InputDeviceConfig&)> configure = {})
    {
        if (configure)
            configure (*config);

        engine = std::make_unique<hxv::AudioEngine> (
            [cfg = config] (juce::AudioDeviceManager& manager)
            { manager.addAudioDeviceType (std::make_unique<testsupport::InputTestDeviceType> (cfg)); });

        initialiseError = engine->initialise();
    }

    // The signal comes first so that an open still blocked by hangingInput can finish; otherwise
    // the engine would be torn down while that open is stuck.
    ~InputRig()
    {
        config->releaseHang.signal();
        engine.reset();
    }

    juce::AudioIODevice* device() const { return engine->getDevice().getDeviceManager ()->getCurrentAudioDevice(); }
    int activeOutputs() const { return device() != nullptr ? device()->getActiveOutputChannels().countNumberOfSetBits() : 0; }

    std::shared_ptr<InputDeviceConfig> config = std::make_shared<InputDeviceConfig>();
    std::unique_ptr<hxv::AudioEngine> engine;
    juce::String initialiseError;
};

// The seconds left count down on the real clock, and a loaded machine may pass a second between the
// failure and the next attempt; the count itself is checked in the cooldowns' own test.
juce::String withSecondsLeftAsN (juce::String text)
{
    const int at = text.indexOf ("(cooldown ");
    if (at < 0)
        return text;
    // The search text is ten characters long, so this is the first digit. "(cooldown 9s; retry"
    // becomes "(cooldown Ns; retry".
    const int from = at + 10;
    const int end = text.indexOfChar (from, 's');
    const auto seconds = text.substring (from, end);
    // Anything but a whole number from 1 to 10 is left as it stands, so a wrong count such as "0s"
    // or "11s" still fails the comparison with the "N" text.
    if (end < 0 || ! seconds.containsOnly ("0123456789") || seconds.getIntValue() < 1 || seconds.getIntValue() > 10)
        return text;
    return text.replaceSection (from, end - from, "N");
}

const juce::String noInputText ("Could not open audio input (No microphone or line-in device detected). "
                                "Reverted to stereo output.");
} // namespace

TEST (AudioEngineInputTest, WithoutInputDevicesRevertsToStereoAndKeepsTheNotice)
{
    InputRig rig;
    ASSERT_EQ (rig.initialiseError, juce::String());

    EXPECT_EQ (rig.engine->getInputs().enableAudioInput (2, false), noInputText);
    EXPECT_EQ (rig.engine->getInputs().getInputStatusText(), noInputText);
    EXPECT_EQ (rig.engine->getInputs().getInputChannelCount(), 0);
    EXPECT_EQ (rig.engine->getInputs().getInputDeviceName(), juce::String());
    EXPECT_EQ (rig.activeOutputs(), 2); // playback goes on
}

TEST (AudioEngineInputTest, ClampsTheChannelCountToOneToSixteen)
{
    struct Case
    {
        int asked;
        int maxDuplexInputs;
        int expectedChannels;
    };
    // Both 0 and -5 are raised to 1. The device then refuses the first try with two channels, as
    // maxDuplexInputs is 1, and the second try opens one. 40 is cut to 16, and 4 is within range
    // and stays. The 20 channel names set below lie above the limit, so the list of names is not
    // what stops the count at 16.
    const Case cases[] = {
        { 0, 1, 1 },    // two are tried first, then the one asked for
        { -5, 1, 1 },
        { 40, 16, 16 },
        { 4, 16, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        InputRig rig ([&c] (InputDeviceConfig& config)
                      {
                          config.inputNames = { "Mic (Test Box)" };
                          config.numInputChannelNames = 20;
                          config.maxDuplexInputs = c.maxDuplexInputs;
                      });

        EXPECT_EQ (rig.engine->getInputs().enableAudioInput (c.asked, false), juce::String());
        EXPECT_EQ (rig.engine->getInputs().getInputChannelCount(), c.expectedChannels);
        EXPECT_EQ (rig.engine->getInputs().getInputDeviceName(), "Mic (Test Box)");
        EXPECT_EQ (rig.engine->getInputs().getInputSampleRate(), 48000.0);
        EXPECT_EQ (rig.engine->getInputs().getInputStatusText(), juce::String());
    }
}

TEST (AudioEngineInputTest, PrefersTheInputOnTheOutputsHardwareAndDoesNotReopenWhenEnoughIsOpen)
{
    InputRig rig ([] (InputDeviceConfig& config)
                  {
                      // The default input is index 0, the one on the other card, so simply taking
                      // the default would show up as the wrong name in lastDuplexInput.
                      config.inputNames = { "Line (Other Card)", "Mic (Test Box)" };
                      config.defaultInputIndex = 0;
                  });

    ASSERT_EQ (rig.engine->getInputs().enableAudioInput (2, false), juce::String());
    {
        // The name is a string shared with the test device and is read under the config's lock,
        // unlike the counters, which are read with load(). The braces release the lock before the
        // engine is called again.
        const juce::ScopedLock sl (rig.config->lock);
        EXPECT_EQ (rig.config->lastDuplexInput, "Mic (Test Box)");
    }

    const int opens = rig.config->duplexOpens.load();
    const int probes = rig.config->probeOpens.load();
    EXPECT_EQ (rig.engine->getInputs().enableAudioInput (2, false), juce::String());
    // Passing true makes the engine try again in spite of a cooldown, as the next test shows, but
    // it must not reopen a device that already has enough channels: two are open and one is asked
    // for.
    EXPECT_EQ (rig.engine->getInputs().enableAudioInput (1, true), juce::String());
    EXPECT_EQ (rig.config->duplexOpens.load(), opens);
    EXPECT_EQ (rig.config->probeOpens.load(), probes);
}

// The probe fails before the main device is touched, hence one probe and no duplex open. The
// failure is then remembered, and a plain call within the cooldown returns the stored text with
// the seconds left added, without another probe.
TEST (AudioEngineInputTest, AFailedProbeCoolsTheDeviceDownUntilTheCooldownsAreCleared)
{
    InputRig rig ([] (InputDeviceConfig& config)
                  {
                      config.inputNames = { "Mic (Test Box)" };
                      config.failingInput = "Mic (Test Box)";
                  });

    const juce::String probeText ("Could not activate Synthetic capture device (Input is busy)");
    EXPECT_EQ (rig.engine->getInputs().enableAudioInput (2, false),
               "Could not open audio input (" + probeText + "). Reverted to stereo output.");
    EXPECT_EQ (rig.config->probeOpens.load(), 1);
    EXPECT_EQ (rig.config->duplexOpens.load(), 0);
    EXPECT_EQ (rig.activeOutputs(), 2);

    // Within 10 s the device is not probed again; the stored failure says how long is left.
    const auto again = rig.engine->getInputs().enableAudioInput (2, false);
    EXPECT_EQ (withSecondsLeftAsN (again), "Could not open audio input (" + probeText
                                               + " (cooldown Ns; retry via Audio Settings)). Reverted to stereo output.");
    EXPECT_EQ (rig.engine->getInputs().getInputStatusText(), again);
    EXPECT_EQ (rig.config->probeOpens.load(), 1);

    // Passing true skips the cooldown, so this call probes for the second time and fails again.
    // The plain call further down probes only because the cooldowns are cleared just before it.
    rig.engine->getInputs().enableAudioInput (2, true);
    EXPECT_EQ (rig.config->probeOpens.load(), 2);

    rig.engine->getInputs().clearInputDeviceCooldowns();
    rig.engine->getInputs().enableAudioInput (2, false);
    EXPECT_EQ (rig.config->probeOpens.load(), 3);
}

// The probe blocks until the rig's destructor signals releaseHang, so the first call can return
// only by giving up on it after 1500 ms. A stall counts as a failure too: the second call answers
// with the cooldown text.
TEST (AudioEngineInputTest, AStalledProbeIsAbandonedAfterItsTimeLimit)
{
    InputRig rig ([] (InputDeviceConfig& config)
                  {
                      config.inputNames = { "Mic (Test Box)" };
                      config.hangingInput = "Mic (Test Box)";
                  });

    const auto text = rig.engine->getInputs().enableAudioInput (2, false);
    EXPECT_EQ (text, "Could not open audio input (Audio input device 'Mic (Test Box)' did not respond within "
                     "1500 ms (capture driver stalled)). Reverted to stereo output.");
    EXPECT_EQ (rig.config->duplexOpens.load(), 0);
    EXPECT_EQ (rig.activeOutputs(), 2);
    EXPECT_TRUE (withSecondsLeftAsN (rig.engine->getInputs().enableAudioInput (2, false)).contains ("(cooldown Ns; retry via Audio Settings)"));
}

// With maxDuplexInputs at 0 the main device accepts no inputs at all. As the input is on different
// hardware from the output, a separate capture is tried next, and the text returned is that
// capture's error, not the duplex one.
TEST (AudioEngineInputTest, AnInputOnOtherHardwareThatFailsDuplexIsTriedAsASeparateCapture)
{
    InputRig rig ([] (InputDeviceConfig& config)
                  {
                      config.inputNames = { "Line (Other Card)" };
                      config.maxDuplexInputs = 0;
                  });

    // The separate capture knows no devices yet, so its "not found" ends the attempt.
    EXPECT_EQ (rig.engine->getInputs().enableAudioInput (1, false),
               "Could not open audio input (Capture device not found: Line (Other Card)). Reverted to stereo output.");
    EXPECT_EQ (rig.engine->getInputs().getInputChannelCount(), 0);
    EXPECT_EQ (rig.activeOutputs(), 2);
}

TEST (AudioEngineInputTest, ABluetoothOutputNeverHasItsMicrophoneOpened)
{
    InputRig rig ([] (InputDeviceConfig& config)
                  {
                      config.outputNames = { "WH-1000XM4 (Bluetooth)" };
                      config.inputNames = { "WH-1000XM4 (Bluetooth)" };
                  });
    ASSERT_EQ (rig.initialiseError, juce::String());

    const juce::String advice ("Bluetooth output kept at stereo A2DP (avoiding 16 kHz HFP). Connect or select a "
                               "wired/USB microphone in Audio Settings.");
    // The advice is returned alone, without the usual "Could not open" wording. Both counters
    // staying at 0 shows that the microphone was not opened even for a probe, which could switch
    // the headset to its low-rate profile.
    EXPECT_EQ (rig.engine->getInputs().enableAudioInput (2, false), advice);
    EXPECT_EQ (rig.engine->getInputs().getInputStatusText(), advice);
    EXPECT_EQ (rig.config->probeOpens.load(), 0);
    EXPECT_EQ (rig.config->duplexOpens.load(), 0);
}

// The identifier is trimmed and kept although the device is not found, and the listeners are told
// of the change. A later enableAudioInput drops that choice and opens two channels on the main
// device. An empty identifier turns the separate capture off and clears the status text.
TEST (AudioEngineInputTest, AChosenSeparateDeviceThatIsGoneIsForgottenAndTheMainDeviceIsUsed)
{
    InputRig rig ([] (InputDeviceConfig& config) { config.inputNames = { "Mic (Test Box)" }; });

    struct Listener : hxv::AudioEngine::Listener
    {
        void audioDeviceChanged() override { ++changes; }
        int changes = 0;
    } listener;
    rig.engine->getNotices().addListener (&listener);

    EXPECT_EQ (rig.engine->getInputs().setIndependentInputDevice ("  usb-recorder  "), "Capture device not found: usb-recorder");
    EXPECT_EQ (rig.engine->getInputs().getSeparateInputDeviceId(), "usb-recorder");
    EXPECT_EQ (rig.engine->getInputs().getInputStatusText(), "Capture device not found: usb-recorder");
    EXPECT_EQ (listener.changes, 1);

    EXPECT_EQ (rig.engine->getInputs().enableAudioInput (2, false), juce::String());
    EXPECT_EQ (rig.engine->getInputs().getSeparateInputDeviceId(), juce::String());
    EXPECT_EQ (rig.engine->getInputs().getInputChannelCount(), 2);

    // Choosing a separate device takes the inputs off the main device first.
    rig.engine->getInputs().setIndependentInputDevice ("usb-recorder");
    EXPECT_EQ (rig.engine->getInputs().getInputChannelCount(), 0);
    EXPECT_EQ (rig.activeOutputs(), 2);

    EXPECT_EQ (rig.engine->getInputs().setIndependentInputDevice ({}), juce::String());
    EXPECT_EQ (rig.engine->getInputs().getSeparateInputDeviceId(), juce::String());
    EXPECT_EQ (rig.engine->getInputs().getInputStatusText(), juce::String());
    // The listener is a local that dies before the rig, so it has to be taken off by hand. The
    // checks since addListener are all EXPECT, so a failed one cannot return early and skip this
    // line.
    rig.engine->getNotices().removeListener (&listener);
}

TEST (AudioEngineInputTest, AnAsioDriverOpensAllItsInputsAndFallsBackToTheCountAsked)
{
    struct Case
    {
        int maxDuplexInputs, expectedChannels;
    };
    // Two channels are asked for in both cases. A driver that allows 16 gets all 8 of its named
    // inputs opened; one that allows 2 refuses the 8 and is opened with the 2 asked for.
    const Case cases[] = { { 16, 8 }, { 2, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.maxDuplexInputs);
        InputRig rig ([&c] (InputDeviceConfig& config)
                      {
                          config.typeName = "ASIO";
                          config.outputNames = { "Test ASIO" };
                          config.inputNames = { "Test ASIO" };
                          config.numInputChannelNames = 8;
                          config.maxDuplexInputs = c.maxDuplexInputs;
                      });
        ASSERT_EQ (rig.initialiseError, juce::String());

        EXPECT_EQ (rig.engine->getInputs().enableAudioInput (2, false), juce::String());
        EXPECT_EQ (rig.engine->getInputs().getInputChannelCount(), c.expectedChannels);
        EXPECT_EQ (rig.config->probeOpens.load(), 0); // one driver: no separate probe
    }
}

TEST (AudioEngineInputTest, TheInputQueriesReportTheMainDeviceWhileNoSeparateCaptureRuns)
{
    InputRig rig ([] (InputDeviceConfig& config)
                  {
                      config.inputNames = { "Mic (Test Box)" };
                      config.inputAmplitude = 0.5f;
                  });
    ASSERT_EQ (rig.engine->getInputs().enableAudioInput (2, false), juce::String());
    ASSERT_FALSE (rig.engine->getInputs().isSeparateInputActive());

    // The level appears only once the device has delivered audio, so the test waits for it. An
    // amplitude of 0.5 should read as a peak of 0.5 and, for a sine, an RMS of 0.5 / sqrt (2),
    // about 0.354.
    ASSERT_TRUE (testsupport::runUntil ([&] { return rig.engine->getInputs().getInputPeak() > 0.4f; }));
    EXPECT_NEAR (rig.engine->getInputs().getInputPeak(), 0.5f, 0.02f);
    EXPECT_NEAR (rig.engine->getInputs().getInputRms(), 0.5f / std::sqrt (2.0f), 0.02f);
    EXPECT_EQ (rig.engine->getInputs().getInputLoudestChannel(), 0);
    EXPECT_EQ (rig.engine->getDevice().getInputLatencySamples (), rig.device()->getInputLatencyInSamples());
    EXPECT_EQ (rig.engine->getInputs().getInputChannelCount(), 2);
}

// Choosing the capture makes the engine reopen its own main device, and the choice has to survive
// that. Closing and restarting the device through the device manager is a restart from outside:
// the "Synthetic" case then forgets the identifier, while the "ASIO" case keeps it. The first
// channel count must be above 0, or the later drop to 0 would prove nothing.
TEST (AudioEngineInputTest, AChosenSeparateDeviceIsKeptThroughItsOwnReopenAndForgottenOnARestart)
{
    struct Case
    {
        const char* typeName;
        const char* outputName;
        const char* inputName;
        juce::String idAfterRestart; // only a driver without inputs can take the capture back
    };
    const Case cases[] = { { "Synthetic", "Speakers (Test Box)", "Mic (Test Box)", {} },
                           { "ASIO", "Test ASIO", "Test ASIO", "usb-recorder" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typeName);
        InputRig rig ([&c] (InputDeviceConfig& config)
                      {
                          config.typeName = c.typeName;
                          config.outputNames = { c.outputName };
                          config.inputNames = { c.inputName };
                      });
        ASSERT_EQ (rig.engine->getInputs().enableAudioInput (2, false), juce::String());
        ASSERT_GT (rig.engine->getInputs().getInputChannelCount(), 0);

        // The main device goes output-only for the capture; that reopen must not lose the choice.
        rig.engine->getInputs().setIndependentInputDevice ("usb-recorder");
        EXPECT_EQ (rig.engine->getInputs().getInputChannelCount(), 0);
        EXPECT_EQ (rig.engine->getInputs().getSeparateInputDeviceId(), "usb-recorder");

        rig.engine->getDevice().getDeviceManager ()->closeAudioDevice();
        rig.engine->getDevice().getDeviceManager ()->restartLastAudioDevice();
        ASSERT_NE (rig.device(), nullptr);
        EXPECT_EQ (rig.engine->getInputs().getSeparateInputDeviceId(), c.idAfterRestart);
    }
}

// The inputs are a part of their own: they reach the main device only through their narrow face,
// so they can be held to it without an engine.
TEST (AudioInputsTest, APartWithoutAnEngineKeepsToWhatItsDeviceFaceGives)
{
    // Has no device manager, so no input can be opened, and counts the calls made back to it. It
    // is declared before the inputs that refer to it and so outlives them.
    struct FakeDevice final : hxv::AudioInputs::Device
    {
        juce::AudioDeviceManager* getInputDeviceManager() noexcept override { return nullptr; }
        double getInputDeviceRate() const noexcept override { return 48000.0; }
        void readInputDeviceFigures() override { ++figuresRead; }
        void setDeviceLatencies (int, int) noexcept override { ++latenciesSet; }
        void setDeviceInputLatency (int) noexcept override { ++latenciesSet; }
        void inputDeviceChanged() override { ++changes; }
        int figuresRead = 0, latenciesSet = 0, changes = 0;
    } device;

    hxv::AudioInputs inputs (device);
    EXPECT_EQ (inputs.enableAudioInput (2, true), "Audio device manager is unavailable.");
    EXPECT_EQ (inputs.getInputStatusText(), "Audio device manager is unavailable.");
    EXPECT_EQ (inputs.getInputChannelCount(), 0);
    // The fake reports 48000, yet the rate is 0 because no input is open.
    EXPECT_EQ (inputs.getInputSampleRate(), 0.0);
    EXPECT_TRUE (inputs.getInputDeviceName().isEmpty());
    EXPECT_FALSE (inputs.isSeparateInputActive());

    // Turning the separate capture off clears the notice and tells the engine's listeners once.
    EXPECT_TRUE (inputs.setIndependentInputDevice ({}).isEmpty());
    EXPECT_TRUE (inputs.getInputStatusText().isEmpty());
    // The count covers the whole test, so it also shows that the refused enableAudioInput told
    // nobody. No latency was set and no figures were read either.
    EXPECT_EQ (device.changes, 1);
    EXPECT_EQ (device.figuresRead + device.latenciesSet, 0);
}

TEST (InputCooldownsTest, CountsTheSecondsLeftDownFromTenToOneAndThenForgets)
{
    struct Case
    {
        juce::int64 elapsedMs;
        int expectedSeconds; // 0: no longer cooling down
    };
    // The seconds are what is left of 10000 ms, rounded up: at 999 ms, 9001 are left, which gives
    // 10; at 5500, 4500 are left, which gives 5; at 9999 the last millisecond still gives 1. At
    // 10000 the cooldown is over. A time before the failure, as with -1, also ends it, so a clock
    // set back cannot lock a device out.
    const Case cases[] = { { 0, 10 },    { 999, 10 }, { 1000, 9 }, { 5500, 5 },
                           { 9000, 1 },  { 9999, 1 }, { 10000, 0 }, { -1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.elapsedMs);
        hxv::InputCooldowns cooldowns;
        // The name is stored in one letter case and looked up in two others below, so the match
        // has to ignore case. Each row starts with a new object because a lookup can remove the
        // entry.
        cooldowns.recordFailure ("Mic (USB)", 1000000, "Probe failed");

        EXPECT_EQ (cooldowns.isCoolingDown ("mic (usb)", 1000000 + c.elapsedMs), c.expectedSeconds > 0 && c.elapsedMs >= 0);
        const auto text = cooldowns.checkCooldown ("MIC (USB)", 1000000 + c.elapsedMs);

        if (c.expectedSeconds > 0)
        {
            ASSERT_TRUE (text.has_value());
            EXPECT_EQ (*text, "Probe failed (cooldown " + juce::String (c.expectedSeconds)
                                  + "s; retry via Audio Settings)");
        }
        else
        {
            EXPECT_FALSE (text.has_value());
            EXPECT_TRUE (cooldowns.isEmpty()); // an expired entry is removed when looked at
        }
    }
}
