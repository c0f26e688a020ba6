/*
 * Drives the audio engine through its slots, sends, pads, instruments and device, partly without
 * hardware and partly on a synthetic device. Device tests hand the engine a source that registers
 * the synthetic type, call initialise to open it and shutdown to close it. The device reports to a
 * probe from its own thread, so the tests poll the probe's atomics with runUntil instead of
 * expecting a count at once. Tests of slots, sends and pads alone need no initialise.
 */
#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"

#include "SyntheticAudioDevice.h"
#include "support/PostedMessages.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"
#include "engine/EngineLockHolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using testsupport::SyntheticAudioDeviceType;
using Devices = SyntheticAudioDeviceType::Devices;

// The device choice is copied into the returned function, but the probe is held by reference. The
// probe must therefore outlive the engine and any device still closing, which is why the tests
// declare it before the engine.
hxv::AudioEngine::DeviceTypeSource syntheticDevices (Devices devices, testsupport::SyntheticDeviceProbe& probe)
{
    return [devices, &probe] (juce::AudioDeviceManager& manager)
    { manager.addAudioDeviceType (std::make_unique<SyntheticAudioDeviceType> (devices, probe)); };
}
} // namespace

TEST (AudioEngineTest, ANewEngineHasSixteenNamedSlotsAndNoDevice)
{
    testsupport::SyntheticDeviceProbe probe;
    hxv::AudioEngine engine (syntheticDevices (Devices::none, probe));

    ASSERT_EQ (engine.getSlots().getTrackSlotCount(), 16);
    for (int i = 0; i < 16; ++i)
    {
        auto* slot = engine.getSlots().getTrackSlot (i);
        // Fatal, because the next lines dereference the slot.
        ASSERT_NE (slot, nullptr);
        EXPECT_EQ (slot->getTrackName(), "Track " + juce::String (i + 1));
        EXPECT_EQ (slot->getTrackIndex(), i);
        EXPECT_EQ (engine.getSlots().findTrackSlot (i), slot);
    }

    // One past the last index and a negative index both give null, not the nearest slot.
    EXPECT_EQ (engine.getSlots().getTrackSlot (16), nullptr);
    EXPECT_EQ (engine.getSlots().getTrackSlot (-1), nullptr);
    EXPECT_EQ (engine.getDevice().getSampleRate(), 0.0);
    EXPECT_EQ (engine.getDevice().getBlockSize(), 0);
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::stopped);
    EXPECT_FALSE (engine.getDevice().isOpen());
    EXPECT_NE (engine.getDevice().getDeviceManager (), nullptr);
    EXPECT_EQ (engine.getInstruments().getInstrumentCatalog().getItems().size(), 8u); // no catalogue file in the test home: the analog presets
}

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

        // The second attempt shows that a failed initialise leaves the engine able to try again
        // and report the failure again.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const auto error = engine.initialise();
            EXPECT_TRUE (error.isNotEmpty());
            if (c.expectedError.isNotEmpty())
            {
                EXPECT_TRUE (error.contains (c.expectedError)) << error;
            }

            EXPECT_FALSE (engine.getDevice().isOpen());
            EXPECT_FALSE (engine.getInstruments().isDefaultSoundFontLoadingOrLoaded());
            // The device manager is there even after a failed open; only its current device is
            // null.
            ASSERT_NE (engine.getDevice().getDeviceManager (), nullptr);
            EXPECT_EQ (engine.getDevice().getDeviceManager ()->getCurrentAudioDevice(), nullptr);
        }

        // The engine still works without a device.
        engine.prepareToPlay (512, 48000.0);
        // A new AudioBuffer has undefined contents, so the zero magnitude below has to come from
        // the engine writing silence into it.
        juce::AudioBuffer<float> block (2, 512);
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

        engine.shutdown();
        engine.shutdown();
        EXPECT_EQ (probe.callbacks.load(), 0);
    }
}

