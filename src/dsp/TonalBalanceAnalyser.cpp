/*
 * Measures the tonal balance, stereo image, vocal balance and dynamics of a stereo stream. One
 * thread pushes samples into a lock-free ring; another calls update(), which drains it in pieces
 * of at most one hop. Each piece goes through a time-domain crest meter and then into
 * half-overlapping frames, and a frame loud enough to pass the level gate is transformed once to
 * feed the band averages, display bars, stereo figures and vocal estimate. The two threads share
 * the ring, its two indices and a few atomics. The results are plain members written on the
 * update() side, so discarding, resetting and changing modes belong on that side too.
 */
#include "dsp/TonalBalanceAnalyser.h"

#include <cmath>
#include <cstring>

namespace hxv
{
namespace
{
constexpr double powerScale = 1.0 / 4194304.0; // 2^-22: a full-scale sine's bin reads 1
// The bin loops run from 1 to this index, so DC and the Nyquist bin are left out.
constexpr int lastUsableBin = TonalBalanceAnalyser::frameSize / 2 - 1;
// Counts consecutive frames under the level gate; one louder frame restarts the count.
constexpr int silentFramesForNoSignal = 13;
// Counts consecutive update() calls that find the ring empty, so the time it stands for depends on
// how often the caller ticks.
constexpr int idleTicksForNoSignal = 24;
// Share of the remaining gap closed per analysed frame: after 10 frames about 8% of a step is left
// (0.78^10).
constexpr float smoothing = 0.22f;

// The value returned for infinite has no effect on the result, because updateAverages() takes its
// running-mean branch in that mode.
double timeConstantSeconds (TonalBalanceAnalyser::AveragingMode mode) noexcept
{
    switch (mode)
    {
        case TonalBalanceAnalyser::live: return 0.35;
        case TonalBalanceAnalyser::fiveSeconds: return 5.0;
        case TonalBalanceAnalyser::tenSeconds: return 10.0;
        case TonalBalanceAnalyser::twoSeconds:
        case TonalBalanceAnalyser::infinite:
        default: return 2.0;
    }
}

// Equal mid and side power, as from unrelated channels of equal level, already gives 1, and
// anything wider is clamped there. Mid 3 and side 1 give sqrt(0.25) * 1.414 = 0.71. Near-silence
// reads as 0, which also avoids dividing by zero.
float widthOf (double mid, double side) noexcept
{
    if (mid + side <= 1.0e-11)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (float) (std::sqrt (side / (mid + side)) * 1.41421356));
}

// Identical channels give 1 and inverted ones -1. When either channel is silent the norm is zero
// and the result is 1, the same neutral value that reset() sets.
float correlationOf (double cross, double left, double right) noexcept
{
    const double norm = std::sqrt (left * right);
    if (norm <= 1.0e-11)
        return 1.0f;
    return juce::jlimit (-1.0f, 1.0f, (float) (cross / norm));
}

// Power sums over a group of bins; cross is the real part of left times conjugated right, so it
// goes negative for opposed phases.
struct StereoSums
{
    double mid = 0.0, side = 0.0, left = 0.0, right = 0.0, cross = 0.0;
};
} // namespace

//==============================================================================
const TonalBalanceAnalyser::BandArray& TonalBalanceAnalyser::thirdOctaveCentres()
{
    static const BandArray centres { 20.0f, 25.0f, 31.5f, 40.0f, 50.0f, 63.0f, 80.0f, 100.0f,
                                     125.0f, 160.0f, 200.0f, 250.0f, 315.0f, 400.0f, 500.0f, 630.0f,
                                     800.0f, 1000.0f, 1250.0f, 1600.0f, 2000.0f, 2500.0f, 3150.0f, 4000.0f,
                                     5000.0f, 6300.0f, 8000.0f, 10000.0f, 12500.0f, 16000.0f, 20000.0f };
    return centres;
}

const std::array<float, TonalBalanceAnalyser::numBroadBands + 1>& TonalBalanceAnalyser::broadBandEdges()
{
    // broadBandForFrequency() repeats the three inner edges as literals, so both places must
    // change together.
    static const std::array<float, numBroadBands + 1> edges { 20.0f, 250.0f, 2000.0f, 8000.0f, 20000.0f };
    return edges;
}

