/*
 * Gives slot tests a prepared instrument slot to render from and a fake hosted instrument to
 * observe. The rig registers the audio formats, builds the slot with them and prepares it, after
 * which render() pulls audio out block by block. The fake instrument writes what it receives into
 * a log held by shared pointer, so a test can still read the log once the instrument is gone.
 */
#pragma once

#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/IHostedInstrument.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

namespace slottest
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** A slot prepared at 48 kHz with 512-sample blocks and the engine's basic formats. */
struct SlotRig
{
    explicit SlotRig (int trackIndex = 0, const juce::String& name = "Track 1")
    {
        formats.registerBasicFormats();
        slot = std::make_unique<hxv::TrackInstrumentSlot> (trackIndex, name, formats);
        slot->prepareToPlay (rate, block);
    }

    /** Renders count samples in blocks into a fresh stereo (or mono) buffer. */
    juce::AudioBuffer<float> render (int count, int channels = 2, int blockSize = block)
    {
        juce::AudioBuffer<float> out (channels, count);
        out.clear();

        // The last block is cut to what is left: 1000 samples in blocks of 512 render as 512 and
        // then 488.
        for (int start = 0; start < count; start += blockSize)
            slot->renderBlock (out, start, std::min (blockSize, count - start), nullptr, 0, nullptr, nullptr, false);

        return out;
    }

    // Declared before the slot and so destroyed after it, because the slot is constructed with
    // this manager.
    juce::AudioFormatManager formats;
    std::unique_ptr<hxv::TrackInstrumentSlot> slot;
};

/** Writes a mono 16-bit sine WAV. */
juce::File writeSineWav (const juce::File& file, double frequency, double seconds, double sampleRate = 48000.0);

/** A hosted instrument that records what it is handed, for tests. */
struct FakeHostedInstrument : hxv::IHostedInstrument
{
    struct Log
    {
        std::vector<std::vector<juce::uint8>> messages;
        std::vector<int> positions;
        int allNotesOffCount = 0, resetCount = 0, prepareCount = 0;
        bool deleted = false;
        juce::String state;
        std::function<void()> duringSetState; // runs inside setStateBase64, as a slow plug-in's work
    };

    explicit FakeHostedInstrument (std::shared_ptr<Log> sharedLog) : log (std::move (sharedLog)) {}
    ~FakeHostedInstrument() override { log->deleted = true; }

    void prepareToPlay (double, int) override { ++log->prepareCount; }
    void reset() override { ++log->resetCount; }
    void setNonRealtime (bool) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi, int, int) override
    {
        // The bytes are copied because an event only points into the MidiBuffer. Entry n of
        // messages belongs to entry n of positions.
        for (const auto event : midi)
        {
            log->messages.emplace_back (event.data, event.data + event.numBytes);
            log->positions.push_back (event.samplePosition);
        }
    }
    juce::String getStateBase64() override { return log->state; }
    bool setStateBase64 (const juce::String& s) override
    {
        // The hook runs before the new state is stored, so a hook that reads log->state still
        // finds the old one.
        if (log->duringSetState != nullptr)
            log->duringSetState();

        log->state = s;
        return true;
    }
    juce::String getIdentifier() const override { return "vst3:fake"; }
    juce::String getName() const override { return "Fake Synth"; }
    juce::String getFormatName() const override { return "VST3"; }
    bool hasEditor() override { return false; }
    juce::AudioPluginInstance* getPluginInstance() override { return nullptr; }
    void sendAllNotesOff() override { ++log->allNotesOffCount; }

    std::shared_ptr<Log> log;
};
} // namespace slottest