TEST (AudioEngineTest, InitialiseTwiceRegistersOnceAndRendersEveryDeviceBlockOnce)
{
    testsupport::SyntheticDeviceProbe probe;
    hxv::AudioEngine engine (syntheticDevices (Devices::working, probe));

    // The second round opens a device again on an engine that has already been shut down.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_EQ (engine.initialise(), juce::String());
        EXPECT_EQ (engine.initialise(), juce::String()); // already open: returns at once
        EXPECT_TRUE (engine.getDevice().isOpen());

        auto* device = engine.getDevice().getDeviceManager ()->getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
        EXPECT_DOUBLE_EQ (engine.getDevice().getSampleRate(), 48000.0);
        EXPECT_EQ (engine.getDevice().getBlockSize(), 512);
        EXPECT_EQ (engine.getDevice().getOutputLatencySamples (), 512);

        // Callbacks may have run since initialise, so the wait counts from here: it needs at least
        // four more blocks, enough for a double render to exceed the slack allowed below.
        const int before = probe.callbacks.load();
        EXPECT_TRUE (testsupport::runUntil ([&] { return probe.callbacks.load() > before + 3; }));
        EXPECT_TRUE (probe.outputStayedSilent.load());
        EXPECT_EQ (probe.lastOutputChannels.load(), 2);

        // The counts are compared after the stop, when they no longer climb. With four callbacks,
        // rendering twice would give eight blocks and a difference of four, over the limit of two.
        engine.shutdown();
        // One render per device block: a second registration would render each of the four or more
        // blocks twice. A block can be in flight at each end of the stop, hence the slack of two.
        EXPECT_LE (std::abs (engine.getDevice().getRenderedBlockCount () - (juce::int64) probe.callbacks.load()), 2);
        EXPECT_FALSE (engine.getDevice().isOpen());
        engine.shutdown();
        // Starts the next round's comparison from zero, which only works if the engine's rendered
        // count starts again too. After the last round it is the baseline for the check that no
        // callback follows.
        probe.callbacks = 0;
    }

    // Nothing posted by the stop starts the device again, and its thread has ended.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_TRUE (testsupport::runUntil ([&] { return probe.threadsRunning.load() == 0; }));
    // Read once the device threads have ended, so the count can no longer change.
    EXPECT_EQ (probe.callbacks.load(), 0);
}

TEST (AudioEngineTest, ShutdownAndDestructionDoNotWaitForAHungDevice)
{
    // Deleting the engine without a shutdown must stop the callbacks and return just as promptly
    // as the explicit call does.
    for (bool shutdownFirst : { true, false })
    {
        SCOPED_TRACE (shutdownFirst ? "shutdown, then delete" : "delete only");
        // Declared outside the inner block because the hung close goes on using the probe after
        // the engine is gone.
        testsupport::SyntheticDeviceProbe probe;
        {
            auto engine = std::make_unique<hxv::AudioEngine> (syntheticDevices (Devices::hangsOnClose, probe));
            ASSERT_EQ (engine->initialise(), juce::String());
            // Makes sure that audio is really running, so that the later check on stopped
            // callbacks means something.
            ASSERT_TRUE (testsupport::runUntil ([&] { return probe.callbacks.load() > 2; }));

            if (shutdownFirst)
            {
                engine->shutdown();
                EXPECT_TRUE (probe.insideClose.load()); // returned while the driver still hangs
                EXPECT_FALSE (engine->getDevice().isOpen());
            }

            engine.reset();
            EXPECT_TRUE (probe.insideClose.load());
        }

        // Audio callbacks stopped before the close began, so none reached the deleted engine.
        const int callbacks = probe.callbacks.load();
        // Lets the hung close finish. The callback count was taken just before, so a block
        // delivered during the rest of the close would show up as a difference.
        probe.releaseClose = true;
        EXPECT_TRUE (testsupport::runUntil ([&] { return probe.closeFinished.load(); }));
        EXPECT_EQ (probe.callbacks.load(), callbacks);

        // The manager outlives its late close and then goes on the message thread.
        EXPECT_TRUE (testsupport::runUntil ([&] { return probe.typesDeleted.load() == 1; }));
        EXPECT_EQ (probe.typesDeletedOffMessageThread.load(), 0);
    }
}

