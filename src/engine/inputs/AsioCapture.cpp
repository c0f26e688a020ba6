/*
 * Captures from one ASIO driver at a time and writes its input, converted to float, into a shared
 * ring. The run function takes a process-wide gate, opens the driver and then watches over it,
 * while the driver's own callbacks convert each block, check it for a frozen signal and write it
 * to the ring. Callbacks find their host through one global pointer, which is set just before the
 * driver starts and cleared first thing on closing. They only raise flags and signal the host
 * event; closing and reopening happen on the capture thread. A pure reset request leads to a
 * reopen, while a dead or frozen driver ends the capture.
 */
#include "engine/inputs/AsioCapture.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace hxv::AsioCapture
{
namespace
{
// The host that the driver callbacks serve. The callbacks carry no user pointer, so they have to
// find it here, which also means that just one capture can be live in the process.
std::atomic<AsioCaptureHost*> current { nullptr };

// The mutex guards gateTaken and is held briefly; the flag is what stays taken for the length of a
// capture. This lets a waiter time out.
std::mutex gateLock;
std::condition_variable gateFree;
bool gateTaken = false;

juce::int64 nowMs() noexcept
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Checks the shape only, not whether such a driver is registered. Either letter case passes, since
// the digits go through getHexDigitValue.
bool isValidClsid (const juce::String& text)
{
    // "{8-4-4-4-12}" hexadecimal, as the driver registry writes it.
    if (text.length() != 38 || !text.startsWithChar ('{') || !text.endsWithChar ('}'))
        return false;

    for (int i = 1; i < 37; ++i)
    {
        const auto c = text[i];
        // With the brace at 0, the eight digits fill 1 to 8, so the dashes fall at 9, 14, 19 and
        // 24, and the last twelve digits end at 36.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;

        if (dash ? c != '-' : juce::CharacterFunctions::getHexDigitValue (c) < 0)
            return false;
    }

    return true;
}

// Builds the value with the first byte highest: 12 34 gives 0x1234. Shorter samples leave the
// upper bits zero, so signedToFloat must extend the sign. At most four bytes fit.
inline juce::uint32 readBig (const juce::uint8* p, int bytes) noexcept
{
    juce::uint32 v = 0;

    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];

    return v;
}

// Same as readBig with the last byte highest: 34 12 gives 0x1234.
inline juce::uint32 readLittle (const juce::uint8* p, int bytes) noexcept
{
    juce::uint32 v = 0;

    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];

    return v;
}

inline float signedToFloat (juce::uint32 bits, int width, float scale) noexcept
{
    // Sign-extend a width-bit value held in the low bits.
    const auto shift = 32 - width;
    // Moves the sample's sign bit to bit 31, then shifts back arithmetically. For width 16, 0xFFFF
    // becomes 0xFFFF0000 and then -1, which scale15 turns into -1/32768. For width 32 the shift is
    // 0.
    const auto value = (juce::int32) (bits << shift) >> shift;
    return (float) value * scale;
}
} // namespace

// Waits up to timeoutMs for the gate and takes it. On false nothing was taken, so releaseGate must
// be called only after true. The predicate is checked under the lock, so a spurious wake-up
// doesn't let two captures in.
bool acquireGate (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (gateLock);

    if (!gateFree.wait_for (lock, std::chrono::milliseconds (timeoutMs), [] { return !gateTaken; }))
        return false;

    gateTaken = true;
    return true;
}

// The flag is cleared under the lock but the signal goes out after it, so the woken thread doesn't
// run straight into a held mutex. One waiter is enough to wake, as only one can take the gate.
void releaseGate()
{
    {
        const std::lock_guard<std::mutex> lock (gateLock);
        gateTaken = false;
    }

    gateFree.notify_one();
}

// Size of one sample as it lies in the driver's buffer. The 32-bit containers with fewer valid
// bits count as 4, and so does any type not listed.
int bytesPerSample (long type) noexcept
{
    switch (type)
    {
        case Asio::int16MSB: case Asio::int16LSB: return 2;
        case Asio::int24MSB: case Asio::int24LSB: return 3;
        case Asio::float64MSB: case Asio::float64LSB: return 8;
        default: return 4;
    }
}

