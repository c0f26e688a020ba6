/*
 * Splits a stereo stream into overlapping 4096-sample frames and turns them into band levels,
 * stereo figures, display bars and capture statistics. Samples and their rate enter through
 * pushSamples on the audio thread, wait in the ring and move on when the analysis thread calls
 * update. The results are plain members without locks, so the getters belong on the thread that
 * calls update. A capture runs from startCapture through repeated update calls to endCapture,
 * after which its sums are read together with the frame count.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace hxv
{
/** Measures a stereo stream in third-octave and broad bands, with loudness, crest, width and
    vocal balance, for the tonal-balance view and for reference-profile capture.

    One producer (the audio thread) calls pushSamples and setVocalReferenceLevel; one consumer
    calls update and every other operation, and reads the results. The two meet only in a
    lock-free single-producer single-consumer ring.
*/
class TonalBalanceAnalyser
{
public:
    static constexpr int ringCapacity = 32768;
    static constexpr int frameSize = 4096;
    // Half a frame, so neighbouring frames share 2048 samples. Starting empty, 16384 samples
    // complete 7 frames: the first needs 4096 and each later one 2048 more.
    static constexpr int hopSize = 2048;
    // Must stay the base-2 logarithm of frameSize (2^12 = 4096). The transform is sized from this
    // and the window from frameSize, so changing one alone makes them disagree.
    static constexpr int fftOrder = 12;
    static constexpr int numThirdOctaveBands = 31;
    static constexpr int numBroadBands = 4;
    static constexpr int numDisplayBands = 64;
    // Indices step in third octaves, ten to a decade: 80 Hz at 6 leads to 800 Hz at 16 and about
    // 6300 Hz at 25. A change of band layout has to move both limits.
    static constexpr int normalisationFirstBand = 6;  // 80 Hz
    static constexpr int normalisationLastBand = 25;  // 6300 Hz
    // Half the ring. To keep up with the stream, update must run at least every 0.37 s at 44100 Hz
    // (16384 / 44100) and every 0.085 s at 192000 Hz.
    static constexpr int maxSamplesPerUpdate = 16384;

    enum AveragingMode : int
    {
        live = 0,
        twoSeconds = 1,
        fiveSeconds = 2,
        tenSeconds = 3,
        infinite = 4
    };

    using BandArray = std::array<float, numThirdOctaveBands>;
    using BroadArray = std::array<float, numBroadBands>;
    using DisplayArray = std::array<float, numDisplayBands>;

    TonalBalanceAnalyser();

    //==============================================================================
    // Audio thread
    void pushSamples (const float* left, const float* right, int numSamples, double sampleRate) noexcept;
    // Takes a linear value, not decibels. It crosses threads in its own atomic beside the ring, so
    // it is not tied to particular samples.
    void setVocalReferenceLevel (float linearRms) noexcept;

    //==============================================================================
    // Analysis thread
    /** Analyses what the ring holds (at most 16384 samples); true when a frame was analysed. */
    bool update();
    void discardInput();
    void setAveragingMode (AveragingMode mode);
    void clearResults();
    void reset();
    void startCapture();
    /** Ends a capture and keeps its statistics for the caller to read. */
    void endCapture() noexcept { capturing = false; }

    // The array getters return references to the members, so later analysis shows through them;
    // copy the array to keep a snapshot.
    const BandArray& getBandLevelsDb() const noexcept { return bandLevelsDb; }
    const BroadArray& getBroadBandLevelsDb() const noexcept { return broadBandLevelsDb; }
    const DisplayArray& getDisplayBars() const noexcept { return displayBars; }
    const DisplayArray& getDisplayPeaks() const noexcept { return displayPeaks; }
    bool hasAverage() const noexcept { return averageValid; }
    bool hasSignal() const noexcept { return signalPresent; }
    float getLevelDb() const noexcept { return levelDb; }
    float getVocalBalanceDb() const noexcept { return vocalBalanceDb; }
    float getVocalBalance() const noexcept { return vocalBalance; }
    bool isVocalReferenceUsed() const noexcept { return vocalReferenceUsed; }
    float getCrestDb() const noexcept { return crestDb; }
    float getPeakDb() const noexcept { return peakDb; }
    float getStereoWidth() const noexcept { return stereoWidth; }
    float getCorrelation() const noexcept { return correlation; }
    const BroadArray& getBroadBandWidth() const noexcept { return broadBandWidth; }
    const BroadArray& getBroadBandCorrelation() const noexcept { return broadBandCorrelation; }
    double getAnalysisSampleRate() const noexcept { return analysisSampleRate; }

