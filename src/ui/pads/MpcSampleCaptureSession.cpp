/*
 * Fills a stereo buffer on the capture thread and turns the filled part into a sample and a WAV
 * file on the message thread. The threads share the buffer through framesWritten and captureRate:
 * the callback copies frames first and publishes the new count afterwards, so a reader that loads
 * the count finds those frames in place. Both start and stop halt the capturer before they touch
 * the buffer.
 */
#include "ui/pads/MpcSampleCaptureSession.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Room for the fastest rate a sound server is likely to hand us; a faster stream ends early.
constexpr double maxRate = 96000.0;

juce::File writeTake (const juce::AudioBuffer<float>& audio, double rate, const juce::File& folder, const juce::String& source)
{
    if (folder == juce::File() || ! folder.createDirectory())
        return {};
    const auto stem = "Live " + juce::File::createLegalFileName (source).substring (0, 40) + " "
                      + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    const auto file = folder.getNonexistentChildFile (stem, ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return {};
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return {};
    // The writer owns the stream once it exists, so the unique_ptr must let go or the stream would
    // be deleted twice.
    stream.release();
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        // Destroying the writer closes its stream before the half-written file is deleted.
        writer.reset();
        file.deleteFile();
        return {};
    }
    return file;
}
} // namespace

MpcSampleCaptureSession::MpcSampleCaptureSession() = default;

MpcSampleCaptureSession::~MpcSampleCaptureSession()
{
    // The callback writes into members that are destroyed before the capturer, which is declared
    // first, so the capture has to end here.
    capturer.stop();
}

bool MpcSampleCaptureSession::start (int processId, const juce::String& sourceName, double seconds)
{
    capturer.stop();
    recording = false;
    capacity = (int) std::ceil (juce::jlimit (2.0, 120.0, seconds) * maxRate);
    buffer.setSize (2, capacity, false, false, true);
    framesWritten = 0;
    captureRate = 0.0;
    source = sourceName;

    // The callback runs on the capture thread: it copies into the room made above and nothing else.
    auto write = [this] (const float* left, const float* right, int frames, double rate)
    {
        const int at = framesWritten.load (std::memory_order_relaxed);
        const double expected = captureRate.load (std::memory_order_relaxed);
        if (expected == 0.0)
            captureRate.store (rate);
        else if (expected != rate)
            return; // a take keeps one rate
        // Capacity is counted at maxRate, so slower streams stop earlier to keep the asked length:
        // 10 s gives 960000 frames of room, and at 48000 Hz the limit is 480000. Above maxRate the
        // room itself is the limit.
        const int limit = juce::jmin (capacity, (int) std::ceil (rate * (double) capacity / maxRate));
        const int count = juce::jmin (frames, limit - at);
        if (count <= 0)
            return;
        buffer.copyFrom (0, at, left, count);
        buffer.copyFrom (1, at, right, count);
        framesWritten.store (at + count, std::memory_order_release);
    };

    recording = capturer.startProcessLoopback (processId, processId != 0, sourceName, write);
    return recording;
}

bool MpcSampleCaptureSession::isFull() const noexcept
{
    const double rate = captureRate.load();
    if (rate <= 0.0)
        return false;
    const int limit = juce::jmin (capacity, (int) std::ceil (rate * (double) capacity / maxRate));
    return framesWritten.load (std::memory_order_acquire) >= limit;
}

double MpcSampleCaptureSession::getRecordedSeconds() const noexcept
{
    const double rate = captureRate.load();
    return rate > 0.0 ? framesWritten.load (std::memory_order_acquire) / rate : 0.0;
}

MpcSampleCaptureSession::Take MpcSampleCaptureSession::stop()
{
    capturer.stop();
    Take take;
    take.sourceName = source;
    if (! recording)
        return take;
    recording = false;
    const int frames = framesWritten.load (std::memory_order_acquire);
    if (frames <= 0)
        return take;
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    audio->copyFrom (0, 0, buffer, 0, 0, frames);
    audio->copyFrom (1, 0, buffer, 1, 0, frames);
    take.sampleRate = captureRate.load();
    take.file = writeTake (*audio, take.sampleRate, outputFolder, source);
    take.audio = std::move (audio);
    // Gives the room back, as the take holds its own copy; a 120 s grab reserves 11520000 frames
    // per channel.
    buffer.setSize (2, 0);
    return take;
}