// Converts one channel of driver samples to float. A null source yields silence, so a missing
// driver buffer doesn't leave old audio in the destination; an unknown type also yields zeros.
void convertSamples (const void* source, float* destination, int frames, long type) noexcept
{
    if (destination == nullptr || frames <= 0)
        return;

    if (source == nullptr)
    {
        std::fill (destination, destination + frames, 0.0f);
        return;
    }

    const auto* bytes = static_cast<const juce::uint8*> (source);
    // Each scale is one over the full range of that many bits. The 32-bit containers named 16, 18,
    // 20 or 24 hold a smaller number in the low bits, so they are read at width 32 but scaled by
    // their valid bits: 16384 in an int32LSB16 gives 16384 / 32768 = 0.5.
    constexpr float scale15 = 1.0f / 32768.0f, scale17 = 1.0f / 131072.0f, scale19 = 1.0f / 524288.0f;
    constexpr float scale23 = 1.0f / 8388608.0f, scale31 = 1.0f / 2147483648.0f;

    for (int i = 0; i < frames; ++i)
    {
        float v = 0.0f;

        switch (type)
        {
            case Asio::int16MSB: v = signedToFloat (readBig (bytes + 2 * i, 2), 16, scale15); break;
            case Asio::int24MSB: v = signedToFloat (readBig (bytes + 3 * i, 3), 24, scale23); break;
            case Asio::int32MSB: v = signedToFloat (readBig (bytes + 4 * i, 4), 32, scale31); break;
            case Asio::float32MSB: { const auto b = readBig (bytes + 4 * i, 4); std::memcpy (&v, &b, 4); break; }
            case Asio::float64MSB:
            case Asio::float64LSB:
            {
                juce::uint64 b = 0;

                // Collects the eight bytes highest first for either byte order: MSB takes them at
                // k, LSB at 7 - k.
                for (int k = 0; k < 8; ++k)
                    b = (b << 8) | bytes[8 * i + (type == Asio::float64MSB ? k : 7 - k)];

                double d = 0.0;
                std::memcpy (&d, &b, 8);
                v = (float) d;
                break;
            }
            case Asio::int32MSB16: v = signedToFloat (readBig (bytes + 4 * i, 4), 32, scale15); break;
            case Asio::int32MSB18: v = signedToFloat (readBig (bytes + 4 * i, 4), 32, scale17); break;
            case Asio::int32MSB20: v = signedToFloat (readBig (bytes + 4 * i, 4), 32, scale19); break;
            case Asio::int32MSB24: v = signedToFloat (readBig (bytes + 4 * i, 4), 32, scale23); break;
            case Asio::int16LSB: v = signedToFloat (readLittle (bytes + 2 * i, 2), 16, scale15); break;
            case Asio::int24LSB: v = signedToFloat (readLittle (bytes + 3 * i, 3), 24, scale23); break;
            case Asio::int32LSB: v = signedToFloat (readLittle (bytes + 4 * i, 4), 32, scale31); break;
            case Asio::float32LSB: { const auto b = readLittle (bytes + 4 * i, 4); std::memcpy (&v, &b, 4); break; }
            case Asio::int32LSB16: v = signedToFloat (readLittle (bytes + 4 * i, 4), 32, scale15); break;
            case Asio::int32LSB18: v = signedToFloat (readLittle (bytes + 4 * i, 4), 32, scale17); break;
            case Asio::int32LSB20: v = signedToFloat (readLittle (bytes + 4 * i, 4), 32, scale19); break;
            case Asio::int32LSB24: v = signedToFloat (readLittle (bytes + 4 * i, 4), 32, scale23); break;
            default: v = 0.0f; break;
        }

        destination[i] = v;
    }
}

