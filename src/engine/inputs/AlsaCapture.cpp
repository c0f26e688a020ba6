/*
 * Captures audio from an ALSA device, or from a built-in synthetic source, and feeds it as float
 * blocks into a shared ring. The run function either hands a synthetic id to its own loop or opens
 * the device, settles a format with ALSA, configures the ring, reports the start and then loops
 * over wait, read, deinterleave and write. The session carries the stop request in, and its
 * finished promise tells the owner that the thread is done. Whichever way a path ends, finished is
 * set once, after the device has been closed.
 */
#include "engine/inputs/AlsaCapture.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace hxv::AlsaCapture
{
namespace
{
// Reads the steady clock, so a change of the system time neither stretches nor shortens a measured
// interval. Just the difference between two calls has a meaning.
juce::int64 nowMs() noexcept
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Common ending for a capture. The order matters: the start result is settled first, so nobody
// keeps waiting for it, then the ring's stream is ended under this session's number, and finished
// comes last because whoever waits on it may take the thread's work on the ring as done.
void finish (IndependentAudioInput::SharedRingState& ring, IndependentAudioInput::CaptureSession& session,
             IndependentAudioInput::StartResult& startResult)
{
    // A start that was already reported, whether as success or with a specific error, keeps its
    // result; the generic text is for a path that ended without one.
    if (!startResult.reported())
        startResult.report ("Independent ALSA capture failed to initialize.", ring);

    ring.endStream (session.number);
    session.finished.set_value();
}

// A test source with its own clock, paced by the wall clock like a device.
void runSynthetic (IndependentAudioInput::SharedRingState& ring, IndependentAudioInput::CaptureSession& session,
                   IndependentAudioInput::StartResult& startResult, const juce::String& id)
{
    if (id == "synthetic:stall")
    {
        // Never reports its start; it leaves only when told to.
        while (!session.stopRequested.load())
            session.wakeEvent.wait (20);

        // Sets finished directly rather than through finish, which would report a start result and
        // so undo the stall this source simulates.
        session.finished.set_value();
        return;
    }

    constexpr double rate = 48000.0;
    constexpr int period = 480;
    // A stop that came before the ring was touched leaves both the ring and the start result
    // alone.
    if (session.stopRequested.load())
    {
        session.finished.set_value();
        return;
    }

    ring.configure (rate, 2, id, "Synthetic Sine", period, {}, false, session.number);
    ring.running.store (true);
    startResult.report ({}, ring);

    juce::AudioBuffer<float> block (2, period);
    const float amplitude = juce::Decibels::decibelsToGain (-12.0f);
    // The phase is kept in double and carried from block to block, so the sine has no jump at
    // block edges.
    double phase = 0.0;
    const auto startMs = nowMs();
    juce::int64 framesWritten = 0;

    while (!session.stopRequested.load())
    {
        // Frames that should exist by now, counted from the start and not from the last pass, so
        // late wake-ups don't add up to drift. After 25 ms, 1200 frames are due: two blocks of 480
        // are written, and the third waits because 1440 is more than 1200.
        const auto due = (juce::int64) ((double) (nowMs() - startMs) * rate / 1000.0);

        // Catches up with as many whole blocks as are due, so a pass may write none or several.
        while (framesWritten + period <= due)
        {
            for (int i = 0; i < period; ++i)
            {
                const auto v = amplitude * (float) std::sin (phase);
                block.setSample (0, i, v);
                block.setSample (1, i, v);
                // At 48 kHz a 1 kHz tone takes 48 samples per cycle, so one block of 480 holds ten
                // cycles.
                phase += juce::MathConstants<double>::twoPi * 1000.0 / rate;
            }

            // Wrapping once per block keeps the phase small, so precision doesn't fade over a long
            // run.
            phase = std::fmod (phase, juce::MathConstants<double>::twoPi);
            ring.write (block.getArrayOfReadPointers(), 2, period);
            framesWritten += period;
        }

        // Sleeps 5 ms between passes, about half a block's length, and a signalled wake event ends
        // the loop at once.
        if (session.wakeEvent.wait (5))
            break;
    }

    finish (ring, session, startResult);
}

// Looks the id up among ALSA's PCM hints and takes the first line of the matching description.
// Without a match or a description it falls back to the id itself, so a device that ALSA can open
// but doesn't list still gets a name.
juce::String deviceDisplayName (const juce::String& id)
{
    void** hints = nullptr;
    juce::String name;

    if (snd_device_name_hint (-1, "pcm", &hints) >= 0 && hints != nullptr)
    {
        for (auto** hint = hints; *hint != nullptr && name.isEmpty(); ++hint)
        {
            auto* hintName = snd_device_name_get_hint (*hint, "NAME");

            if (hintName != nullptr && id == juce::String::fromUTF8 (hintName))
            {
                auto* description = snd_device_name_get_hint (*hint, "DESC");

                // ALSA descriptions can span several lines; the first is kept so the name fits on
                // one.
                if (description != nullptr)
                    name = juce::String::fromUTF8 (description).upToFirstOccurrenceOf ("\n", false, false).trim();

                // The hint strings are allocated by ALSA for the caller, so each one fetched is
                // freed here; free accepts null when a field is absent.
                std::free (description);
            }

            std::free (hintName);
        }

        snd_device_name_free_hint (hints);
    }

    if (name.isEmpty())
        name = id;

    return name.isNotEmpty() ? name : juce::String ("Capture Device");
}
} // namespace

// Picks the first capturedChannels out of frames that are deviceChannels wide, scaling integers to
// the range from -1 up to just below 1. Each destination channel must hold at least the given
// number of frames, and capturedChannels must not exceed deviceChannels. Null data gives silence.
void deinterleave (const void* data, SampleFormat format, int deviceChannels, int capturedChannels, int frames,
                   float* const* destination) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    for (int c = 0; c < capturedChannels; ++c)
    {
        auto* out = destination[c];

        for (int i = 0; i < frames; ++i)
        {
            // The stride is the device's channel count, not the captured one. With four device
            // channels, frame 2 of channel 1 is sample 2 * 4 + 1 = 9.
            const auto index = (size_t) i * (size_t) deviceChannels + (size_t) c;
            float v = 0.0f;

            if (bytes != nullptr)
            {
                switch (format)
                {
                    // Samples are copied out with memcpy because the byte buffer promises no
                    // alignment for wider types.
                    case SampleFormat::float32: std::memcpy (&v, bytes + index * 4, 4); break;
                    case SampleFormat::int16:
                    {
                        juce::int16 s = 0;
                        std::memcpy (&s, bytes + index * 2, 2);
                        v = (float) s / 32768.0f;
                        break;
                    }
                    case SampleFormat::int24Packed:
                    {
                        const auto* p = bytes + index * 3;
                        const auto raw = (juce::int32) ((juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16));
                        // Shifting up and back down copies bit 23 into the top byte, which
                        // restores the sign. Bytes 00 00 80 give 0x800000, which becomes -8388608
                        // and so -1.0.
                        v = (float) ((raw << 8) >> 8) / 8388608.0f;
                        break;
                    }
                    case SampleFormat::int32:
                    {
                        juce::int32 s = 0;
                        std::memcpy (&s, bytes + index * 4, 4);
                        // Divides in double, since a float can't hold all 32 bits, and rounds once
                        // at the end.
                        v = (float) ((double) s / 2147483648.0);
                        break;
                    }
                }
            }

            out[i] = v;
        }
    }
}