TEST (AudioEngineTest, ASecondInitialiseAfterAHungCloseOpensANewDevice)
{
    testsupport::SyntheticDeviceProbe probe;
    hxv::AudioEngine engine (syntheticDevices (Devices::hangsOnClose, probe));
    ASSERT_EQ (engine.initialise(), juce::String());
    engine.shutdown();
    ASSERT_TRUE (probe.insideClose.load());

    // Set before the second initialise for two reasons: the first close can now finish in the
    // background, and the shutdown of the new device will not hang.
    probe.releaseClose = true; // the next device closes at once
    EXPECT_EQ (engine.initialise(), juce::String());
    EXPECT_TRUE (engine.getDevice().isOpen());
    engine.shutdown();
    // Two devices share this probe, so closeFinished may come from one while the other is still
    // inside its close. Both conditions together wait for the pair.
    EXPECT_TRUE (testsupport::runUntil ([&] { return probe.closeFinished.load() && !probe.insideClose.load(); }));
    // Exactly one: the engine is still alive and keeps its second manager, so only the one left
    // behind by the hung close may be gone.
    EXPECT_TRUE (testsupport::runUntil ([&] { return probe.typesDeleted.load() == 1; })) << "the orphaned manager";
    EXPECT_EQ (probe.typesDeletedOffMessageThread.load(), 0);
}

TEST (AudioEngineTest, EnsureTrackSlotGrowsOnlyForPadTracks)
{
    hxv::AudioEngine engine;

    // An index past the end creates nothing for an ordinary track, and a negative one creates
    // nothing even for a pad track.
    engine.getSlots().ensureTrackSlot (20, false);
    EXPECT_EQ (engine.getSlots().getTrackSlotCount(), 16);
    engine.getSlots().ensureTrackSlot (-2, true);
    EXPECT_EQ (engine.getSlots().getTrackSlotCount(), 16);

    // Reaching index 18 fills the gap as well: slots 16, 17 and 18 are added, giving 19. Only the
    // requested one goes into pad mode.
    engine.getSlots().ensureTrackSlot (18, true);
    ASSERT_EQ (engine.getSlots().getTrackSlotCount(), 19);
    for (int i = 16; i < 19; ++i)
    {
        EXPECT_EQ (engine.getSlots().getTrackSlot (i)->getTrackName(), "Track " + juce::String (i + 1));
        EXPECT_EQ (engine.getSlots().findTrackSlot (i), engine.getSlots().getTrackSlot (i));
    }
    EXPECT_TRUE (engine.getSlots().isTrackPadMode (18));
    EXPECT_FALSE (engine.getSlots().isTrackPadMode (17));
    EXPECT_EQ (engine.getSlots().getTrackSlot (18)->getInstrumentId(), "mpc_pads");

    // Leaving pad mode changes the slot but never shrinks the list.
    engine.getSlots().ensureTrackSlot (18, false);
    EXPECT_FALSE (engine.getSlots().isTrackPadMode (18));
    EXPECT_EQ (engine.getSlots().getTrackSlotCount(), 19);

    // Sampler indexes clamp to 0 to 15, so 17 gives the last sampler and -3 the first. Comparing
    // addresses proves it is the same object and not an equal one.
    EXPECT_EQ (&engine.getPads().getPadSampler (17), &engine.getPads().getPadSampler (15));
    EXPECT_EQ (&engine.getPads().getPadSampler (-3), &engine.getPads().getPadSampler (0));
    EXPECT_NE (&engine.getPads().getPadSampler (3), &engine.getPads().getPadSampler (4));

    // The new slot takes the old count, 19, as its index.
    auto* added = engine.getSlots().addTrackSlot ("Extra");
    EXPECT_EQ (added->getTrackIndex(), 19);
    EXPECT_EQ (engine.getSlots().getTrackSlot (19), added);
}

