/*
 * Captures a second audio input on a thread of its own and passes it to the reader through a
 * shared ring. start() picks ASIO or ALSA, hands the ring to a capture thread and waits for its
 * first answer; configure() and write() are the producer's side of the ring, and readBlock() is
 * the consumer's, resampling to the output's rate. The reader steers the ring's fill by small
 * changes of ratio. A thread that does not answer or stop in time is detached; shared ownership
 * keeps its ring alive, and endStream() ignores a session that no longer owns it.
 */
#include "engine/inputs/IndependentAudioInput.h"

#include "engine/inputs/AlsaCapture.h"
#include "engine/inputs/AsioCapture.h"

#include <chrono>
#include <cmath>

namespace hxv
{
namespace
{
juce::int64 nowMs() noexcept
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

//==============================================================================
IndependentAudioInput::SharedRingState::SharedRingState() : buffer (maxChannels, 32768)
{
    buffer.clear();

    for (auto& peak : channelPeaks)
        peak.store (0.0f);
}

int IndependentAudioInput::SharedRingState::fill() const noexcept
{
    const auto f = writePosition.load() - readPosition.load();
    return f >= 0 ? f : f + capacity;
}

void IndependentAudioInput::SharedRingState::resetLevels() noexcept
{
    peakLevel.store (0.0f);
    rmsLevel.store (0.0f);

    for (auto& peak : channelPeaks)
        peak.store (0.0f);

    loudestChannel.store (-1);
}

void IndependentAudioInput::SharedRingState::waitForReaders() noexcept
{
    // active must be false before this wait, so that new readers turn back. The 50 ms limit keeps
    // a reader that never leaves from blocking the caller for good.
    const auto end = nowMs() + 50;

    while (readersInside.load() > 0 && nowMs() < end)
        std::this_thread::yield();
}

void IndependentAudioInput::SharedRingState::setLastError (const juce::String& text)
{
    const std::lock_guard<std::mutex> guard (textLock);
    lastError = text;
}

IndependentAudioInput::CaptureSession::CaptureSession() : number ([] {
    static std::atomic<juce::int64> counter { 0 };
    return ++counter;
}())
{
}

void IndependentAudioInput::SharedRingState::endStream (juce::int64 session) noexcept
{
    // A capture thread that was given up may end long after a new stream took the ring; its late
    // call must not switch the new stream off.
    if (ownerSession.load() != session)
        return;

    running.store (false);
    active.store (false);
    resetLevels();
}

void IndependentAudioInput::SharedRingState::configure (double rate, int channels, const juce::String& id,
                                                        const juce::String& name, int latency,
                                                        const juce::StringArray& names, bool asio, juce::int64 session)
{
    // Ownership moves first, so from here on endStream() from an older session does nothing. Then
    // active goes false and readers drain before positions and samples are reset, since
    // readBlock() uses both without a lock.
    ownerSession.store (session);
    active.store (false);
    waitForReaders();
    readPosition.store (0);
    writePosition.store (0);
    buffer.clear();
    sampleRate.store (rate > 1000.0 ? rate : 48000.0);
    numChannels.store (juce::jlimit (1, maxChannels, channels));
    deviceLatency.store (juce::jmax (64, latency));
    isAsio.store (asio);
    stalled.store (false);
    resetLevels();

    {
        const std::lock_guard<std::mutex> guard (textLock);
        deviceId = id;
        deviceName = name;
        channelNames = names;
        lastError.clear();
    }

    // The new generation makes readBlock() reset its resamplers and prime again. It is raised
    // before active, so a reader that sees the stream live also sees the change of format.
    ++formatGeneration;
    active.store (true);
}

int IndependentAudioInput::SharedRingState::write (const float* const* channels, int count, int frames) noexcept
{
    if (channels == nullptr || count <= 0 || frames <= 0)
        return 0;

    const int k = juce::jlimit (1, maxChannels, juce::jmin (numChannels.load(), count));
    float largest = 0.0f;
    int loudest = -1;
    double sumOfSquares = 0.0;

    for (int i = 0; i < maxChannels; ++i)
    {
        // The loop covers channels beyond k too, so their peaks fall to zero. Levels are measured
        // before the space check and keep moving when the ring is full.
        float peak = 0.0f;

        if (i < k && channels[i] != nullptr)
        {
            for (int j = 0; j < frames; ++j)
            {
                const auto v = channels[i][j];
                peak = juce::jmax (peak, std::abs (v));
                sumOfSquares += (double) v * (double) v;
            }
        }

        channelPeaks[(size_t) i].store (peak);

        if (peak > largest)
        {
            largest = peak;
            loudest = i;
        }
    }

    peakLevel.store (largest);
    rmsLevel.store ((float) std::sqrt (sumOfSquares / (double) juce::jmax (frames * k, 1)));
    loudestChannel.store (largest > 1.0e-5f ? loudest : -1);

    // One slot stays unused, because a completely full ring would have equal positions and look
    // empty.
    const int free = capacity - 1 - fill();
    const int m = juce::jmin (free, frames);

    if (m <= 0)
        return 0;

    // Keep the newest frames of the block when it does not fit.
    const int skip = frames - m;
    const int start = writePosition.load();
    const int first = juce::jmin (m, capacity - start);

    for (int i = 0; i < k; ++i)
    {
        auto* ringChannel = buffer.getWritePointer (i);

        if (channels[i] == nullptr)
        {
            std::fill (ringChannel + start, ringChannel + start + first, 0.0f);
            std::fill (ringChannel, ringChannel + (m - first), 0.0f);
            continue;
        }

        std::copy (channels[i] + skip, channels[i] + skip + first, ringChannel + start);
        std::copy (channels[i] + skip + first, channels[i] + skip + m, ringChannel);
    }

    // Published only after the samples are in place, so the reader does not count frames that are
    // not yet written.
    writePosition.store ((start + m) % capacity);
    return m;
}

void IndependentAudioInput::StartResult::report (const juce::String& text, SharedRingState& ring)
{
    // Only the first report counts; a second set_value on the same promise would throw. The text
    // is stored before the promise is kept, so an error can already be read from the ring when
    // start() wakes.
    if (done.exchange (true))
        return;

    if (text.isNotEmpty())
        ring.setLastError (text);

    promise.set_value (text);
}

//==============================================================================
IndependentAudioInput::IndependentAudioInput() : ring (std::make_shared<SharedRingState>()), readScratch (maxChannels, 16384)
{
    readScratch.clear();

    for (auto& resampler : resamplers)
        resampler.reset();
}

IndependentAudioInput::~IndependentAudioInput()
{
    stop();
    jassert (!captureThread.joinable());
}

juce::String IndependentAudioInput::start (const juce::String& id)
{
    const std::lock_guard<std::recursive_mutex> guard (controlMutex);
    // Assigning to a std::thread that is still joinable ends the program, so the old one is joined
    // or detached first.
    stop();

    const auto trimmed = id.trim();
    bool asio = trimmed.startsWithIgnoreCase ("asio://");
    AsioDriverEntry entry;

    if (trimmed.isNotEmpty())
    {
        // An id without the prefix can still name an ASIO driver by clsid, key name or
        // description. With the prefix but no match, the ASIO path is taken with an empty entry.
        for (const auto& candidate : listAsioDrivers())
        {
            if (matchesAsioDriver (candidate, trimmed))
            {
                entry = candidate;
                asio = true;
                break;
            }
        }
    }

    auto session = std::make_shared<CaptureSession>();
    auto result = std::make_shared<StartResult>();
    auto answer = result->promise.get_future();
    activeCapture = session;

    // A thread that cannot be made is a failure like any other, not the end of the app.
    try
    {
        if (asio)
            captureThread = std::thread (AsioCapture::run, ring, session, result, trimmed, entry);
        else
            captureThread = std::thread (AlsaCapture::run, ring, session, result, id);
    }
    catch (const std::system_error& failure)
    {
        activeCapture.reset();
        const auto error = "Could not start capture thread: " + juce::String (failure.what());
        ring->setLastError (error);
        return error;
    }

    if (answer.wait_for (std::chrono::milliseconds (startWaitMs)) != std::future_status::ready)
    {
        // Joining here would wait on the stalled driver, so the thread is asked to stop and let
        // go. Its copies of the shared pointers keep ring, session and result alive.
        session->requestStop();
        captureThread.detach();
        activeCapture.reset();
        const auto error = asio ? "Independent ASIO input '" + id + "' did not respond within " + juce::String (startWaitMs) + " ms."
                                : "Independent audio input '" + id + "' did not respond within " + juce::String (startWaitMs)
                                      + " ms (capture driver stalled).";
        ring->setLastError (error);
        return error;
    }

    const auto error = answer.get();

    if (error.isNotEmpty())
        stop();

    return error;
}

void IndependentAudioInput::stop()
{
    const std::lock_guard<std::recursive_mutex> guard (controlMutex);

    if (activeCapture != nullptr)
    {
        activeCapture->requestStop();

        if (captureThread.joinable())
        {
            if (activeCapture->finishedFuture.wait_for (std::chrono::milliseconds (stopWaitMs)) == std::future_status::ready)
                captureThread.join();
            else
                captureThread.detach(); // stuck in a device call; it ends alone and keeps its ring alive
        }

        activeCapture.reset();
    }
    else if (captureThread.joinable())
    {
        captureThread.join();
    }

    ring->running.store (false);
    ring->isAsio.store (false);
    ring->active.store (false);
    ring->waitForReaders();
    ring->resetLevels();
    ring->writePosition.store (0);
    ring->readPosition.store (0);
}

//==============================================================================
int IndependentAudioInput::nominalRingDelay (double rate) noexcept
{
    // 20 ms of audio, held within 256 to 4096 frames: 960 at 48000 Hz, while 8000 Hz would give
    // 160 and is raised to 256.
    const auto r = rate > 1000.0 ? rate : 48000.0;
    return juce::jlimit (256, 4096, (int) std::lround (0.02 * r));
}

void IndependentAudioInput::fillWithFadeOut (juce::AudioBuffer<float>& destination, int channels, int frames) noexcept
{
    const int m = juce::jmin (frames, 64);

    for (int c = 0; c < channels; ++c)
    {
        auto* out = destination.getWritePointer (c);
        const auto v = lastOutputSample[(size_t) c];

        // Ramps from the last sample to zero over up to 64 frames so that a dropout makes no
        // click; with 64 or more frames, v = 0.64 gives 0.63, 0.62 and so on down to 0. If the
        // output was silent already, the block is plain zeros.
        if (outputLive && std::abs (v) > 1.0e-6f)
        {
            for (int j = 0; j < frames; ++j)
                out[j] = j < m ? (1.0f - (float) (j + 1) / (float) m) * v : 0.0f;
        }
        else
        {
            std::fill (out, out + frames, 0.0f);
        }

        lastOutputSample[(size_t) c] = 0.0f;
    }

    outputLive = false;
}

int IndependentAudioInput::readBlock (juce::AudioBuffer<float>& destination, int numSamples, double deviceRate) noexcept
{
    // A return of 0 means destination was not touched. Any other result is the number of channels
    // filled, if only with a fade or silence.
    if (numSamples < 1 || !(deviceRate > 0.0) || !ring->active.load())
        return 0;

    auto& r = *ring;
    // Raising the count and then testing active again closes the gap in which a stream is switched
    // off between the first test and the count; waitForReaders() then sees this reader. Leave
    // lowers the count on each way out.
    ++r.readersInside;
    struct Leave
    {
        std::atomic<int>& count;
        ~Leave() { --count; }
    } leave { r.readersInside };

    if (!r.active.load())
        return 0;

    const int k = juce::jmin (destination.getNumChannels(), juce::jlimit (0, maxChannels, r.numChannels.load()));
    const int n = juce::jmin (destination.getNumSamples(), numSamples);
    const double c = r.sampleRate.load();

    if (k <= 0 || n <= 0 || c <= 1000.0)
        return 0;

    if (const auto generation = r.formatGeneration.load(); generation != lastFormatGeneration)
    {
        for (auto& resampler : resamplers)
            resampler.reset();

        primed = false;
        lastFormatGeneration = generation;
    }

    if (r.stalled.load())
    {
        primed = false;
        fillWithFadeOut (destination, k, n);
        return k;
    }

    double ratio = c / deviceRate;
    // At 48000 Hz on both sides with blocks of 480, the target is the larger of 960 and 544, so
    // 960 frames.
    const int target = juce::jlimit (256, 4096, juce::jmax (nominalRingDelay (c), (int) std::ceil (n * ratio) + 64));
    int fill = r.fill();

    // Far too much backlog is cut rather than resampled away: with target 960 and fill 4000, 2080
    // frames are skipped and 1920 stay.
    if (fill > juce::jmin (4 * target, 31744) && fill - 2 * target > 0)
    {
        r.readPosition.store ((r.readPosition.load() + fill - 2 * target) % r.capacity);
        fill = r.fill();
    }

    const double e = fill - target;

    // Within 35 percent of the target the ratio stays put. Beyond that it bends by at most 0.2
    // percent: target 960 and fill 1920 give e = 960, d = 624 / 1920 = 0.325 and a ratio 0.065
    // percent higher, which drains the ring slowly.
    if (std::abs (e) > 0.35 * target)
    {
        const double d = juce::jlimit (-1.0, 1.0, (e > 0 ? e - 0.35 * target : e + 0.35 * target) / (2.0 * target));
        ratio *= 1.0 + 0.002 * d;
    }

    const int need = (int) std::ceil (n * ratio) + 8;

    // Playback waits for half the target or one block's need, whichever is more, capped at 8192,
    // so it does not start on a ring that runs dry at once.
    if (!primed && fill < juce::jmin (juce::jmax (target / 2, need), 8192))
    {
        fillWithFadeOut (destination, k, n);
        return k;
    }

    primed = true;

    if (fill <= 0)
    {
        primed = false;
        fillWithFadeOut (destination, k, n);
        return k;
    }

    const int take = juce::jmin (need, 16384, fill, r.fill());

    if (take <= 0)
    {
        primed = false;
        fillWithFadeOut (destination, k, n);
        return k;
    }

    const int start = r.readPosition.load();
    const int first = juce::jmin (take, r.capacity - start);

    for (int i = 0; i < k; ++i)
    {
        const auto* ringChannel = r.buffer.getReadPointer (i);
        auto* scratch = readScratch.getWritePointer (i);
        std::copy (ringChannel + start, ringChannel + start + first, scratch);
        std::copy (ringChannel, ringChannel + (take - first), scratch + first);
    }

    int consumed = 0;

    for (int i = 0; i < k; ++i)
    {
        const auto used = resamplers[(size_t) i].process (ratio, readScratch.getReadPointer (i), destination.getWritePointer (i), n, take, 0);

        // All channels get the same ratio and frame counts, so the first channel's use moves the
        // read position for all of them.
        if (i == 0)
            consumed = used;
    }

    if (!outputLive)
    {
        const int m = juce::jmin (n, 64);

        if (m > 1)
            for (int i = 0; i < k; ++i)
            {
                auto* out = destination.getWritePointer (i);

                for (int j = 0; j < m; ++j)
                    out[j] *= (float) (j + 1) / (float) m;
            }
    }

    for (int i = 0; i < k; ++i)
        lastOutputSample[(size_t) i] = destination.getSample (i, n - 1);

    outputLive = true;
    r.readPosition.store ((start + juce::jlimit (0, take, consumed)) % r.capacity);

    // A short block that emptied the ring means the stream has run dry; the next call waits for a
    // fresh reserve.
    if (take < need && r.fill() == 0)
        primed = false;

    return k;
}

//==============================================================================
int IndependentAudioInput::getLatencySamples (double targetRate) const noexcept
{
    if (!ring->active.load())
        return 0;

    const double c = ring->sampleRate.load();
    const double t = targetRate > 1000.0 ? targetRate : c;

    if (c <= 1000.0 || t <= 1000.0)
        return 0;

    // Device latency and ring delay are in capture frames and are converted to the target rate:
    // (480 + 960) * 96000 / 48000 = 2880.
    const auto latency = (int) std::lround ((ring->deviceLatency.load() + nominalRingDelay (c)) * t / c);
    return juce::jmax (0, latency);
}

juce::String IndependentAudioInput::getDeviceName() const
{
    const std::lock_guard<std::mutex> guard (ring->textLock);
    return ring->deviceName;
}

juce::String IndependentAudioInput::getDeviceId() const
{
    const std::lock_guard<std::mutex> guard (ring->textLock);
    return ring->deviceId;
}

juce::String IndependentAudioInput::getLastError() const
{
    const std::lock_guard<std::mutex> guard (ring->textLock);
    return ring->lastError;
}

void IndependentAudioInput::clearLastError() { ring->setLastError ({}); }

juce::StringArray IndependentAudioInput::getInputChannelNames() const
{
    const int n = ring->numChannels.load();

    if (n <= 0 || !ring->active.load())
        return {};

    juce::String name;
    {
        const std::lock_guard<std::mutex> guard (ring->textLock);

        if (ring->channelNames.size() >= n)
        {
            juce::StringArray names;

            for (int i = 0; i < n; ++i)
                names.add (ring->channelNames[i]);

            return names;
        }

        name = ring->deviceName;
    }

    auto prefix = name;
    const auto bracket = prefix.indexOfChar ('(');

    // "Desk Microphone (USB)" loses its bracket and is cut to ten characters, which gives "Desk
    // Micro 1", "Desk Micro 2" and so on.
    if (bracket > 0)
        prefix = prefix.substring (0, bracket);

    prefix = prefix.trim();

    if (prefix.length() > 10)
        prefix = prefix.substring (0, 10).trim();

    if (prefix.isEmpty() || name.isEmpty())
        prefix = "Input";

    juce::StringArray names;

    for (int i = 1; i <= n; ++i)
        names.add (prefix + " " + juce::String (i));

    return names;
}
} // namespace hxv