//==============================================================================
void bufferSwitch (long index, bool)
{
    // Called by the driver for each block, on a thread of its choosing. It loads the host once and
    // works on that copy, since closeDriver may clear the pointer at any moment.
    auto* host = current.load();

    if (host == nullptr || host->stopping.load())
        return;

    // Counts this callback so that closeDriver can wait for it before the buffers are disposed of.
    // The Leave object takes the count back on every return below.
    ++host->callbacksInFlight;
    struct Leave
    {
        AsioCaptureHost* h;
        ~Leave() { --h->callbacksInFlight; }
    } leave { host };

    // Checked again now that the callback is counted. If closing began between the first check and
    // the increment, the callback leaves here without touching any buffer.
    if (host->stopping.load())
        return;

    // The count and the time are what run uses to tell a live driver from a silent or dead one.
    ++host->callbackCount;
    host->lastCallbackMs.store (nowMs());
    const int n = host->bufferSize;
    // ASIO buffers come in pairs, and the index says which half belongs to the host for this call.
    const int half = index != 0 ? 1 : 0;

    for (int j = 0; j < host->numInputs; ++j)
    {
        auto* out = host->channelPointers[j];
        convertSamples (host->bufferInfos[(size_t) j].buffers[half], out, n, host->inputTypes[(size_t) j]);

        // NaN and infinity become silence, and anything beyond 4.0, about +12 dB, is clipped, so a
        // broken sample can't spread into the ring.
        for (int i = 0; i < n; ++i)
            out[i] = std::isfinite (out[i]) ? juce::jlimit (-4.0f, 4.0f, out[i]) : 0.0f;
    }

    // A driver that hands over the same non-silent buffer again and again has frozen.
    juce::uint64 hash = 0xcbf29ce484222325ull;
    float loudest = 0.0f;
    // Samples about sixteen points per channel to keep the check cheap: a block of 256 is read at
    // every 16th sample, and a block shorter than 16 at every one. Only the first two inputs take
    // part.
    const int step = juce::jmax (1, n / 16);

    for (int j = 0; j < juce::jmin (2, host->numInputs); ++j)
    {
        for (int i = 0; i < n; i += step)
        {
            const auto sample = host->channelPointers[j][i];
            juce::uint32 bits = 0;
            std::memcpy (&bits, &sample, 4);
            hash = (hash ^ bits) * 0x100000001b3ull;
            loudest = juce::jmax (loudest, std::abs (sample));
        }
    }

    if (loudest <= 1.0e-4f)
    {
        // Silent blocks are alike by nature, so they break the run of repeats instead of adding to
        // it.
        host->repeatCount = 0;
    }
    else if (hash == host->lastHash)
    {
        // Once the limit is reached, the block is not written. The capture thread is woken and
        // sees the frozen flag, which makes it close the driver and end the capture.
        if (++host->repeatCount >= frozenRepeats)
        {
            host->frozen.store (true);
            host->ring->stalled.store (true);
            host->ring->resetLevels();
            host->hostWakeEvent.signal();
            return;
        }
    }
    else
    {
        host->lastHash = hash;
        host->repeatCount = 0;
    }

    for (int k = 0; k < host->numOutputs; ++k)
    {
        // Output entries follow the inputs in bufferInfos, an order set up by openDriver. They
        // exist just for drivers that refused input-only buffers.
        auto& info = host->bufferInfos[(size_t) (host->numInputs + k)];

        // Zero bytes are silence in the integer and float formats alike, so no conversion is
        // needed.
        if (info.buffers[half] != nullptr)
            std::memset (info.buffers[half], 0, (size_t) n * (size_t) bytesPerSample (host->outputTypes[(size_t) k]));
    }

    host->ring->write (host->channelPointers, host->numInputs, n);

    // Told after the output half has been filled, and only if the driver accepted the call when it
    // was opened.
    if (host->outputReadySupported && host->driver != nullptr)
        host->driver->outputReady();
}

void* bufferSwitchTimeInfo (void* timeInfo, long index, bool directProcess)
{
    // The time information isn't used; both callback forms share the same processing.
    bufferSwitch (index, directProcess);
    return timeInfo;
}

