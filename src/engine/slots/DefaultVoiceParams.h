#pragma once

#include <atomic>

namespace hxv
{
/** The default sine voices' settings, owned by a track slot. Written from any thread without a lock;
    the voices read them once per note (envelope) and once per block (waveform, filter, tremolo) and
    clamp them there, so the stored values are unclamped. */
struct DefaultVoiceParams
{
    std::atomic<int> waveform { 0 }; // 0 sine, 1 triangle, 2 saw, 3 square
    std::atomic<float> attack { 0.001f };
    std::atomic<float> decay { 0.0f };
    std::atomic<float> sustain { 1.0f };
    std::atomic<float> release { 0.2f };
    std::atomic<float> cutoffHz { 16000.0f };
    std::atomic<float> velocityToCutoffHz { 0.0f };
    std::atomic<float> lfoRateHz { 5.0f };
    std::atomic<float> lfoDepth { 0.0f };

    static constexpr int numParameters = 8;

    /** attack, decay, sustain, release, cutoffHz, velocityToCutoffHz, lfoRateHz, lfoDepth; null outside 0..7. */
    std::atomic<float>* parameter (int index) noexcept
    {
        std::atomic<float>* members[numParameters] = { &attack, &decay, &sustain, &release,
                                                       &cutoffHz, &velocityToCutoffHz, &lfoRateHz, &lfoDepth };
        return index >= 0 && index < numParameters ? members[index] : nullptr;
    }

    void restoreDefaults() noexcept
    {
        waveform = 0;
        attack = 0.001f;
        decay = 0.0f;
        sustain = 1.0f;
        release = 0.2f;
        cutoffHz = 16000.0f;
        velocityToCutoffHz = 0.0f;
        lfoRateHz = 5.0f;
        lfoDepth = 0.0f;
    }
};
} // namespace hxv