TEST (AudioEngineTest, SendsAndReturnGainsClampToTheirLimits)
{
    hxv::AudioEngine engine;
    auto* slot = engine.getSlots().getTrackSlot (2);

    struct SendCase
    {
        int send;
        float level, expectedA, expectedB;
    };
    // The cases build on each other, since a level stays until it is set again. Send A is clamped
    // from 1.7 to 1 and keeps that value through the rest; the last case names a send that does
    // not exist, so B stays at 0.25.
    for (const auto& c : { SendCase { 0, 1.7f, 1.0f, 0.0f }, SendCase { 1, -0.4f, 1.0f, 0.0f },
                           SendCase { 1, 0.25f, 1.0f, 0.25f }, SendCase { 2, 0.5f, 1.0f, 0.25f } })
    {
        SCOPED_TRACE (c.send);
        engine.getSends().setTrackSend (2, c.send, c.level);
        EXPECT_FLOAT_EQ (slot->getSendALevel(), c.expectedA);
        EXPECT_FLOAT_EQ (slot->getSendBLevel(), c.expectedB);
    }
    engine.getSends().setTrackSend (40, 0, 0.5f); // no such track: nothing happens

    struct ReturnCase
    {
        float gain, expected;
    };
    // Each return holds its gain between 0 and 3.9810717: 5 comes down to the upper limit, -1 goes
    // up to 0 and 2 passes unchanged.
    for (int send : { 0, 1 })
        for (const auto& c : { ReturnCase { 5.0f, 3.9810717f }, ReturnCase { -1.0f, 0.0f }, ReturnCase { 2.0f, 2.0f } })
        {
            SCOPED_TRACE (c.gain);
            engine.getSends().setSendReturnGain (send, c.gain);
            EXPECT_FLOAT_EQ (engine.getSends().getSendReturnGain (send), c.expected);
        }

    // An unknown send ignores the set and reads back as 0, not as the 1 just given. Its mute state
    // likewise reads as false.
    engine.getSends().setSendReturnGain (2, 1.0f);
    EXPECT_EQ (engine.getSends().getSendReturnGain (2), 0.0f);
    engine.getSends().setSendReturnMuted (1, true);
    EXPECT_TRUE (engine.getSends().isSendReturnMuted (1));
    EXPECT_FALSE (engine.getSends().isSendReturnMuted (0));
    EXPECT_FALSE (engine.getSends().isSendReturnMuted (5));

    engine.getSends().setSendReverbRoomSize (1.4f);
    engine.getSends().setSendReverbDamping (-0.2f);
    EXPECT_EQ (engine.getSends().getSendReverbRoomSize(), 1.0f);
    EXPECT_EQ (engine.getSends().getSendReverbDamping(), 0.0f);

    // A device start sets the sends back to returning their effect signal alone.
    engine.getSends().getSendReverb().setParameter ("wet", 0.9f);
    // Both values differ from the ones expected after prepareToPlay, so the checks prove that the
    // start overwrote them.
    engine.getSends().getSendReverb().setParameter ("dry", 0.5f);
    engine.prepareToPlay (512, 48000.0);
    EXPECT_FLOAT_EQ (engine.getSends().getSendReverb().getWet(), 0.34f);
    EXPECT_FLOAT_EQ (engine.getSends().getSendReverb().getDry(), 0.0f);
}