juce::String TonalBalanceAnalyser::bandName (int broadBandIndex)
{
    switch (broadBandIndex)
    {
        case 0: return "Low";
        case 1: return "Low-Mid";
        case 2: return "High-Mid";
        case 3: return "High";
        default: return {};
    }
}

// A lower edge belongs to the band above it: 250.0 gives 1. Frequencies below 20 Hz or above 20
// kHz are not rejected but land in the first or last band.
int TonalBalanceAnalyser::broadBandForFrequency (double hz) noexcept
{
    if (hz < 250.0)
        return 0;
    if (hz < 2000.0)
        return 1;
    if (hz < 8000.0)
        return 2;
    return 3;
}

//==============================================================================
TonalBalanceAnalyser::TonalBalanceAnalyser()
    : ringLeft ((size_t) ringCapacity, 0.0f),
      ringRight ((size_t) ringCapacity, 0.0f),
      frameLeft ((size_t) frameSize, 0.0f),
      frameRight ((size_t) frameSize, 0.0f),
      workLeft ((size_t) frameSize * 2, 0.0f),
      workRight ((size_t) frameSize * 2, 0.0f),
      pieceLeft ((size_t) hopSize, 0.0f),
      pieceRight ((size_t) hopSize, 0.0f)
{
    broadBandCorrelation.fill (1.0f);
    reset();
}

// Producer side of the ring: only this method moves writeIndex forward, so it must not run on two
// threads at once. It neither locks nor allocates.
void TonalBalanceAnalyser::pushSamples (const float* left, const float* right, int numSamples,
                                        double sampleRate) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return;

    // A rate of 8000 or less is ignored and the last accepted one stays in force.
    if (sampleRate > 8000.0)
        inputSampleRate.store (sampleRate, std::memory_order_relaxed);

    // Mono input is measured as two equal channels, giving width 0 and correlation 1.
    if (right == nullptr)
        right = left;

    // The producer owns writeIndex, so a relaxed load is enough. The acquire on readIndex pairs
    // with the consumer's release, so slots are overwritten only after they have been copied out.
    const int write = writeIndex.load (std::memory_order_relaxed);
    const int read = readIndex.load (std::memory_order_acquire);
    int used = write - read;
    if (used < 0)
        used += ringCapacity;

    // One slot stays empty so that equal indices can only mean an empty ring. With a capacity of 8
    // and 5 used, 2 samples fit. The tail of a block that does not fit is dropped.
    const int count = juce::jmin (numSamples, ringCapacity - 1 - used);
    if (count <= 0)
        return;

    // The copy is split where the ring wraps: capacity 8, write 6 and count 4 put two samples at
    // the end and two at the start.
    const int first = juce::jmin (count, ringCapacity - write);
    std::memcpy (ringLeft.data() + write, left, sizeof (float) * (size_t) first);
    std::memcpy (ringRight.data() + write, right, sizeof (float) * (size_t) first);
    if (count > first)
    {
        std::memcpy (ringLeft.data(), left + first, sizeof (float) * (size_t) (count - first));
        std::memcpy (ringRight.data(), right + first, sizeof (float) * (size_t) (count - first));
    }

    // Published after the copies, with release order, so a consumer that sees the new index also
    // sees the samples behind it.
    writeIndex.store ((write + count) % ringCapacity, std::memory_order_release);
}

void TonalBalanceAnalyser::setVocalReferenceLevel (float linearRms) noexcept
{
    vocalReferenceLevel.store (linearRms, std::memory_order_relaxed);
}

// For the consumer side only: it trusts its own readIndex with a relaxed load and acquires
// writeIndex so the counted samples are readable.
int TonalBalanceAnalyser::ringUsed() const noexcept
{
    int used = writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_relaxed);
    return used < 0 ? used + ringCapacity : used;
}

//==============================================================================
void TonalBalanceAnalyser::discardInput()
{
    // Skips everything queued by moving the read index up to the write index, which leaves the
    // producer's index alone. Emptying the frame as well keeps old samples from being joined to
    // new ones.
    readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
    frameFill = 0;
}

