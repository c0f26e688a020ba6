#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"

// The engine as an audio source: the device (core/Device) prepares and releases it, and a host
// without a device pulls its blocks.
namespace hxv
{
void AudioEngine::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    // A device that reports no rate or block size keeps its zeros in the engine's figures while
    // the processors and chains are prepared for 44100 Hz and 512 samples.
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const int block = samplesPerBlockExpected >= 1 ? samplesPerBlockExpected : 512;
    device.setRenderFigures (samplesPerBlockExpected, newSampleRate);

    midiPlayer.prepareToPlay (rate, block);
    audioTrackEngine.prepareToPlay (rate, block);
    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        for (auto& slot : trackSlots.getListLocked())
            slot->prepareToPlay (rate, block);
    }
    fxChains.prepare (rate, block);

    liveRenderer.prepare (block, newSampleRate);
    fxChains.releaseRetiredFxChains();

    // Pad holds end with the device; the rate index may have come from a knob.
    pads.releaseAllHolds();
    pads.getNoteRepeat().reset();
    midiInputs.clampNoteRepeatRate();
}

void AudioEngine::releaseResources()
{
    liveRenderer.release();
    fxChains.resetAllFxChains();
    fxChains.releaseRetiredFxChains();
}

void AudioEngine::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    liveRenderer.renderBlock (nullptr, info);
    device.countRenderedBlock();
}

} // namespace hxv
