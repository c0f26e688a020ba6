/*
 * Tests capture from ASIO drivers with a fake driver and a fake loader, so no hardware is needed.
 * The fixture installs the loader, IndependentAudioInput::start() obtains the driver through it,
 * and the driver fills one of two buffer halves and calls the host's bufferSwitch. The samples
 * then reach a ring, which the tests inspect directly or read with readBlock(). Buffers come from
 * the driver's own thread, or from the test itself in manual mode when the exact number of buffers
 * matters.
 */
#include "engine/inputs/AsioCapture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace hxv;

namespace
{
// A driver that calls its buffer callback from its own thread between start and stop.
struct FakeDriverSettings
{
    // Each driver takes its own copy when it is created, so a test has to change these settings
    // before it calls start().
    long inputs = 2, outputs = 0;
    double rate = 48000.0;
    bool canRun48k = true;
    long preferredBuffer = 256;
    long type = Asio::float32LSB;
    bool refuseInputOnlyBuffers = false;
    bool repeatSameBuffer = false;
    bool silent = false;
    bool deliver = true;
    bool manual = false; // the test calls deliverOnce itself, on its own thread
};

class FakeAsioDriver final : public AsioDriver
{
public:
    explicit FakeAsioDriver (FakeDriverSettings s) : settings (s) {}
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // would end the program.
    ~FakeAsioDriver() override { stop(); }

    bool init (void*) override { return true; }
    juce::String getErrorMessage() override { return {}; }
    long getChannels (long& in, long& out) override
    {
        in = settings.inputs;
        out = settings.outputs;
        return Asio::ok;
    }
    long getSampleRate (double& r) override
    {
        r = currentRate;
        return Asio::ok;
    }
    // 44100 is accepted in every set-up, 48000 only with canRun48k, and other rates are refused.
    long canSampleRate (double r) override { return (r == 48000.0 && settings.canRun48k) || r == 44100.0 ? Asio::ok : Asio::notPresent; }
    long setSampleRate (double r) override
    {
        currentRate = r;
        return Asio::ok;
    }
    long getBufferSize (long& mn, long& mx, long& pref, long& gran) override
    {
        mn = 64;
        mx = 4096;
        pref = settings.preferredBuffer;
        gran = 0;
        return Asio::ok;
    }
    long getChannelInfo (Asio::ChannelInfo& info) override
    {
        info.type = settings.type;
        // Only the first input has a name, so the host has to make one up for the others, such as
        // "In 2".
        info.name = info.isInput && info.channel == 0 ? "Mic" : "";
        return Asio::ok;
    }
    long createBuffers (Asio::BufferInfo* infos, long count, long size, const Asio::Callbacks& cb) override
    {
        bool hasOutput = false;

        for (long i = 0; i < count; ++i)
            hasOutput = hasOutput || !infos[i].isInput;

        // Models a driver that opens only if at least one output is among the requested buffers.
        if (settings.refuseInputOnlyBuffers && !hasOutput)
            return invalidParameterCode;

        bufferSize = size;
        // Each channel gets two halves, at 2i and 2i + 1, with 8 bytes per sample so that the
        // widest type, float64, fits.
        storage.assign ((size_t) count * 2, std::vector<juce::uint8> ((size_t) size * 8, 0));

        for (long i = 0; i < count; ++i)
            for (int h = 0; h < 2; ++h)
                infos[i].buffers[h] = storage[(size_t) (i * 2 + h)].data();

        // Keeps the host's own array rather than a copy, so that array must stay alive for as long
        // as buffers are filled.
        created = infos;
        createdCount = count;
        callbacks = cb;
        return Asio::ok;
    }
    long disposeBuffers() override
    {
        storage.clear();
        return Asio::ok;
    }
    long start() override
    {
        // Set before the thread starts, because loop() checks it at once and would otherwise end
        // without a buffer.
        running = true;

        if (!settings.manual)
            worker = std::thread ([this] { loop(); });

        return Asio::ok;
    }