void TonalBalanceAnalyser::setAveragingMode (AveragingMode mode)
{
    if (mode == averagingMode)
        return;

    // averagedPowers is kept, so a switch to a timed mode glides on from the current average
    // instead of jumping.
    averagingMode = mode;
    if (mode == infinite)
        averagedFrameCount = 0; // the next frame starts the running mean afresh
}

// With averageValid cleared, the next frame that passes the gate becomes the average outright, so
// no blend with the zeroed powers occurs.
void TonalBalanceAnalyser::clearResults()
{
    averagedPowers.fill (0.0);
    bandLevelsDb.fill (0.0f);
    broadBandLevelsDb.fill (0.0f);
    averagedFrameCount = 0;
    averageValid = false;
    silentFrameCount = 0;
}

// Returns measurements and display to their idle values. The averaging mode, input sample rate and
// vocal reference level are settings and survive.
void TonalBalanceAnalyser::reset()
{
    discardInput();
    std::fill (frameLeft.begin(), frameLeft.end(), 0.0f);
    std::fill (frameRight.begin(), frameRight.end(), 0.0f);
    clearResults();
    displayBars.fill (0.0f);
    displayPeaks.fill (0.0f);
    peakHoldCounters.fill (0);
    lowEndState[0] = lowEndState[1] = 0.0;
    crestSumSquares = crestPeak = crestLowSumSquares = crestLowPeak = 0.0;
    crestCount = 0;
    capturing = false;
    capturedFrames = 0;
    idleTickCount = 0;

    signalPresent = false;
    levelDb = -90.0f;
    vocalBalanceDb = 0.0f;
    // The middle of the scale, matching 0 dB: (0 + 12) / 24.
    vocalBalance = 0.5f;
    vocalReferenceUsed = false;
    crestDb = 10.0f;
    lowEndCrestDb = 10.0f;
    dynamicsAmount = 0.5f;
    peakDb = -90.0f;
    stereoWidth = 0.0f;
    correlation = 1.0f;
    broadBandWidth.fill (0.0f);
    broadBandCorrelation.fill (1.0f);
}

// Starts a fresh capture. Frames are added at the end of analyseFrame(), so those under the level
// gate never count.
void TonalBalanceAnalyser::startCapture()
{
    capturing = true;
    captureSums.fill (0.0);
    captureSquares.fill (0.0);
    captureLowEndCrestSum = 0.0;
    capturedFrames = 0;
}

//==============================================================================
bool TonalBalanceAnalyser::update()
{
    // Picked up before any samples are processed, since filter design, window length and bin
    // spacing all derive from analysisSampleRate.
    const double rate = inputSampleRate.load (std::memory_order_relaxed);
    if (rate > 8000.0)
        analysisSampleRate = rate;

    int available = ringUsed();
    if (available == 0)
    {
        // Brief gaps between pushes keep the last readings; only a run of empty calls declares the
        // signal gone.
        if (++idleTickCount >= idleTicksForNoSignal)
        {
            signalPresent = false;
            levelDb = -90.0f;
        }
        decayDisplay();
        return false;
    }

    idleTickCount = 0;
    // Bounds the work of one call. Whatever is left over, or arrives meanwhile, waits in the ring
    // for the next call.
    int remaining = juce::jmin (available, maxSamplesPerUpdate);
    bool analysed = false;

    while (remaining > 0)
    {
        const int n = juce::jmin (remaining, hopSize);
        const int read = readIndex.load (std::memory_order_relaxed);
        const int first = juce::jmin (n, ringCapacity - read);
        std::memcpy (pieceLeft.data(), ringLeft.data() + read, sizeof (float) * (size_t) first);
        std::memcpy (pieceRight.data(), ringRight.data() + read, sizeof (float) * (size_t) first);
        if (n > first)
        {
            std::memcpy (pieceLeft.data() + first, ringLeft.data(), sizeof (float) * (size_t) (n - first));
            std::memcpy (pieceRight.data() + first, ringRight.data(), sizeof (float) * (size_t) (n - first));
        }
        // Hands the slots back to the producer, which may overwrite them at once, so from here on
        // only the piece buffers are read.
        readIndex.store ((read + n) % ringCapacity, std::memory_order_release);

        // Runs on the pieces rather than the frames, because frames overlap and would count
        // samples twice.
        runCrestMeter (pieceLeft.data(), pieceRight.data(), n);

        int offset = 0;
        while (offset < n)
        {
            // A piece may straddle the end of a frame; the rest then goes into the next frame on
            // the following pass.
            const int m = juce::jmin (n - offset, frameSize - frameFill);
            std::memcpy (frameLeft.data() + frameFill, pieceLeft.data() + offset, sizeof (float) * (size_t) m);
            std::memcpy (frameRight.data() + frameFill, pieceRight.data() + offset, sizeof (float) * (size_t) m);
            frameFill += m;
            offset += m;

            if (frameFill == frameSize)
            {
                analyseFrame();
                // The newer half becomes the older half of the next frame. After the first full
                // frame, each further hop of input therefore completes another one.
                std::memmove (frameLeft.data(), frameLeft.data() + hopSize, sizeof (float) * (size_t) hopSize);
                std::memmove (frameRight.data(), frameRight.data() + hopSize, sizeof (float) * (size_t) hopSize);
                frameFill = hopSize;
                analysed = true;
            }
        }

        remaining -= n;
    }

    // True also when the analysed frames were too quiet to pass the gate.
    return analysed;
}

