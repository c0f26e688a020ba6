#include "engine/AudioEngine.h"

#include "SyntheticAudioDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::SyntheticAudioDeviceType;
using Devices = SyntheticAudioDeviceType::Devices;

hxv::AudioEngine::DeviceTypeSource syntheticDevices (Devices devices,
                                                     testsupport::SyntheticDeviceProbe& probe)
{
    return [devices, &probe] (juce::AudioDeviceManager& manager)
    { manager.addAudioDeviceType (std::make_unique<SyntheticAudioDeviceType> (devices, probe)); };
}
} // namespace

TEST (AudioEngineTest, WithoutAUsableDeviceInitialiseFailsAndShutdownIsSafe)
{
    struct Case
    {
        const char* name;
        Devices devices;
        juce::String expectedError; // empty: any non-empty text
    };
    const Case cases[] = {
        { "no sound hardware", Devices::none, {} },
        { "device refuses to open", Devices::failsToOpen, SyntheticAudioDeviceType::openErrorText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::SyntheticDeviceProbe probe;
        hxv::AudioEngine engine (syntheticDevices (c.devices, probe));

        engine.shutdown(); // never initialised

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const auto error = engine.initialise();
            EXPECT_TRUE (error.isNotEmpty());
            if (c.expectedError.isNotEmpty())
            {
                EXPECT_TRUE (error.contains (c.expectedError)) << error;
            }

            EXPECT_FALSE (engine.isInitialised());
            ASSERT_NE (engine.getDeviceManager(), nullptr);
            EXPECT_EQ (engine.getDeviceManager()->getCurrentAudioDevice(), nullptr);
        }

        engine.shutdown();
        engine.shutdown();
        EXPECT_EQ (probe.callbacks.load(), 0);
    }
}

TEST (AudioEngineTest, OpensTwoOutputsAndNoInputsAndClosesTwiceSafely)
{
    testsupport::SyntheticDeviceProbe probe;
    hxv::AudioEngine engine (syntheticDevices (Devices::working, probe));

    EXPECT_FALSE (engine.isInitialised());
    EXPECT_EQ (engine.getDeviceManager(), nullptr); // nothing is built before initialise

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_EQ (engine.initialise(), juce::String());
        EXPECT_EQ (engine.initialise(), juce::String()); // already open: returns at once
        EXPECT_TRUE (engine.isInitialised());

        auto* device = engine.getDeviceManager()->getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
        EXPECT_DOUBLE_EQ (engine.getSampleRate(), 48000.0);
        EXPECT_EQ (engine.getBlockSize(), 512);
        EXPECT_EQ (engine.getOutputLatencySamples(), 512);

        const int before = probe.callbacks.load();
        EXPECT_TRUE (testsupport::runUntil ([&] { return probe.callbacks.load() > before + 3; }));
        EXPECT_GT (engine.getRenderedBlockCount(), 0);
        EXPECT_TRUE (probe.outputStayedSilent.load());
        EXPECT_EQ (probe.lastOutputChannels.load(), 2);
        EXPECT_EQ (probe.lastInputChannels.load(), 0);

        engine.shutdown();
        EXPECT_FALSE (engine.isInitialised());
        EXPECT_EQ (engine.getDeviceManager()->getCurrentAudioDevice(), nullptr);
        engine.shutdown();
    }

    const int afterShutdown = probe.callbacks.load();
    testsupport::pumpMessages (30);
    EXPECT_EQ (probe.callbacks.load(), afterShutdown);
}