    /** One buffer, delivered now: the same samples every time when the driver repeats itself. */
    void deliverOnce()
    {
        // The driver is not touched once the host has the buffer: a frozen stream is closed, and the
        // driver deleted, from the capture thread.
        const auto filled = half;
        fillInputs (filled);
        // The half and the counter move on before the callback, since nothing here may be used
        // after it.
        half = 1 - half;
        ++counter;
        callbacks.bufferSwitch (filled, false);
    }
    long stop() override
    {
        running = false;

        // Safe to repeat, as a joined thread is no longer joinable. It must come from another
        // thread than the worker, which cannot join itself.
        if (worker.joinable())
            worker.join();

        return Asio::ok;
    }
    long outputReady() override { return Asio::ok; }

    static constexpr long invalidParameterCode = -998;

private:
    void fillInputs (long which)
    {
        for (long i = 0; i < createdCount; ++i)
        {
            if (!created[i].isInput)
                continue;

            // Samples are written as floats, in line with the default type float32LSB.
            auto* samples = static_cast<float*> (created[i].buffers[which]);

            // The counter continues the sine where the last buffer ended: with 256 samples, buffer
            // 1 starts at position 256. With repeatSameBuffer each buffer starts at 0 and all are
            // identical.
            for (long j = 0; j < bufferSize; ++j)
                samples[j] = settings.silent ? 0.0f
                                             : 0.5f * std::sin ((float) (j + (settings.repeatSameBuffer ? 0 : counter * bufferSize)) * 0.05f);
        }
    }

    void loop()
    {
        while (running)
        {
            // Close to real time for the default buffer: 256 samples at 48 kHz last 5.33 ms.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

            if (settings.deliver)
                deliverOnce();
        }
    }

    long half = 0;
    int counter = 0;

    FakeDriverSettings settings;
    // Initialised from settings, which must therefore stay declared above it.
    double currentRate = settings.rate;
    long bufferSize = 0;
    std::vector<std::vector<juce::uint8>> storage;
    Asio::BufferInfo* created = nullptr;
    long createdCount = 0;
    Asio::Callbacks callbacks;
    std::atomic<bool> running { false };
    std::thread worker;
};

struct FakeLoader final : AsioDriverLoader
{
    std::vector<AsioDriverEntry> listDrivers() override { return { { "Fake", "Fake ASIO", "{12345678-1234-1234-1234-123456789abc}" } }; }
    bool driverFileExists (const AsioDriverEntry&) override { return true; }
    std::unique_ptr<AsioDriver> createDriver (const juce::String&, const juce::String&, juce::String&) override
    {
        auto driver = std::make_unique<FakeAsioDriver> (settings);
        // A plain pointer for tests that deliver buffers by hand. The caller owns the driver, so
        // this is valid only until the capture deletes it.
        latest = driver.get();
        return driver;
    }

    FakeDriverSettings settings;
    std::atomic<FakeAsioDriver*> latest { nullptr };
};

struct AsioFixture : ::testing::Test
{
    AsioFixture() { AsioDriverLoader::set (loader); }
    // The loader is set for the whole process, so the fake is taken out again for tests that run
    // without this fixture.
    ~AsioFixture() override { AsioDriverLoader::set (nullptr); }

    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
};
} // namespace