// Runs once per empty update(), in place of updateDisplay(). Peaks wait out their hold counter
// before they start to fall.
void TonalBalanceAnalyser::decayDisplay()
{
    for (int j = 0; j < numDisplayBands; ++j)
    {
        displayBars[(size_t) j] *= 0.9f;
        if (peakHoldCounters[(size_t) j] > 0)
            --peakHoldCounters[(size_t) j];
        else
            displayPeaks[(size_t) j] *= 0.95f;

        // Multiplying alone would never reach zero. A full bar drops under this limit after about
        // 59 calls and then snaps to 0.
        if (displayBars[(size_t) j] < 0.002f)
            displayBars[(size_t) j] = 0.0f;
        if (displayPeaks[(size_t) j] < 0.002f)
            displayPeaks[(size_t) j] = 0.0f;
    }
}

//==============================================================================
void TonalBalanceAnalyser::designLowEndFilter()
{
    // Butterworth low-pass at 250 Hz (cookbook, Q = 1/sqrt 2) for the low-end crest meter.
    const double w0 = juce::MathConstants<double>::twoPi * 250.0 / analysisSampleRate;
    // Every coefficient is divided by a0, so the filter loop needs no division and the gain at DC
    // is exactly 1.
    const double c = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * 0.70710678118654752);
    const double a0 = 1.0 + alpha;
    lowEndB0 = (1.0 - c) / 2.0 / a0;
    lowEndB1 = (1.0 - c) / a0;
    lowEndB2 = lowEndB0;
    lowEndA1 = -2.0 * c / a0;
    lowEndA2 = (1.0 - alpha) / a0;
    // The stored state belongs to the old coefficients and would cause a transient with the new
    // ones.
    lowEndState[0] = lowEndState[1] = 0.0;
    lowEndDesignRate = analysisSampleRate;
}