long asioMessage (long selector, long value, void*, double*)
{
    switch (selector)
    {
        case Asio::selectorSupported: return (value >= 2 && value <= 7) ? 1 : 0;
        case Asio::engineVersion: return 2;
        case Asio::resetRequest:
        case Asio::bufferSizeChange:
            // Raises a flag and wakes the capture thread, because the driver can't be closed and
            // reopened from inside its own call. A host that is already stopping ignores the
            // request, though the driver still gets its yes.
            if (auto* host = current.load(); host != nullptr && !host->stopping.load())
            {
                host->resetRequested.store (true);
                host->hostWakeEvent.signal();
            }
            return 1;
        case Asio::resyncRequest:
        case Asio::latenciesChanged:
        case Asio::supportsTimeInfo: return 1;
        default: return 0;
    }
}

void sampleRateDidChange (double rate)
{
    auto* host = current.load();

    // Written as a negated comparison so that NaN is turned away along with rates of 1000 or less.
    if (host == nullptr || host->stopping.load() || host->ring == nullptr || !(rate > 1000.0))
        return;

    // The rate is stored before the generation goes up, so a reader that notices the new
    // generation finds the new rate.
    host->ring->sampleRate.store (rate);
    ++host->ring->formatGeneration;
}

//==============================================================================
bool openDriver (AsioCaptureHost& host, juce::String& error)
{
    // Opens, configures and starts the driver for the first time or after a reset, hence the full
    // clearing of state left by closeDriver, above all the stopping flag. On false the error is
    // filled in and whatever was opened stays in the host, so the caller must run closeDriver.
    error.clear();
    host.stopping = false;
    host.resetRequested = false;
    host.frozen = false;
    host.callbackCount = 0;
    // Starts the gap clock at opening, so the watch loop doesn't measure from an earlier stream's
    // last callback.
    host.lastCallbackMs = nowMs();
    host.lastHash = 0;
    host.repeatCount = 0;
    const auto& name = host.displayName;

    host.driver = AsioDriverLoader::current()->createDriver (host.clsid, name, error);

    if (host.driver == nullptr)
    {
        if (error.isEmpty())
            error = "Could not load ASIO driver " + name + ".";

        return false;
    }

    if (!host.driver->init (nullptr))
    {
        const auto message = host.driver->getErrorMessage().trim();
        error = message.isNotEmpty() ? "Could not initialize ASIO device " + name + ": " + message
                                     : "Could not initialize ASIO device " + name + ". Make sure the device is connected and powered on.";
        return false;
    }

    long inputs = 0, outputs = 0;

    if (host.driver->getChannels (inputs, outputs) != Asio::ok || inputs <= 0)
    {
        error = "ASIO device " + name + " reports no active input channels.";
        return false;
    }

    double rate = 0.0;
    host.driver->getSampleRate (rate);

    // No usable rate was reported, so 48000 is tried, then 44100. If the driver accepts neither,
    // it is asked once more before giving up.
    if (!(rate > 1000.0))
    {
        if (host.driver->canSampleRate (48000.0) == Asio::ok)
        {
            host.driver->setSampleRate (48000.0);
            rate = 48000.0;
        }
        else if (host.driver->canSampleRate (44100.0) == Asio::ok)
        {
            host.driver->setSampleRate (44100.0);
            rate = 44100.0;
        }
        else
        {
            host.driver->getSampleRate (rate);

            if (!(rate > 1000.0))
            {
                error = "ASIO device " + name + " did not report a valid sample rate.";
                return false;
            }
        }
    }

    long minimum = 64, maximum = 4096, preferred = 256, granularity = 0;
    long size = 256;

    // The driver's preferred size wins. Without one, the choice is 256 moved into the driver's
    // range: a minimum of 512 gives 512, and a maximum of 128 gives 128. If the query fails, 256
    // stays.
    if (host.driver->getBufferSize (minimum, maximum, preferred, granularity) == Asio::ok)
        size = preferred > 0 ? preferred : (minimum > 256 ? minimum : juce::jmin (256L, maximum));

    size = juce::jlimit (32L, 8192L, size);

    host.numInputs = (int) juce::jlimit (1L, (long) IndependentAudioInput::maxChannels, inputs);
    host.numOutputs = 0;
    host.bufferSize = (int) size;
    // Stands in for any channel whose details can't be read.
    host.inputTypes.assign ((size_t) host.numInputs, Asio::int32LSB);
    juce::StringArray names;
    host.reportedBits = 32;
    host.reportedFloat = false;

    for (int i = 0; i < host.numInputs; ++i)
    {
        Asio::ChannelInfo info;
        info.channel = i;
        info.isInput = true;

        if (host.driver->getChannelInfo (info) == Asio::ok)
        {
            host.inputTypes[(size_t) i] = info.type;

            // The format reported to the user comes from the first input alone; conversion uses
            // each channel's own type.
            if (i == 0)
            {
                switch (info.type)
                {
                    case 0: case 8: case 16: case 24: host.reportedBits = 16; break;
                    case 1: case 11: case 17: case 27: host.reportedBits = 24; break;
                    case 3: case 19: host.reportedBits = 32; host.reportedFloat = true; break;
                    case 4: case 20: host.reportedBits = 64; host.reportedFloat = true; break;
                    default: host.reportedBits = 32; break;
                }
            }

            const auto channelName = info.name.trim();
            names.add (channelName.isNotEmpty() ? channelName : "In " + juce::String (i + 1));
        }
        else
        {
            names.add ("In " + juce::String (i + 1));
        }
    }

    // Rounds up to a multiple of four, so 441 becomes 444.
    const int scratchFrames = (host.bufferSize + 3) & ~3;

    // A reopen with the same shape keeps the existing memory.
    if (host.conversionScratch.getNumChannels() != host.numInputs || host.conversionScratch.getNumSamples() != scratchFrames)
        host.conversionScratch.setSize (host.numInputs, scratchFrames);

    // Entries past the last input are null, so no pointer from an earlier, wider stream survives.
    for (int i = 0; i < IndependentAudioInput::maxChannels; ++i)
        host.channelPointers[i] = i < host.numInputs ? host.conversionScratch.getWritePointer (i) : nullptr;

    Asio::Callbacks callbacks { bufferSwitch, sampleRateDidChange, asioMessage, bufferSwitchTimeInfo };
    host.bufferInfos.clear();

    // Inputs must come first: bufferSwitch finds input j at index j and output k at numInputs + k.
    for (int i = 0; i < host.numInputs; ++i)
        host.bufferInfos.push_back ({ true, i, { nullptr, nullptr } });

    auto result = host.driver->createBuffers (host.bufferInfos.data(), (long) host.bufferInfos.size(), size, callbacks);

    if (result != Asio::ok && outputs > 0)
    {
        // Some drivers refuse input-only buffers; their outputs are then written with silence.
        const int added = (int) juce::jmin (outputs, 2L);
        host.outputTypes.assign ((size_t) added, Asio::int32LSB);

        for (int k = 0; k < added; ++k)
        {
            host.bufferInfos.push_back ({ false, k, { nullptr, nullptr } });
            Asio::ChannelInfo info;
            info.channel = k;
            info.isInput = false;

            if (host.driver->getChannelInfo (info) == Asio::ok)
                host.outputTypes[(size_t) k] = info.type;
        }

        // Set along with the entries it counts, because bufferSwitch indexes bufferInfos by it.
        host.numOutputs = added;
        result = host.driver->createBuffers (host.bufferInfos.data(), (long) host.bufferInfos.size(), size, callbacks);
    }

    if (result != Asio::ok)
    {
        error = "ASIO createBuffers failed on " + name + " (code=" + juce::String ((juce::int64) result) + ").";
        return false;
    }

    // From here on closeDriver must dispose of the buffers, even if the driver is never started.
    host.buffersCreated = true;
    // Asks by trying: a driver that answers ok wants this call after each block.
    host.outputReadySupported = host.driver->outputReady() == Asio::ok;

    CaptureDeviceInfo open;
    open.id = host.canonicalId;
    open.name = name;
    open.sampleRate = rate;
    open.numChannels = host.numInputs;
    open.bitsPerSample = host.reportedBits;
    open.isFloat = host.reportedFloat;
    open.isBluetooth = isBluetoothHandsFreeName (name);
    open.isAsio = true;
    open.channelNames = names;
    // Lists the open driver under its canonical id, replacing an earlier entry after a reset. The
    // end step in run erases it.
    OpenAsioDrivers::replaceOrAppend (open);

    // Last check before the ring is touched, so a capture that was told to stop doesn't configure
    // a ring that a newer one may be using.
    if (host.session != nullptr && host.session->stopRequested.load())
    {
        error = "Independent ASIO capture was stopped";
        return false;
    }

    host.ring->configure (rate, host.numInputs, host.canonicalId, name, host.bufferSize, names, true,
                          host.session != nullptr ? host.session->number : 0);
    // Published before start, since the driver may call back before start returns, and after
    // configure, so that the first block finds a ring ready for its rate and channel count.
    current.store (&host);
    result = host.driver->start();

    if (result != Asio::ok)
    {
        host.ring->active.store (false);
        error = "ASIO start failed on " + name + " (code=" + juce::String ((juce::int64) result) + ").";
        return false;
    }

    // Marks that closeDriver has to stop the driver; a failed start leaves it false.
    host.started = true;
    host.ring->running.store (true);
    return true;
}