TEST (AsioSamples, ConvertEveryTypeAndZeroTheRest)
{
    struct Case
    {
        long type;
        std::vector<juce::uint8> bytes;
        float expected;
    };

    // Each pattern is a simple fraction of its type's full scale. For int32LSB18 the bytes give
    // 65536, and 65536 / 131072 is 0.5; for int24MSB 0x800000 is the lowest value, -1. Type 99 is
    // unknown and must give 0.
    const Case cases[] = {
        { Asio::int24MSB, { 0x80, 0x00, 0x00 }, -1.0f },
        { Asio::int24LSB, { 0x00, 0x00, 0x40 }, 0.5f },
        { Asio::int32LSB24, { 0x00, 0x00, 0x40, 0x00 }, 0.5f },
        { Asio::int32MSB24, { 0x00, 0x40, 0x00, 0x00 }, 0.5f },
        { Asio::int16LSB, { 0x00, 0x80 }, -1.0f },
        { Asio::int16MSB, { 0x40, 0x00 }, 0.5f },
        { Asio::int32LSB, { 0x00, 0x00, 0x00, 0x40 }, 0.5f },
        { Asio::int32MSB, { 0xc0, 0x00, 0x00, 0x00 }, -0.5f },
        { Asio::int32LSB16, { 0x00, 0x40, 0x00, 0x00 }, 0.5f },
        { Asio::int32LSB18, { 0x00, 0x00, 0x01, 0x00 }, 0.5f },
        { Asio::int32LSB20, { 0x00, 0x00, 0x04, 0x00 }, 0.5f },
        { Asio::float32LSB, { 0x00, 0x00, 0x00, 0x3f }, 0.5f },
        { Asio::float32MSB, { 0x3f, 0x00, 0x00, 0x00 }, 0.5f },
        { Asio::float64LSB, { 0, 0, 0, 0, 0, 0, 0xe0, 0x3f }, 0.5f },
        { Asio::float64MSB, { 0x3f, 0xe0, 0, 0, 0, 0, 0, 0 }, 0.5f },
        { 99, { 0x12, 0x34, 0x56, 0x78 }, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Starts at a value no case expects, so an output left unwritten fails the check.
        float out = 7.0f;
        AsioCapture::convertSamples (c.bytes.data(), &out, 1, c.type);
        EXPECT_FLOAT_EQ (out, c.expected) << c.type;
    }

    float out = 7.0f;
    // A null source must still overwrite the output with silence.
    AsioCapture::convertSamples (nullptr, &out, 1, Asio::int32LSB);
    EXPECT_EQ (out, 0.0f);
    EXPECT_EQ (AsioCapture::bytesPerSample (Asio::int24LSB), 3);
    EXPECT_EQ (AsioCapture::bytesPerSample (Asio::float64MSB), 8);
    EXPECT_EQ (AsioCapture::bytesPerSample (Asio::int16MSB), 2);
    // 24-bit samples in a 32-bit container take 4 bytes, while the packed int24 types take 3.
    EXPECT_EQ (AsioCapture::bytesPerSample (Asio::int32LSB24), 4);
    EXPECT_EQ (AsioCapture::asioMessage (Asio::selectorSupported, 4, nullptr, nullptr), 1);
    EXPECT_EQ (AsioCapture::asioMessage (Asio::selectorSupported, 9, nullptr, nullptr), 0);
    EXPECT_EQ (AsioCapture::asioMessage (Asio::engineVersion, 0, nullptr, nullptr), 2);
    EXPECT_EQ (AsioCapture::asioMessage (42, 0, nullptr, nullptr), 0);
}

TEST_F (AsioFixture, ADriverOpensByItsRulesAndDelivers)
{
    loader->settings.inputs = 24;
    loader->settings.rate = 0.0;
    loader->settings.preferredBuffer = 16;
    // Together with the four outputs this makes start() succeed only if the host also requests an
    // output buffer.
    loader->settings.refuseInputOnlyBuffers = true;
    loader->settings.outputs = 4;

    IndependentAudioInput input;
    // The name is written in lower case on purpose; the driver is listed as "Fake ASIO".
    ASSERT_EQ (input.start ("fake asio"), "");
    EXPECT_TRUE (input.isAsio());
    EXPECT_EQ (input.getNumChannels(), 16) << "24 inputs open as 16";
    EXPECT_EQ (input.getSampleRate(), 48000.0) << "a rate of 0 is set to 48000";
    EXPECT_EQ (input.getDeviceId(), "asio://{12345678-1234-1234-1234-123456789abc}");
    EXPECT_EQ (input.getInputChannelNames()[0], "Mic");
    EXPECT_EQ (input.getInputChannelNames()[1], "In 2");
    // The 960 samples on top of the 64 are 20 ms at 48 kHz.
    EXPECT_EQ (input.getLatencySamples (48000.0), 64 + 960) << "a preferred size of 16 runs as 32, latency at least 64";

    // The class id ends in capitals here, unlike the listed one, so the lookup has to ignore case.
    const auto open = OpenAsioDrivers::find ("asio://{12345678-1234-1234-1234-123456789ABC}");
    ASSERT_TRUE (open.has_value());
    EXPECT_EQ (open->numChannels, 16);
    EXPECT_TRUE (open->isFloat);

    juce::AudioBuffer<float> out (16, 512);
    // The driver delivers 32 samples at a time from its own thread, so early reads may find too
    // little and the read is repeated until the sine, with a peak of 0.5, shows up.
    ASSERT_TRUE (testsupport::runUntil ([&] {
        input.readBlock (out, 512, 48000.0);
        return out.getMagnitude (0, 512) > 0.2f;
    }, 20000));

    input.stop();
    EXPECT_FALSE (OpenAsioDrivers::find ("asio://{12345678-1234-1234-1234-123456789abc}").has_value());
}

TEST_F (AsioFixture, AFrozenDriverIsCaughtOnItsThirteenthIdenticalBufferButSilenceNeverIs)
{
    // With the test delivering each buffer itself, the number of identical buffers is exact.
    loader->settings.manual = true;
    loader->settings.repeatSameBuffer = true;

    for (const bool silent : { true, false })
    {
        SCOPED_TRACE (silent ? "silent" : "loud");
        loader->settings.silent = silent;
        IndependentAudioInput input;
        ASSERT_EQ (input.start ("Fake ASIO"), "");
        auto* driver = loader->latest.load();
        ASSERT_NE (driver, nullptr);
        auto ring = input.getRing();

        // The first buffer has nothing to match, so twelve buffers make eleven repeats and the
        // thirteenth makes the twelfth.
        for (int i = 0; i < 12; ++i)
            driver->deliverOnce();

        EXPECT_FALSE (ring->stalled.load()) << "twelve identical buffers are still a live driver";
        const auto filled = ring->fill();
        driver->deliverOnce();
        EXPECT_EQ (ring->stalled.load(), !silent) << "the thirteenth identical loud buffer freezes";
        EXPECT_EQ (ring->fill() > filled, silent) << "a frozen buffer is not written";

        // Runs for the silent case only: after a freeze the driver may already have been deleted
        // by the capture thread.
        for (int i = 0; i < 20 && silent; ++i)
            driver->deliverOnce();

        EXPECT_EQ (ring->stalled.load(), !silent);

        if (!silent)
        {
            // The stream is closed on the capture thread, so the test has to wait for it.
            ASSERT_TRUE (testsupport::runUntil ([&] { return !input.isActive(); }, 20000));
            EXPECT_EQ (input.getLastError(), "ASIO input disconnected (Fake ASIO). Reconnect device or choose another input in Audio Settings.");
        }
    }
}

TEST_F (AsioFixture, OneAsioStreamAtATimeAndADeadDriverEndsTheCapture)
{
    // The driver starts and its thread runs, but it never calls back.
    loader->settings.deliver = false;
    IndependentAudioInput first;
    ASSERT_EQ (first.start ("Fake ASIO"), "");

    IndependentAudioInput second;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ (second.start ("Fake ASIO"), "Another ASIO independent capture stream is already active.");
    // The second start() does not fail at once; it takes at least half a second before it reports
    // the active stream.
    EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (500));

    // No callback within 2500 ms of opening: disconnected.
    ASSERT_TRUE (testsupport::runUntil ([&] { return first.getLastError().isNotEmpty(); }, 20000));
    EXPECT_TRUE (first.getLastError().startsWith ("ASIO input disconnected (Fake ASIO)"));

    // By now the first stream has ended, so the error is about the malformed id and no longer
    // about another active stream.
    EXPECT_EQ (second.start ("asio://not-a-clsid"), "Invalid ASIO driver CLSID for not-a-clsid.");
}

// Uses no fixture, so the system's own loader answers instead of the fake one.
TEST (AsioOnLinux, TheSystemLoaderSaysAsioIsMissing)
{
    IndependentAudioInput input;
    EXPECT_EQ (input.start ("asio://{12345678-1234-1234-1234-123456789abc}"),
               "Could not load ASIO driver {12345678-1234-1234-1234-123456789abc} (ASIO is not available on this system).");
    EXPECT_FALSE (input.isActive());
}