// Measures crest, the peak over the RMS in dB, for the full signal and for its low end. Sums and
// peaks are members, so a window can span many calls and several can finish in one.
void TonalBalanceAnalyser::runCrestMeter (const float* left, const float* right, int numSamples)
{
    if (std::abs (analysisSampleRate - lowEndDesignRate) >= 1.0)
        designLowEndFilter();

    // About 0.3 s, or 14400 samples at 48 kHz.
    const int windowLength = juce::jmax (1024, (int) std::floor (0.3 * analysisSampleRate));

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = left[i];
        const double r = right[i];
        crestSumSquares += (l * l + r * r) * 0.5;
        // The peak is the larger of the two channels while the RMS averages their power, so a
        // one-sided signal reads a higher crest than the same signal in both.
        crestPeak = juce::jmax (crestPeak, std::abs (l), std::abs (r));

        const double mono = (l + r) * 0.5;
        // Transposed direct form II: the order matters, as the first state must use the old second
        // state before that is overwritten.
        const double y = lowEndB0 * mono + lowEndState[0];
        lowEndState[0] = lowEndB1 * mono - lowEndA1 * y + lowEndState[1];
        lowEndState[1] = lowEndB2 * mono - lowEndA2 * y;
        // Flushes the decaying filter tail to zero before it reaches denormal numbers, which can
        // be very slow to compute.
        for (auto& s : lowEndState)
            if (std::abs (s) < 1.0e-20)
                s = 0.0;

        crestLowSumSquares += y * y;
        crestLowPeak = juce::jmax (crestLowPeak, std::abs (y));

        if (++crestCount < windowLength)
            continue;

        const double rms = std::sqrt (crestSumSquares / windowLength);
        const double lowRms = std::sqrt (crestLowSumSquares / windowLength);

        // Windows below -80 dB leave the previous readings in place. The same limit guards the
        // low-end division further down.
        if (rms > 0.0001)
        {
            // A sine of peak 1 and RMS 0.707 gives 3 dB. Taking the larger of RMS and peak keeps
            // rounding from making the ratio fall below 1.
            const auto crest = juce::jlimit (0.0f, 24.0f, (float) (20.0 * std::log10 (juce::jmax (rms, crestPeak) / rms)));
            // Without a present signal the old value is stale, so the new crest replaces it
            // instead of being smoothed in.
            crestDb = signalPresent ? crestDb + (crest - crestDb) * 0.28f : crest;
            peakDb = (float) (20.0 * std::log10 (juce::jmax (crestPeak, 1.0e-6)));
            levelDb = (float) (20.0 * std::log10 (rms));
            // Maps a crest of 4 dB to 0 and 18 dB to 1, so 11 dB reads 0.5. It uses this window's
            // crest, not the smoothed one.
            dynamicsAmount = juce::jlimit (0.0f, 1.0f, (crest - 4.0f) / 14.0f);
        }

        if (lowRms > 0.0001)
        {
            const auto crest = juce::jlimit (0.0f, 24.0f,
                                             (float) (20.0 * std::log10 (juce::jmax (lowRms, crestLowPeak) / lowRms)));
            lowEndCrestDb = signalPresent ? lowEndCrestDb + (crest - lowEndCrestDb) * 0.25f : crest;
        }

        crestSumSquares = crestPeak = crestLowSumSquares = crestLowPeak = 0.0;
        crestCount = 0;
    }
}