    bool isCapturing() const noexcept { return capturing; }
    int getCapturedFrames() const noexcept { return capturedFrames; }
    // With the frame count, sums and squares give mean and variance without storing frames: values
    // 2 and 4 give 6 and 20, so the mean is 3 and the variance 20 / 2 - 9 = 1. The count can be 0,
    // so test it before dividing.
    const std::array<double, numThirdOctaveBands>& getCaptureSums() const noexcept { return captureSums; }
    const std::array<double, numThirdOctaveBands>& getCaptureSumsOfSquares() const noexcept { return captureSquares; }
    double getCaptureLowEndCrestSum() const noexcept { return captureLowEndCrestSum; }

    //==============================================================================
    static juce::String bandName (int broadBandIndex);
    // One more edge than bands: band i lies between edge i and edge i + 1.
    static const std::array<float, numBroadBands + 1>& broadBandEdges();
    static const BandArray& thirdOctaveCentres();
    /** The broad band that holds a frequency: below 250 Hz is 0, 8000 Hz and up is 3. */
    static int broadBandForFrequency (double hz) noexcept;

private:
    int ringUsed() const noexcept;
    void runCrestMeter (const float* left, const float* right, int numSamples);
    void designLowEndFilter();
    void analyseFrame();
    void updateDisplay (const float* left, const float* right, double binWidth);
    void updateAverages (const BandArray& frameLevels);
    void addToCapture (const BandArray& frameLevels);
    void decayDisplay();

    // Ring shared with the audio thread.
    std::atomic<int> readIndex { 0 }, writeIndex { 0 };
    std::vector<float> ringLeft, ringRight;
    std::atomic<double> inputSampleRate { 44100.0 };
    std::atomic<float> vocalReferenceLevel { 0.0f };

    // Everything below belongs to the analysis thread.
    std::vector<float> frameLeft, frameRight;
    int frameFill = 0;
    // The analysis thread's own rate, a plain double because the audio thread uses the atomic
    // inputSampleRate instead.
    double analysisSampleRate = 44100.0;
    juce::dsp::FFT fft { fftOrder };
    // The last argument scales the Hann window so that its samples average 1, which makes up for
    // the level the taper takes away.
    juce::dsp::WindowingFunction<float> window { (size_t) frameSize, juce::dsp::WindowingFunction<float>::hann, true };
    std::vector<float> workLeft, workRight;
    std::vector<float> pieceLeft, pieceRight;

    AveragingMode averagingMode = twoSeconds;
    std::array<double, numThirdOctaveBands> averagedPowers {};
    int averagedFrameCount = 0;
    bool averageValid = false;
    int silentFrameCount = 0;
    int idleTickCount = 0;

    BandArray bandLevelsDb {};
    BroadArray broadBandLevelsDb {};
    DisplayArray displayBars {}, displayPeaks {};
    std::array<int, numDisplayBands> peakHoldCounters {};

    double lowEndState[2] { 0.0, 0.0 };
    double lowEndDesignRate = 0.0;
    double lowEndB0 = 0.0, lowEndB1 = 0.0, lowEndB2 = 0.0, lowEndA1 = 0.0, lowEndA2 = 0.0;

    double crestSumSquares = 0.0, crestPeak = 0.0, crestLowSumSquares = 0.0, crestLowPeak = 0.0;
    int crestCount = 0;

    bool signalPresent = false;
    float levelDb = -90.0f;
    float vocalBalanceDb = 0.0f;
    float vocalBalance = 0.5f;
    bool vocalReferenceUsed = false;
    float crestDb = 10.0f;
    float lowEndCrestDb = 10.0f;
    float dynamicsAmount = 0.5f;
    float peakDb = -90.0f;
    float stereoWidth = 0.0f;
    float correlation = 1.0f;
    BroadArray broadBandWidth {};
    BroadArray broadBandCorrelation {};

    bool capturing = false;
    std::array<double, numThirdOctaveBands> captureSums {}, captureSquares {};
    double captureLowEndCrestSum = 0.0;
    int capturedFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonalBalanceAnalyser)
};
} // namespace hxv
