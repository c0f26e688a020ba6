#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace hxv
{
/** Settings of one band of the playback equaliser; a plain value record. */
struct DynamicEqBand
{
    enum Type : int
    {
        lowShelf = 0,
        bell = 1,
        highShelf = 2,
        highPass = 3,
        lowPass = 4
    };

    /** Shelves and bells: the types with a gain, and so the only ones that can work dynamically. */
    static constexpr bool isGainType (int type) noexcept
    {
        return type == lowShelf || type == bell || type == highShelf;
    }

    bool enabled = true;
    int type = bell;
    float frequencyHz = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
    bool dynamic = false;
    float thresholdDb = -18.0f;
    float rangeDb = -3.0f;
    float attackMs = 15.0f;
    float releaseMs = 140.0f;
};

/** Biquad coefficients normalised so that a0 = 1. */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/** Processing state of one band; touched only by process, prepare and resetState. */
struct DynamicEqBandState
{
    float eqLeft[2] { 0.0f, 0.0f };
    float eqRight[2] { 0.0f, 0.0f };
    float detectorLeft[2] { 0.0f, 0.0f };
    float detectorRight[2] { 0.0f, 0.0f };
    BiquadCoefficients eq;
    BiquadCoefficients detector;
    float envelope = 0.0f;
    float smoothedGainDb = 0.0f;
    int keyType = -1;
    float keyFrequency = -1.0f;
    float keyQ = -1.0f;
    double keySampleRate = 0.0;
    float coefficientGainDb = 999.0f; // no band can have this gain, so the first block designs the filter
};

/** Six-band parametric equaliser whose shelves and bells can also work dynamically.

    process() runs on the audio thread (or an offline render's thread); the message thread
    writes band settings and reads the meters. Every setting and meter is its own relaxed
    atomic, so neither side ever waits.
*/
class DynamicEq
{
public:
    static constexpr int numBands = 6;

    DynamicEq();

    DynamicEqBand getBand (int index) const;
    void setBand (int index, const DynamicEqBand& band);
    /** Switches one band on or off; a band switched off reads as no gain and a silent detector. */
    void setBandEnabled (int index, bool enabled);
    void setBandType (int index, int type);
    void setBandFrequency (int index, float hz);
    void setBandGain (int index, float db);
    void setBandQ (int index, float q);
    void setBandDynamic (int index, bool dynamic);
    void setBandThreshold (int index, float db);
    void setBandRange (int index, float db);

    /** The smoothed dynamic gain change the band applies now; 0 for a bad index. */
    float getBandDynamicGainDb (int index) const;
    /** Static plus dynamic gain, within -18..+18 dB; 0 for a bad index. */
    float getBandTotalGainDb (int index) const;
    /** Detector level of the last control step; -90 when the band is not working dynamically. */
    float getBandDetectorLevelDb (int index) const;

    void resetBands();

    void setBypassed (bool shouldBeBypassed);
    bool isBypassed() const noexcept { return bypassed.load (std::memory_order_relaxed); }

    void prepare (double newSampleRate);
    void resetState();
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** Equalises a range of a mono or stereo buffer in place; channels past 1 are left alone. */
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    float getResponseDb (float hz, bool includeDynamic, bool ignoreBypass) const;
    float getBandResponseDb (int index, float hz, bool includeDynamic) const;

    static BiquadCoefficients designBiquad (int type, double sampleRate, double hz, double gainDb, double q);
    static BiquadCoefficients designDetector (int type, double sampleRate, double hz, double q);
    static DynamicEqBand defaultBand();

private:
    struct BandSlot
    {
        std::atomic<bool> enabled { true };
        std::atomic<int> type { DynamicEqBand::bell };
        std::atomic<float> frequencyHz { 1000.0f };
        std::atomic<float> gainDb { 0.0f };
        std::atomic<float> q { 1.0f };
        std::atomic<bool> dynamic { false };
        std::atomic<float> thresholdDb { -18.0f };
        std::atomic<float> rangeDb { -3.0f };
        std::atomic<float> attackMs { 15.0f };
        std::atomic<float> releaseMs { 140.0f };

        std::atomic<float> dynamicGainDb { 0.0f };
        std::atomic<float> totalGainDb { 0.0f };
        std::atomic<float> detectorLevelDb { -90.0f };
    };

    static bool isValidIndex (int index) noexcept { return index >= 0 && index < numBands; }
    void setMeters (BandSlot& slot, float dynamicDb, float totalDb, float detectorDb) noexcept;
    float bandResponseDb (const BandSlot& slot, float hz, bool includeDynamic) const;
    void processDynamicBand (BandSlot& slot, DynamicEqBandState& state, const DynamicEqBand& band,
                             float* left, float* right, int numSamples);
    void processStaticBand (BandSlot& slot, DynamicEqBandState& state, const DynamicEqBand& band,
                            float* left, float* right, int numSamples);
    DynamicEqBand readBand (const BandSlot& slot) const noexcept;

    std::array<BandSlot, numBands> bands;
    std::array<DynamicEqBandState, numBands> states;
    std::atomic<bool> bypassed { false };
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicEq)
};
} // namespace hxv