//==============================================================================
void TonalBalanceAnalyser::analyseFrame()
{
    double meanSquare = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        const double l = frameLeft[(size_t) i];
        const double r = frameRight[(size_t) i];
        meanSquare += (l * l + r * r) * 0.5;
    }
    const double frameRms = std::sqrt (meanSquare / frameSize);
    levelDb = (float) (20.0 * std::log10 (juce::jmax (frameRms, 1.0e-6)));

    // The gate stops quiet frames before they reach the averages, display, stereo figures or
    // capture, which all hold their values. The presence flag falls only after a run of such
    // frames.
    if (levelDb < -64.0f)
    {
        if (++silentFrameCount >= silentFramesForNoSignal)
            signalPresent = false;
        return;
    }
    silentFrameCount = 0;
    signalPresent = true;

    // Window and transform work in place on buffers twice the frame length, so the frame is
    // copied: its newer half is still needed for the next overlap.
    for (auto* work : { &workLeft, &workRight })
        std::fill (work->begin() + frameSize, work->end(), 0.0f);
    std::memcpy (workLeft.data(), frameLeft.data(), sizeof (float) * (size_t) frameSize);
    std::memcpy (workRight.data(), frameRight.data(), sizeof (float) * (size_t) frameSize);
    window.multiplyWithWindowingTable (workLeft.data(), (size_t) frameSize);
    window.multiplyWithWindowingTable (workRight.data(), (size_t) frameSize);
    fft.performRealOnlyForwardTransform (workLeft.data(), true);
    fft.performRealOnlyForwardTransform (workRight.data(), true);

    const float* L = workLeft.data();
    const float* R = workRight.data();
    // The transform leaves interleaved pairs, with the real part of bin k at 2k and the imaginary
    // part at 2k + 1.
    auto binPower = [] (const float* x, int k)
    {
        const double re = x[2 * k], im = x[2 * k + 1];
        return (re * re + im * im) * powerScale;
    };

    const double delta = analysisSampleRate / frameSize;
    const auto& centres = thirdOctaveCentres();
    // Half a third-octave, about 1.122: the 1000 Hz band runs from 891 to 1122 Hz.
    const double edgeFactor = std::pow (2.0, 1.0 / 6.0);

    // Third-octave levels of this frame alone.
    BandArray frameLevels {};
    for (int b = 0; b < numThirdOctaveBands; ++b)
    {
        const double lower = centres[(size_t) b] / edgeFactor;
        const double upper = centres[(size_t) b] * edgeFactor;
        // Rounding outwards gives even a band narrower than one bin something to read; starting no
        // lower than 1 skips DC.
        const int firstBin = juce::jmax (1, (int) std::floor (lower / delta));
        const int lastBin = juce::jmax (firstBin, juce::jmin ((int) std::ceil (upper / delta), lastUsableBin));

        // A band that starts past the half spectrum (low analysis rates) holds no bins.
        double sum = 0.0;
        if (firstBin <= lastUsableBin)
            for (int k = firstBin; k <= lastBin; ++k)
                sum += (binPower (L, k) + binPower (R, k)) * 0.5;

        // The outward rounding takes in too many bins, so the sum is rescaled to the band's true
        // width. With 6 Hz bins the 20 Hz band reads bins 2 to 4 but is only 0.77 bins wide, so
        // the sum is multiplied by 0.77 / 3. A band without bins ends at the -120 dB floor.
        const double bins = lastBin - firstBin + 1;
        frameLevels[(size_t) b] = (float) (10.0 * std::log10 (juce::jmax (1.0e-12, sum * juce::jmax ((upper - lower) / delta, 1.0e-6) / bins)));
    }

    // Stereo and vocal statistics over the audible bins.
    StereoSums overall;
    std::array<StereoSums, numBroadBands> broad {};
    double totalPower = 0.0, vocalEnergy = 0.0;
    for (int k = 1; k <= lastUsableBin; ++k)
    {
        const double hz = k * delta;
        if (hz < 20.0 || hz > 20000.0)
            continue;

        const double lr = L[2 * k], li = L[2 * k + 1], rr = R[2 * k], ri = R[2 * k + 1];
        // Mid is |L+R|^2 / 4 and side |L-R|^2 / 4, so together they equal the mean power of the
        // two channels, the same quantity totalPower adds up.
        const double mid = (((lr + rr) * (lr + rr) + (li + ri) * (li + ri)) * 0.25) * powerScale;
        const double side = (((lr - rr) * (lr - rr) + (li - ri) * (li - ri)) * 0.25) * powerScale;
        const double lp = (lr * lr + li * li) * powerScale;
        const double rp = (rr * rr + ri * ri) * powerScale;
        const double cross = (lr * rr + li * ri) * powerScale;

        for (auto* s : { &overall, &broad[(size_t) broadBandForFrequency (hz)] })
        {
            s->mid += mid;
            s->side += side;
            s->left += lp;
            s->right += rp;
            s->cross += cross;
        }

        totalPower += (lp + rp) * 0.5;
        // Only mid power counts towards the vocal estimate. The narrow range must be tested first,
        // since it lies inside the wider one with the lower weight.
        if (hz >= 900.0 && hz <= 3000.0)
            vocalEnergy += mid * 1.35;
        else if (hz >= 300.0 && hz <= 3500.0)
            vocalEnergy += mid * 0.85;
    }

    updateDisplay (L, R, delta);
    updateAverages (frameLevels);

    // Width and correlation.
    stereoWidth += (widthOf (overall.mid, overall.side) - stereoWidth) * smoothing;
    correlation += (correlationOf (overall.cross, overall.left, overall.right) - correlation) * smoothing;
    for (size_t i = 0; i < (size_t) numBroadBands; ++i)
    {
        const auto& s = broad[i];
        broadBandWidth[i] += (widthOf (s.mid, s.side) - broadBandWidth[i]) * smoothing;
        broadBandCorrelation[i] += (correlationOf (s.cross, s.left, s.right) - broadBandCorrelation[i]) * smoothing;
    }

    // Vocal balance, leaning on the project's vocal audio when the caller supplies it.
    float v = 0.0f;
    // The offset puts 0 dB at a weighted vocal share of about 0.355 of the total power.
    if (totalPower > 1.0e-10)
        v = juce::jlimit (-12.0f, 12.0f,
                          (float) (10.0 * std::log10 (juce::jmax (vocalEnergy / totalPower, 1.0e-10)) + 4.5));

    const float reference = vocalReferenceLevel.load (std::memory_order_relaxed);
    // Both levels must be clearly above silence, which also keeps the division by frameRms valid.
    vocalReferenceUsed = reference > 0.002f && frameRms > 0.002;
    if (vocalReferenceUsed)
    {
        // A reference equal to the frame's RMS gives +4 dB. With a spectral estimate of 0 the
        // blend is then 0.65 * 4 = 2.6 dB.
        const auto x = juce::jlimit (-12.0f, 12.0f, (float) (20.0 * std::log10 (reference / frameRms) + 4.0));
        v = 0.35f * v + 0.65f * x;
    }
    vocalBalanceDb += (v - vocalBalanceDb) * smoothing;
    vocalBalance = juce::jlimit (0.0f, 1.0f, (vocalBalanceDb + 12.0f) / 24.0f);

    if (capturing)
        addToCapture (frameLevels);
}