TEST (AudioEngineTest, SlotAccessorsGiveNeutralResultsForMissingTracks)
{
    hxv::AudioEngine engine;

    std::array<float, 8> scope;
    // Filled with a value other than zero, so the zeros below show that the call clears the output
    // even when it reports failure.
    scope.fill (9.0f);
    EXPECT_FALSE (engine.getSlots().getSynthScopeSamples (30, scope.data(), (int) scope.size()));
    for (float sample : scope)
        EXPECT_EQ (sample, 0.0f);
    // Track 0 exists, so here it is the null destination that makes the call fail.
    EXPECT_FALSE (engine.getSlots().getSynthScopeSamples (0, nullptr, 8));

    EXPECT_TRUE (engine.getSlots().getTrackDrumVoiceSettings (30, 0).isNeutral());
    EXPECT_EQ (engine.getSlots().getTrackSynthParameter (30, 4), 0.0f);
    EXPECT_EQ (engine.getSlots().getTrackSynthParameter (2, 4), 0.0f); // a slot without the built-in synthesiser
    EXPECT_TRUE (engine.getSlots().getTrackSynthDeepParamsJson (30).isEmpty());
    EXPECT_FALSE (engine.getSlots().setTrackSynthDeepParamsJson (30, "{}"));
    EXPECT_FALSE (engine.getSlots().setTrackMacro (30, 0, 0.5f));
    EXPECT_EQ (engine.getSlots().getDefaultSynthParameter (30, 0), 0.0f);
    EXPECT_EQ (engine.getSlots().getDefaultSynthWaveform (30), 0);

    // The default voice settings of a slot that exists, through the engine.
    for (int track : { 3, 17 })
    {
        SCOPED_TRACE (track);
        engine.getSlots().ensureTrackSlot (track, true);
        engine.getSlots().setDefaultSynthParameter (track, 3, 1.25f);
        EXPECT_FLOAT_EQ (engine.getSlots().getDefaultSynthParameter (track, 3), 1.25f);
        // Waveform numbers clamp as well: 7 is stored as 3.
        engine.getSlots().setDefaultSynthWaveform (track, 7);
        EXPECT_EQ (engine.getSlots().getDefaultSynthWaveform (track), 3);
    }
}

TEST (AudioEngineTest, AnOpenedDeviceStartsTheDefaultSoundFontLoad)
{
    testsupport::TempFolder temp;
    // The folder and font are declared before the engine and so are destroyed after it, keeping
    // the file in place for as long as the engine may be loading it.
    testsupport::ScopedSmallSoundFont font (temp.getFolder());
    ASSERT_TRUE (font.getFile().existsAsFile());

    testsupport::SyntheticDeviceProbe probe;
    hxv::AudioEngine engine (syntheticDevices (Devices::working, probe));
    EXPECT_FALSE (engine.getInstruments().isDefaultSoundFontLoadingOrLoaded()); // construction alone loads nothing

    ASSERT_EQ (engine.initialise(), juce::String());
    EXPECT_TRUE (engine.getInstruments().isDefaultSoundFontLoadingOrLoaded());
    // Loading goes on after initialise returns. The combined query is true at once, whereas the
    // loaded state has to be waited for.
    EXPECT_TRUE (testsupport::runUntil ([&] { return engine.getInstruments().isDefaultSoundFontLoaded(); }));

    engine.shutdown();
    EXPECT_TRUE (engine.getInstruments().isDefaultSoundFontLoaded()); // the font outlives a closed device
}

TEST (AudioEngineTest, ShutdownDisconnectsThePadController)
{
    testsupport::SyntheticDeviceProbe probe;
    hxv::AudioEngine engine (syntheticDevices (Devices::working, probe));
    ASSERT_EQ (engine.initialise(), juce::String());

    engine.getPads().triggerPad (2, 1.0f, 0, false);
    // The light has to be on first; otherwise finding it off after the shutdown would prove
    // nothing.
    ASSERT_TRUE (hxv::AudioEngineLockHolder::padControllerOf (engine).isPadLit (2));

    engine.shutdown();
    EXPECT_FALSE (hxv::AudioEngineLockHolder::padControllerOf (engine).isPadLit (2)); // disconnecting clears the lights it keeps
    EXPECT_FALSE (hxv::AudioEngineLockHolder::padControllerOf (engine).isConnected());
    EXPECT_EQ (hxv::AudioEngineLockHolder::padControllerOf (engine).getConnectedPortName(), juce::String());
}
