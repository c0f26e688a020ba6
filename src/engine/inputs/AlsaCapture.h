#pragma once

#include "engine/inputs/IndependentAudioInput.h"

#include <memory>

namespace hxv::AlsaCapture
{
/** The capture thread body for an ALSA capture device, or for a synthetic source:
    "synthetic:sine" (1 kHz at -12 dBFS, 48 kHz stereo) and "synthetic:stall" (never starts). */
void run (std::shared_ptr<IndependentAudioInput::SharedRingState> ring,
          std::shared_ptr<IndependentAudioInput::CaptureSession> session,
          std::shared_ptr<IndependentAudioInput::StartResult> startResult, juce::String id);

/** Interleaved device samples to float channels, as the device format holds them. */
enum class SampleFormat
{
    float32,
    int16,
    int24Packed,
    int32
};

void deinterleave (const void* data, SampleFormat format, int deviceChannels, int capturedChannels, int frames,
                   float* const* destination) noexcept;
} // namespace hxv::AlsaCapture