// Display bars with peak hold.
void TonalBalanceAnalyser::updateDisplay (const float* L, const float* R, double delta)
{
    for (int j = 0; j < numDisplayBands; ++j)
    {
        // Bars are spaced evenly in log frequency over three decades, from 20 Hz to 20 kHz.
        const double lower = 20.0 * std::pow (1000.0, j / (double) numDisplayBands);
        const double upper = 20.0 * std::pow (1000.0, (j + 1) / (double) numDisplayBands);
        int firstBin = (int) std::floor (lower / delta);
        // Low bars can be narrower than a bin; each still reads at least one, so neighbours may
        // show the same bin.
        firstBin = firstBin <= 0 ? 1 : juce::jmin (firstBin, lastUsableBin);
        const int lastBin = juce::jlimit (firstBin, lastUsableBin, (int) std::floor (upper / delta));

        double magnitude = 0.0;
        for (int k = firstBin; k <= lastBin; ++k)
        {
            const double l2 = (double) L[2 * k] * L[2 * k] + (double) L[2 * k + 1] * L[2 * k + 1];
            const double r2 = (double) R[2 * k] * R[2 * k] + (double) R[2 * k + 1] * R[2 * k + 1];
            // A bar shows its strongest bin, not a sum. 2048 squared is 4194304, so the scale
            // agrees with powerScale.
            magnitude = juce::jmax (magnitude, std::sqrt ((l2 + r2) * 0.5) / 2048.0);
        }

        const double value = magnitude > 0.0 ? juce::jmax (20.0 * std::log10 (magnitude), -72.0) : -72.0;
        // -66 dB is the bottom and -2 dB the top, so -34 dB fills half the bar.
        const auto h = juce::jlimit (0.0f, 1.0f, (float) ((value + 66.0) / 64.0));
        auto& bar = displayBars[(size_t) j];
        // Fast rise, slow fall: a step from 0 to 1 reaches 0.55 and then 0.80, while a drop loses
        // only 14% of the gap per frame.
        bar = h > bar ? bar * 0.45f + h * 0.55f : bar * 0.86f + h * 0.14f;

        auto& peak = displayPeaks[(size_t) j];
        auto& hold = peakHoldCounters[(size_t) j];
        // Compares the unsmoothed height, so a peak marker can stand above a bar that is still
        // rising. Each new peak restarts the hold.
        if (h >= peak)
        {
            peak = h;
            hold = 28;
        }
        else if (hold > 0)
        {
            --hold;
        }
        else
        {
            peak *= 0.96f;
        }
    }
}