// Takes the driver down in reverse order of opening. It can be called again or after a
// half-finished open, because each step checks its own flag or the driver pointer; run does so
// after a failed reopen and once more at the end.
void closeDriver (AsioCaptureHost& host)
{
    // Set before anything else, so new callbacks turn back at their first check while the driver
    // is being stopped.
    host.stopping.store (true);
    auto* expected = &host;
    // Clears the pointer only if it still names this host.
    current.compare_exchange_strong (expected, nullptr);

    if (host.started && host.driver != nullptr)
        host.driver->stop();

    host.started = false;

    // Callbacks already running finish before their buffers go.
    const auto deadline = nowMs() + 200;

    // Gives up after 200 ms, so a callback that doesn't return can't hold the capture thread for
    // good.
    while (host.callbacksInFlight.load() > 0 && nowMs() < deadline)
        std::this_thread::yield();

    if (host.buffersCreated && host.driver != nullptr)
        host.driver->disposeBuffers();

    host.buffersCreated = false;
    // The driver goes after its buffers, which need it to be disposed of.
    host.driver.reset();
    host.bufferInfos.clear();
    host.inputTypes.clear();
    host.outputTypes.clear();
    host.numInputs = host.numOutputs = 0;
}

//==============================================================================
void run (std::shared_ptr<IndependentAudioInput::SharedRingState> ring, std::shared_ptr<IndependentAudioInput::CaptureSession> session,
          std::shared_ptr<IndependentAudioInput::StartResult> startResult, juce::String trimmedId, AsioDriverEntry entry)
{
    // On a timeout the host doesn't exist yet and the gate isn't held, so this path settles the
    // start result and finished by itself and doesn't go through end.
    if (!acquireGate (gateWaitMs))
    {
        startResult->report ("Another ASIO independent capture stream is already active.", *ring);
        session->finished.set_value();
        return;
    }

    AsioCaptureHost host;
    host.ring = ring;
    host.session = session;
    host.bufferSize = 256;
    host.displayName = entry.description.isNotEmpty() ? entry.description : entry.keyName;
    host.clsid = entry.clsid;

    // Shared exit for every path that holds the gate. The driver is closed before finished is set,
    // and the gate opens last, so the next capture can't load a driver while this one is still
    // loaded.
    const auto end = [&]
    {
        if (!startResult->reported())
            startResult->report ("Independent ASIO capture failed to initialize.", *ring);

        // Clears the flag only while this session owns the ring, so a newer capture keeps its own.
        if (ring->ownerSession.load() == session->number)
            ring->isAsio.store (false);

        ring->endStream (session->number);
        closeDriver (host);

        // Empty when the capture failed before a CLSID was found; nothing was listed then.
        if (host.canonicalId.isNotEmpty())
            OpenAsioDrivers::erase (host.canonicalId);

        session->finished.set_value();
        host.conversionScratch.setSize (0, 0);
        releaseGate();
    };

    if (host.clsid.isEmpty() && trimmedId.startsWithIgnoreCase ("asio://"))
    {
        host.clsid = trimmedId.substring (7).trim();

        if (host.displayName.isEmpty())
            host.displayName = host.clsid;
    }

    if (host.clsid.isEmpty())
    {
        startResult->report ("Selected ASIO input driver not found: " + trimmedId, *ring);
        end();
        return;
    }

    host.canonicalId = "asio://" + host.clsid;

    if (!isValidClsid (host.clsid))
    {
        startResult->report ("Invalid ASIO driver CLSID for " + host.displayName + ".", *ring);
        end();
        return;
    }

    juce::String error;

    if (!openDriver (host, error))
    {
        startResult->report (error.isNotEmpty() ? error : "Independent ASIO capture failed on " + host.displayName, *ring);
        end();
        return;
    }

    startResult->report ({}, *ring);
    auto streamStartMs = nowMs();

    while (!session->stopRequested.load())
    {
        // Two events to wait on: poll the session's in short slices, sleep on the host's.
        if (session->wakeEvent.wait (0))
            break;

        // A callback that sees a freeze or a reset request cuts this wait short; otherwise the
        // checks below run about every 25 ms.
        host.hostWakeEvent.wait (25);

        if (session->stopRequested.load() || session->wakeEvent.wait (0))
            break;

        const auto now = nowMs();
        const auto gap = now - host.lastCallbackMs.load();
        // Exchange reads and clears in one step, so each request is handled once and one that
        // arrives meanwhile waits for the next pass.
        const bool frozen = host.frozen.exchange (false);
        const bool reset = host.resetRequested.exchange (false);
        const auto callbacks = host.callbackCount.load();
        bool dead = false;

        if (gap > 120 || frozen || reset)
        {
            ring->stalled.store (true);
            ring->resetLevels();
            // A stall shows after 120 ms but ends the capture only after 600 ms, or after 2500 ms
            // if the driver has not called back at all, as some need time to start. A gap of 300
            // ms just marks the ring stalled, and the flag is lifted once blocks flow again.
            dead = (callbacks > 0 && gap > 600) || (callbacks == 0 && now - streamStartMs > 2500);
        }
        else if (callbacks > 0)
        {
            ring->stalled.store (false);
        }
        else
        {
            dead = now - streamStartMs > 2500;
        }

        // A plain stall needs no action beyond the flag; the loop goes on and gives the driver
        // time to recover.
        if (!reset && !dead && !frozen)
            continue;

        ring->stalled.store (true);
        ring->resetLevels();

        // The ring is marked inactive first, then current readers are waited for, and only then
        // are the positions zeroed, so no reader sees them change in the middle of a read.
        if (ring->ownerSession.load() == session->number)
            ring->active.store (false);

        ring->waitForReaders();
        ring->readPosition.store (0);
        ring->writePosition.store (0);
        closeDriver (host);

        // Only a reset the driver asked for itself is worth reopening; with a freeze or a dead
        // stream in the same pass, the capture ends.
        if (reset && !dead && !frozen)
        {
            // Gives the driver 250 ms to settle before it is loaded again; a wake-up cuts the
            // pause short and prevents the reopening.
            const bool woken = session->wakeEvent.wait (250);
            juce::String reopenError;

            if (!woken && !session->stopRequested.load() && openDriver (host, reopenError))
            {
                // The reopened stream gets the full 2500 ms for its first callback.
                streamStartMs = nowMs();
                continue;
            }

            // Releases whatever a failed openDriver left behind.
            closeDriver (host);

            if (!session->stopRequested.load())
                ring->setLastError ("ASIO input reset failed (" + host.displayName + ")"
                                    + (reopenError.isEmpty() ? juce::String (".") : ": " + reopenError));
            break;
        }

        // The start was reported long ago, so the loss is told through the ring's last error, and
        // only if the capture wasn't being stopped anyway.
        if (!session->stopRequested.load())
            ring->setLastError ("ASIO input disconnected (" + host.displayName
                                + "). Reconnect device or choose another input in Audio Settings.");
        break;
    }

    end();
}
} // namespace hxv::AsioCapture