// Runs the whole capture on the calling thread and returns when it has ended. The shared pointers
// are taken by value, so ring, session and start result outlive a caller that has given up
// waiting.
void run (std::shared_ptr<IndependentAudioInput::SharedRingState> ringPointer,
          std::shared_ptr<IndependentAudioInput::CaptureSession> sessionPointer,
          std::shared_ptr<IndependentAudioInput::StartResult> startPointer, juce::String rawId)
{
    auto& ring = *ringPointer;
    auto& session = *sessionPointer;
    auto& startResult = *startPointer;
    const auto id = rawId.trim();

    if (id.startsWith ("synthetic:"))
    {
        if (id != "synthetic:sine" && id != "synthetic:stall")
        {
            startResult.report ("Capture device not found: " + id, ring);
            finish (ring, session, startResult);
            return;
        }

        runSynthetic (ring, session, startResult, id);
        return;
    }

    const auto deviceId = id.isNotEmpty() ? id : juce::String ("default");
    const auto name = deviceDisplayName (deviceId);
    snd_pcm_t* pcm = nullptr;
    bool started = false;

    // Shared exit for failures before the loop. The specific text is reported ahead of finish,
    // which would otherwise put in its generic one, and the device is closed before finished is
    // set.
    const auto fail = [&] (const juce::String& text)
    {
        startResult.report (text, ring);

        if (pcm != nullptr)
            snd_pcm_close (pcm);

        finish (ring, session, startResult);
    };

    const auto openResult = snd_pcm_open (&pcm, deviceId.toRawUTF8(), SND_PCM_STREAM_CAPTURE, 0);

    if (openResult < 0)
    {
        // Cleared so that fail doesn't try to close a device that was not opened.
        pcm = nullptr;
        fail (openResult == -ENOENT ? "Capture device not found: " + id
                                    : "Could not activate ALSA capture device " + name + " (" + snd_strerror (openResult) + ").");
        return;
    }

    snd_pcm_hw_params_t* params = nullptr;
    // Allocated on this function's stack, so no return path has to free it.
    snd_pcm_hw_params_alloca (&params);

    if (snd_pcm_hw_params_any (pcm, params) < 0)
    {
        fail ("Could not query ALSA capture format for " + name + ".");
        return;
    }

    // Interleaved access is what snd_pcm_readi and deinterleave both rely on.
    snd_pcm_hw_params_set_access (pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED);

    SampleFormat format = SampleFormat::float32;
    // In order of preference: the first format the device accepts wins, float ahead of the
    // integers and wider integers ahead of narrower ones.
    const std::pair<snd_pcm_format_t, SampleFormat> formats[] = { { SND_PCM_FORMAT_FLOAT_LE, SampleFormat::float32 },
                                                                  { SND_PCM_FORMAT_S32_LE, SampleFormat::int32 },
                                                                  { SND_PCM_FORMAT_S24_3LE, SampleFormat::int24Packed },
                                                                  { SND_PCM_FORMAT_S16_LE, SampleFormat::int16 } };
    bool formatChosen = false;

    for (const auto& [alsaFormat, ours] : formats)
    {
        if (snd_pcm_hw_params_set_format (pcm, params, alsaFormat) == 0)
        {
            format = ours;
            formatChosen = true;
            break;
        }
    }

    // These are wishes: the near calls overwrite them with the closest values the device offers.
    unsigned int rate = 48000;
    unsigned int channels = 2;
    snd_pcm_hw_params_set_rate_near (pcm, params, &rate, nullptr);

    if (snd_pcm_hw_params_set_channels_near (pcm, params, &channels) < 0 || !formatChosen || rate == 0 || channels == 0)
    {
        fail ("Unsupported ALSA capture format on " + name + ".");
        return;
    }

    // Asks for periods of about 20 ms, 960 frames at 48 kHz, with a floor of 64 frames, and for a
    // buffer of four such periods.
    snd_pcm_uframes_t period = (snd_pcm_uframes_t) juce::jmax (64u, rate / 50u);
    snd_pcm_hw_params_set_period_size_near (pcm, params, &period, nullptr);
    snd_pcm_uframes_t bufferFrames = period * 4;
    snd_pcm_hw_params_set_buffer_size_near (pcm, params, &bufferFrames);

    if (const auto e = snd_pcm_hw_params (pcm, params); e < 0)
    {
        fail ("ALSA capture initialize failed on " + name + " (err=" + juce::String (e) + ").");
        return;
    }

    // Reads back what the device really settled on; the buffer sizes, the ring and the conversion
    // below depend on these values, not on the ones asked for.
    snd_pcm_hw_params_get_rate (params, &rate, nullptr);
    snd_pcm_hw_params_get_channels (params, &channels);
    snd_pcm_hw_params_get_period_size (params, &period, nullptr);
    // Device channels beyond maxChannels are still read, because they sit inside each frame, but
    // deinterleave skips them. That is why the byte buffer is sized by channels and the float
    // buffer by captured.
    const int captured = juce::jmin ((int) channels, IndependentAudioInput::maxChannels);
    const int bytesPerSample = format == SampleFormat::int16 ? 2 : format == SampleFormat::int24Packed ? 3 : 4;
    int scratchFrames = juce::jmax (4096, (int) period);
    juce::HeapBlock<juce::uint8> interleaved ((size_t) scratchFrames * channels * (size_t) bytesPerSample, true);
    juce::AudioBuffer<float> scratch (captured, scratchFrames);

    // A thread that comes back after its start timed out leaves the ring to the newer capture.
    if (session.stopRequested.load())
    {
        // Finish is bypassed here, so neither the start result nor the ring is touched.
        snd_pcm_close (pcm);
        session.finished.set_value();
        return;
    }

    ring.configure ((double) rate, captured, deviceId, name, juce::jmax (64, (int) period), {}, false, session.number);

    // A negative result is accepted if the stream is running anyway.
    if (const auto e = snd_pcm_start (pcm); e < 0 && snd_pcm_state (pcm) != SND_PCM_STATE_RUNNING)
    {
        // The ring has been configured by now, so it is marked inactive again before the failure
        // is reported.
        ring.active.store (false);
        fail ("ALSA capture start failed on " + name + " (err=" + juce::String (e) + ").");
        return;
    }

    started = true;
    ring.running.store (true);
    // An empty text reports success. From here on, errors go to the ring's last error instead,
    // since the start has been answered.
    startResult.report ({}, ring);
    auto lastPacketMs = nowMs();

    while (!session.stopRequested.load())
    {
        if (session.wakeEvent.wait (0))
            break;

        // The wait is capped at 20 ms so that the loop returns to its stop checks when no audio
        // arrives. Only a timeout is handled right below; an error code falls through to the read,
        // whose own result decides what happens.
        const auto waited = snd_pcm_wait (pcm, 20);

        if (session.stopRequested.load())
            break;

        if (waited == 0)
        {
            // After 250 ms without audio the levels are cleared, so meters don't stay at the last
            // block's value.
            if (nowMs() - lastPacketMs > 250)
                ring.resetLevels();

            continue;
        }

        const auto got = snd_pcm_readi (pcm, interleaved.getData(), (snd_pcm_uframes_t) scratchFrames);

        if (got == -EPIPE)
        {
            snd_pcm_prepare (pcm); // an overrun: pick up again
            snd_pcm_start (pcm);
            continue;
        }

        // Neither code means the device is lost, so the read is simply tried again.
        if (got == -EAGAIN || got == -EINTR)
            continue;

        if (got == -ENODEV)
        {
            ring.setLastError ("Audio input device disconnected: " + name);
            break;
        }

        if (got < 0)
        {
            ring.setLastError ("Audio input read error on " + name);
            break;
        }

        if (got == 0)
        {
            if (nowMs() - lastPacketMs > 250)
                ring.resetLevels();

            continue;
        }

        deinterleave (interleaved.getData(), format, (int) channels, captured, (int) got, scratch.getArrayOfWritePointers());
        // At most scratchFrames were requested, so the block fits the scratch buffer.
        ring.write (scratch.getArrayOfReadPointers(), captured, (int) got);
        lastPacketMs = nowMs();
    }

    // Drops frames still pending instead of waiting for them, as nobody will read them.
    if (started)
        snd_pcm_drop (pcm);

    snd_pcm_close (pcm);
    finish (ring, session, startResult);
}
} // namespace hxv::AlsaCapture