// Averaging in the power domain, then levels relative to the 80..6300 Hz mean.
void TonalBalanceAnalyser::updateAverages (const BandArray& frameLevels)
{
    const auto& centres = thirdOctaveCentres();
    const double dt = hopSize / juce::jmax (analysisSampleRate, 8000.0);
    // The weight follows the time between frames, keeping the averaging time independent of the
    // sample rate: frames 0.1 s apart with a 2 s constant give 0.049.
    const double expFactor = 1.0 - std::exp (-dt / timeConstantSeconds (averagingMode));
    for (int b = 0; b < numThirdOctaveBands; ++b)
    {
        // Powers, not decibels, are averaged: equal parts of 0 and -20 dB give about -3 dB, not
        // -10.
        const double p = std::pow (10.0, frameLevels[(size_t) b] / 10.0);
        auto& avg = averagedPowers[(size_t) b];
        if (! averageValid)
            avg = p;
        else if (averagingMode == infinite)
            avg += (p - avg) / (averagedFrameCount + 1);
        else
            avg += (p - avg) * expFactor;
    }
    // Flag and count change only after the loop so that every band uses the same divisor. With a
    // count of 2, the third frame closes a third of the gap.
    if (! averageValid)
    {
        averageValid = true;
        averagedFrameCount = 1;
    }
    else if (averagingMode == infinite)
    {
        ++averagedFrameCount;
    }

    // Subtracting the mean removes overall loudness: a gain change shifts every band and the mean
    // alike, as long as no band sits on the -120 dB floor.
    BandArray averagedDb {};
    double mean = 0.0;
    for (int b = 0; b < numThirdOctaveBands; ++b)
    {
        averagedDb[(size_t) b] = (float) (10.0 * std::log10 (juce::jmax (averagedPowers[(size_t) b], 1.0e-12)));
        if (b >= normalisationFirstBand && b <= normalisationLastBand)
            mean += averagedDb[(size_t) b];
    }
    mean /= (normalisationLastBand - normalisationFirstBand + 1);
    for (int b = 0; b < numThirdOctaveBands; ++b)
        bandLevelsDb[(size_t) b] = (float) (averagedDb[(size_t) b] - mean);

    // A broad level is the plain mean of its third-octave levels in dB, so each counts equally
    // however wide it is in Hz.
    std::array<double, numBroadBands> broadSum {};
    std::array<int, numBroadBands> broadCount {};
    for (int b = 0; b < numThirdOctaveBands; ++b)
    {
        const auto i = (size_t) broadBandForFrequency (centres[(size_t) b]);
        broadSum[i] += bandLevelsDb[(size_t) b];
        ++broadCount[i];
    }
    for (size_t i = 0; i < (size_t) numBroadBands; ++i)
        broadBandLevelsDb[i] = broadCount[i] > 0 ? (float) (broadSum[i] / broadCount[i]) : 0.0f;
}

// Each frame is normalised by its own mean, so loud and quiet passages weigh the same. Sums and
// squares together yield mean and variance per band without storing the frames.
void TonalBalanceAnalyser::addToCapture (const BandArray& frameLevels)
{
    double frameMean = 0.0;
    for (int b = normalisationFirstBand; b <= normalisationLastBand; ++b)
        frameMean += frameLevels[(size_t) b];
    frameMean /= (normalisationLastBand - normalisationFirstBand + 1);

    for (int b = 0; b < numThirdOctaveBands; ++b)
    {
        const double d = frameLevels[(size_t) b] - frameMean;
        captureSums[(size_t) b] += d;
        captureSquares[(size_t) b] += d * d;
    }
    ++capturedFrames;
    // Adds the latest smoothed reading, which can repeat over several frames because the crest
    // meter updates once per window.
    captureLowEndCrestSum += lowEndCrestDb;
}
} // namespace hxv
