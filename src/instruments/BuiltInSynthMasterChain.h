#pragma once

#include "instruments/BuiltInSynthDsp.h"
#include "instruments/BuiltInSynthPresets.h"
#include "instruments/SynthChorus.h"

#include <vector>

namespace hxv
{
/**
    The whole-instrument chain after the voices: tone equaliser, stereo chorus, a small feedback-delay
    reverb and the output stage (volume and expression, saturation, soft clip, DC blocker, limit to
    ±1). Audio thread only, in chunks of at most chunkSize samples; nothing allocates after prepare.
*/
class BuiltInSynthMasterChain
{
public:
    static constexpr int chunkSize = 64;

    /** What the chain reads of the synthesiser for one chunk. */
    struct ChunkInput
    {
        const BuiltInSynthPresetRecord* record = nullptr;
        const float* macros = nullptr; // the eight effective macros
        bool chorusMixOverridden = false;
        bool anyVoiceActive = false;
        float volume = 1.0f;     // CC7, squared
        float expression = 1.0f; // CC11, squared
        float smoothing = 1.0f;  // per-sample smoothing coefficient of the engine
    };

    void prepare (double sampleRate);
    /** Takes the equaliser and chorus settings of a newly loaded preset. */
    void setFromRecord (const BuiltInSynthPresetRecord& record);
    /** Silences every state: filters, chorus lines, reverb, DC blockers and followers. */
    void clear();
    /** Processes one chunk of the voices' sum in place. */
    void process (float* left, float* right, int numSamples, const ChunkInput& input);

    static float reverbWet (float space) noexcept;
    static float reverbFeedback (float space) noexcept;
    /** The soft-clip drive of the output stage for outputDrive and the raw drive macro. */
    static float clipDrive (float outputDrive, float driveMacro) noexcept;
    /** The chorus mix of a chunk; 0 for the Drums model. */
    static float chorusMixFor (const BuiltInSynthPresetRecord& record, const float* macros, bool overridden) noexcept;

private:
    /** The reverb's lines and running state for one chunk. */
    struct ReverbRun
    {
        float* lines[4] {};
        int lengths[4] {};
        synthdsp::FloatLanes damp {};
        int mask = 0, write = 0;
        float wet = 0.0f, feedback = 0.0f;
    };

    /** What the output stage's saturation and clipper do in one chunk. */
    struct OutputShape
    {
        bool saturate = false, clipOn = false, subProtection = false;
        float mix = 0.0f, u = 0.0f, satNorm = 1.0f, clip = 1.0f, clipNorm = 1.0f;
    };

    /** Silences what is not finite and, when asked, limits the rest to ±1, four samples at a time (in
        the DC blocker's running loop the compares would be branches). */
    static void makeFinite (float* x, int n, bool limitToOne) noexcept;
    ReverbRun startReverb (float wet, float feedback) noexcept;
    void finishReverb (const ReverbRun& run) noexcept;
    /** The reverb (when wet is above its floor) and the output stage. */
    void processOutput (float* left, float* right, int n, const ChunkInput& input, float wet, float feedback) noexcept;
    template <bool withReverb>
    void runOutputStage (float* left, float* right, int n, const float* gainCurve, const OutputShape& shape,
                         ReverbRun& reverb) noexcept;

    double sampleRate = 44100.0;
    synthdsp::PeakingBiquad toneLeft, toneRight;
    SynthChorus chorusLeft, chorusRight;
    float cachedChorusMix = -1.0f;

    std::vector<float> reverbLines; // four lines of reverbSize samples, one after the other
    int reverbSize = 0, reverbMask = 0, reverbWrite = 0;
    int reverbLengths[4] {};
    float reverbDamp[4] {};

    float smoothedVolume = 1.0f, smoothedExpression = 1.0f;
    float followerLeft = 0.0f, followerRight = 0.0f;
    synthdsp::Svf outputFilterLeft, outputFilterRight;
    bool subProtectionFilters = false;
    float keptClip = 0.0f, keptClipTanh = 0.0f; // a clip drive of 0 never comes: it is 1 at the least
    float dcCoefficient = 0.997f;
    float dcInLeft = 0.0f, dcOutLeft = 0.0f, dcInRight = 0.0f, dcOutRight = 0.0f;
};
} // namespace hxv
