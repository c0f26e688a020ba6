/*
 * Holds the sound font voice loops to slow scalar models: the interpolated read, the low-pass
 * filters run side by side, the stereo mix and the low-pass coefficients. The read through loops
 * and ends is compared within a small tolerance with a model that keeps its position in long
 * double; the wide runs, filters, mix and coefficients must match exactly. Where builds are tested
 * one by one, a table pairs a function pointer with its availability, and builds the processor
 * can't run are skipped without failing. Inputs come from generators with fixed seeds, and several
 * output buffers are filled beforehand with a value outside the expected range, so frames left
 * unwritten or written too far show up.
 */
#include "instruments/SoundFontVoiceLoops.h"
#include "instruments/SoundFontVoiceLoopsAvx2.h"
#include "instruments/SoundFontVoiceLoopsAvx512.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace hxv;
using SoundFontVoiceLoops::SampleSource;

namespace
{
// One whole sample, measured in the units of a position's 64-bit fraction. Dividing a fraction by
// it gives a part of a sample: 2^63 becomes 0.5.
constexpr long double twoTo64 = 18446744073709551616.0L;

// The seed is fixed, so a given size yields the same values on each call. Neighbouring noise
// samples are unrelated, so reading one index too far gives a large error, where a smooth wave
// would nearly hide it.
std::vector<float> noisePool (int size)
{
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> pool ((size_t) size);
    for (auto& s : pool)
        s = value (rng);
    return pool;
}

/** The read loop in its plainest form, with the position kept in long double. */
int referenceRead (const SampleSource& source, long double ratio, long double& position, float* out, int frames)
{
    // Equal loop points, such as the 0 and 0 of the one-shot cases, mean no loop.
    const bool looping = source.loopStart < source.loopEnd;
    int i = 0;
    // Running out of source ends the block early; the returned count tells the caller how many
    // frames were written, and the rest of out is left as it was.
    for (; i < frames && position < (long double) source.end; ++i)
    {
        const auto index = (uint32_t) position;
        // The loop's last sample is itself played, then blends into its first. With a loop of 1000
        // to 1100, position 1100.25 takes three quarters of sample 1100 and one quarter of sample
        // 1000.
        uint32_t partner = looping && index >= source.loopEnd ? source.loopStart : index + 1;
        // The pool's last sample has no right neighbour, so it is its own partner and the output
        // holds its value instead of reading past the pool.
        if (partner > source.lastIndex)
            partner = index;
        const float alpha = (float) (position - index);
        out[i] = source.pool[index] + alpha * (source.pool[partner] - source.pool[index]);
        position += ratio;
        // The loop is loopEnd - loopStart + 1 samples long, as both ends are played: with 1000 to
        // 1100, position 1101.3 goes back 101 to 1000.3. Only one length is taken off per frame,
        // so a position that starts far past the loop comes back in steps: 1200.5 plus 0.8 gives
        // 1201.3, then 1100.3.
        if (looping && position >= (long double) source.loopEnd + 1.0L)
            position -= (long double) (source.loopEnd - source.loopStart) + 1.0L;
    }
    return i;
}

/** The wide loops' frame from a 32.32 phase: the weight is the fraction's top 24 bits. */
float wideLoopFrame (const float* pool, uint64_t phase)
{
    // The phase's upper 32 bits are the index. There is no loop or pool edge handling here, so the
    // caller must keep index + 1 inside the pool.
    const float left = pool[(uint32_t) (phase >> 32)], right = pool[(uint32_t) (phase >> 32) + 1];
    // A float holds 24 bits exactly, and scaling by 2^-24 doesn't round, so alpha is exact. A
    // fraction of 0x80000000 shifts down to 8388608, which gives 0.5.
    const float alpha = (float) ((uint32_t) phase >> 8) * (1.0f / 16777216.0f);
    return left + alpha * (right - left);
}

/** Floats that end where a page the process may not read begins, so a read past them stops the test. */
class PoolBeforeAGuardPage
{
public:
    explicit PoolBeforeAGuardPage (const std::vector<float>& values)
    {
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        const size_t bytes = values.size() * sizeof (float);
        // Rounds the floats up to whole pages and adds one for the guard. With 4096-byte pages,
        // 2048 floats fill 8192 bytes, so length is 12288.
        length = (bytes + page - 1) / page * page + page;
        auto* base = static_cast<char*> (mmap (nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // A failed mapping leaves floats null; the test asserts on data() before it reads
        // anything.
        if (base == MAP_FAILED)
            return;
        mapping = base;
        mprotect (base + length - page, page, PROT_NONE);
        // Any slack from the rounding goes in front of the floats, so the last one ends exactly
        // where the guard page begins.
        floats = reinterpret_cast<float*> (base + length - page - bytes);
        std::memcpy (floats, values.data(), bytes);
    }

    ~PoolBeforeAGuardPage()
    {
        if (mapping != nullptr)
            munmap (mapping, length);
    }

    const float* data() const noexcept { return floats; }

private:
    // Start of the whole mapping, which munmap needs along with length. floats usually can't serve
    // for that, since it points past any slack at the front.
    void* mapping = nullptr;
    size_t length = 0;
    float* floats = nullptr;
};

/** The filter as one voice alone runs it. */
void referenceLowpass (SoundFontLowpass& f, float* x, int frames)
{
    // The numerator is a0, a1, a0, so a0 is used again for the oldest input. The state lives in f
    // and carries on from block to block.
    for (int i = 0; i < frames; ++i)
    {
        const float s = x[i];
        // y stays in double for the state updates below and is rounded to float only for the
        // output. Feeding the rounded value back would change the later bits.
        const double y = s * f.a0 + f.z1;
        // z1 needs z2 from the previous sample, so it has to be updated before z2 is overwritten.
        f.z1 = s * f.a1 + f.z2 - f.b1 * y;
        f.z2 = s * f.a0 - f.b2 * y;
        x[i] = (float) y;
    }
}
} // namespace

TEST (SoundFontVoiceLoops, ReadingFollowsTheExactPositionThroughLoopsEndsAndThePoolEdge)
{
    const auto pool = noisePool (4000);
    struct Case
    {
        const char* name;
        // end is one past the last position that may be read, whereas loopEnd is the last sample
        // inside the loop.
        uint32_t end, loopStart, loopEnd;
        double start, ratio;
        int block, blocks;
    };
    // The second case has 19.7 samples left at a step of 1.31, so it writes 16 of its 64 frames.
    // The third writes 7, from 3996.5 to 3999.5, and its last two frames both hold sample 3999.
    const Case cases[] = {
        { "one-shot", 3000, 0, 0, 100.25, 0.7373, 64, 20 },
        { "one-shot ending within a block", 3000, 0, 0, 2980.3, 1.31, 64, 2 },
        { "the pool's last sample", 4000, 0, 0, 3996.5, 0.5, 64, 1 },
        { "loop, below unity", 3000, 1000, 1100, 1090.2, 0.91, 64, 40 },
        { "loop, odd blocks", 3000, 1000, 1100, 1001.0, 1.0594630943592953, 37, 60 },
        { "loop, single frames", 3000, 1000, 1100, 1099.75, 0.25, 1, 500 },
        { "loop shorter than a step", 3000, 500, 502, 500.0, 2.7, 64, 10 },
        { "high pitch", 3000, 100, 2000, 150.0, 150.5, 64, 5 },
        { "starting past the loop", 3000, 1000, 1100, 1200.5, 0.8, 64, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleSource source;
        source.pool = pool.data();
        source.lastIndex = (uint32_t) pool.size() - 1;
        source.end = c.end;
        source.loopStart = c.loopStart;
        source.loopEnd = c.loopEnd;

        const auto step = SoundFontVoiceLoops::stepFor (c.ratio);
        // The model's ratio is rebuilt from the step the loop really uses, so rounding inside
        // stepFor doesn't count as a reading error.
        const long double ratio = step.index + step.fraction / twoTo64;
        // The start is split into a whole index and a fraction scaled by 2^64: 1099.75 becomes
        // index 1099 and a fraction of three quarters of 2^64. The model's position is then taken
        // from this same pair, so both begin at the same place.
        SoundFontReadPosition position { (uint32_t) c.start, (uint64_t) ((c.start - std::floor (c.start)) * 18446744073709551616.0) };
        long double expectedPosition = position.index + position.fraction / twoTo64;

        for (int b = 0; b < c.blocks; ++b)
        {
            // Interpolated noise stays within -1 to 1, so a frame that is counted but never
            // written keeps its 9 and fails the comparison.
            std::vector<float> got ((size_t) c.block, 9.0f), expected ((size_t) c.block, 9.0f);
            const int frames = SoundFontVoiceLoops::readInterpolated (source, step, position, got.data(), c.block);
            const int expectedFrames = referenceRead (source, ratio, expectedPosition, expected.data(), c.block);
            ASSERT_EQ (frames, expectedFrames) << "block " << b;
            for (int i = 0; i < frames; ++i)
                ASSERT_NEAR (got[(size_t) i], expected[(size_t) i], 2e-6f) << "block " << b << " frame " << i;
            // A short block means the source has ended, so there is nothing left to read and the
            // position isn't compared.
            if (frames < c.block)
                break;
            // The position is handed on to the next block, so an error here would grow over the
            // blocks. Checking it by itself catches a drift still too small to show in the
            // samples.
            ASSERT_NEAR ((double) (position.index + position.fraction / twoTo64 - expectedPosition), 0.0, 1e-9) << "block " << b;
        }
    }
}

TEST (SoundFontVoiceLoops, EveryWideReadGivesThePlainBuildsFramesToTheLastBit)
{
    const auto pool = noisePool (4000);
    using Read = int (*) (const float*, uint64_t, uint64_t, float*, int);
    struct Build
    {
        const char* name;
        bool available;
        Read run;
        int multiple; // the frames it writes are a multiple of this
        // Cases with a larger ratio are skipped for this build, so the step of 150 runs only with
        // AVX2.
        double widestStep;
    };
    const Build builds[] = {
        { "AVX2", SoundFontVoiceLoops::Avx2::isAvailable(), SoundFontVoiceLoops::Avx2::readPlainRun, 8, 150.0 },
        { "AVX-512", SoundFontVoiceLoops::Avx512::isAvailable(), SoundFontVoiceLoops::Avx512::readPlainRun, 16, 1.9999999 },
    };
    struct Case
    {
        double start, ratio;
        int frames;
    };
    // These runs neither wrap nor stop at an end, so each case has to stay inside the 4000
    // samples. The longest reach is 1200 + 16 * 150 = 3600.
    const Case cases[] = {
        { 100.0, 1.0, 64 },          { 100.999999, 0.7373, 64 }, { 2.5, 0.0001, 48 },     { 17.3, 1.9999999, 64 },
        { 300.75, 1.9375, 32 },      { 1000.1, 1.5, 40 },        { 0.0, 0.5, 16 },        { 555.5, 1.0594630943592953, 61 },
        { 1200.0, 150.0, 16 },
    };

    for (const auto& build : builds)
    {
        if (! build.available)
            continue;
        for (const auto& c : cases)
        {
            if (c.ratio > build.widestStep)
                continue;
            SCOPED_TRACE (juce::String (build.name) + ", start " + juce::String (c.start) + ", step " + juce::String (c.ratio, 7)
                          + ", " + juce::String (c.frames) + " frames");
            const auto step = SoundFontVoiceLoops::stepFor (c.ratio);
            // The wide runs take a 32.32 step, so the lower half of the 64-bit fraction is
            // dropped. A ratio of 1.5 becomes 0x180000000.
            const uint64_t shortStep = ((uint64_t) step.index << 32) | (step.fraction >> 32);
            const auto phase = ((uint64_t) std::floor (c.start) << 32) | (uint64_t) ((c.start - std::floor (c.start)) * 4294967296.0);

            // The extra float leaves an untouched 9 to check even when the build writes the full
            // number of frames.
            std::vector<float> got ((size_t) c.frames + 1, 9.0f);
            const int written = build.run (pool.data(), phase, shortStep, got.data(), c.frames);
            // The rest is left to the caller: of 61 frames, the build with a multiple of 8 writes
            // 56 and the one with 16 writes 48.
            EXPECT_EQ (written, c.frames / build.multiple * build.multiple);
            // Integer phases add without rounding, so start plus i steps is the same phase that i
            // single additions would reach.
            for (int i = 0; i < written; ++i)
                ASSERT_EQ (got[(size_t) i], wideLoopFrame (pool.data(), phase + (uint64_t) i * shortStep)) << "frame " << i;
            EXPECT_EQ (got[(size_t) written], 9.0f); // nothing past what it says it wrote
        }
    }
}

TEST (SoundFontVoiceLoops, ABlockNearThePoolsEndReadsNothingPastIt)
{
    // The pool's last float sits right before a page that may not be read: a wide loop that fetched past
    // the pool would stop the test. Blocks end just below the pool's last sample, or run into it.
    const auto values = noisePool (2048);
    const PoolBeforeAGuardPage pool (values);
    ASSERT_NE (pool.data(), nullptr);

    SampleSource source;
    source.pool = pool.data();
    source.lastIndex = (uint32_t) values.size() - 1;
    source.end = (uint32_t) values.size();
    // The model reads the same values from the ordinary vector, so only the loop under test
    // touches the guarded copy.
    SampleSource reference = source;
    reference.pool = values.data();

    for (const double before : { 1.5, 0.0, -20.0 }) // samples left before the last one once the block ends
        for (const double ratio : { 0.5, 1.0, 1.31, 1.99 })
            for (const int frames : { 64, 48, 16, 13 })
            {
                SCOPED_TRACE ("step " + juce::String (ratio) + ", " + juce::String (frames) + " frames, "
                              + juce::String (before) + " before the end");
                const auto step = SoundFontVoiceLoops::stepFor (ratio);
                // Places the start so that the position after the block lies the given distance
                // below index 2047. With 64 frames at step 1, 1.5 before the end starts at 1981.5.
                // The -20 case starts at 2003 and runs out after 45 frames; with 16 frames it
                // starts at 2051, already past the end, and both sides must write none.
                const double start = (double) source.lastIndex - before - ratio * frames;
                SoundFontReadPosition position { (uint32_t) start, (uint64_t) ((start - std::floor (start)) * 18446744073709551616.0) };
                long double expectedPosition = position.index + position.fraction / twoTo64;

                std::vector<float> got ((size_t) frames), expected ((size_t) frames);
                const int written = SoundFontVoiceLoops::readInterpolated (source, step, position, got.data(), frames);
                const int expectedFrames = referenceRead (reference, step.index + step.fraction / twoTo64, expectedPosition,
                                                          expected.data(), frames);
                ASSERT_EQ (written, expectedFrames);
                for (int i = 0; i < written; ++i)
                    ASSERT_NEAR (got[(size_t) i], expected[(size_t) i], 2e-6f) << "frame " << i;
            }
}

TEST (SoundFontVoiceLoops, LowPassesSideBySideGiveEachVoiceItsOwnOutputToTheLastBit)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> cutoff (0.001, 0.45), resonance (0.05, 1.5);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);

    using Lowpass = void (*) (SoundFontLowpass* const*, float* const*, int, int);
    struct Build
    {
        const char* name;
        bool available;
        Lowpass run;
    };
    // The chosen build and each wide one the processor runs: all must give the plain build's outputs.
    const Build builds[] = {
        { "chosen at run time", true, SoundFontVoiceLoops::lowpass },
        { "AVX2", SoundFontVoiceLoops::Avx2::isAvailable(),
          [] (SoundFontLowpass* const* f, float* const* x, int v, int n) { SoundFontVoiceLoops::Avx2::lowpass (f, x, v, n); } },
        { "AVX-512", SoundFontVoiceLoops::Avx512::isAvailable(),
          [] (SoundFontLowpass* const* f, float* const* x, int v, int n) { SoundFontVoiceLoops::Avx512::lowpass (f, x, v, n); } },
    };

    for (const auto& build : builds)
    {
        if (! build.available)
            continue;
        // Trying each voice count up to 40 gives a build that takes voices in groups both full
        // groups and left-over voices. A single frame also checks that the state is loaded and
        // stored properly around the shortest run.
        for (const int frames : { 64, 37, 1 })
            for (int voices = 1; voices <= 40; ++voices)
            {
                SCOPED_TRACE (juce::String (build.name) + ", " + juce::String (voices) + " voices, " + juce::String (frames) + " frames");
                std::vector<SoundFontLowpass> filters ((size_t) voices), expected;
                std::vector<std::vector<float>> samples ((size_t) voices, std::vector<float> ((size_t) frames));
                for (auto& f : filters)
                {
                    // The cutoff is a part of the sample rate and stays below one half, which
                    // keeps the tangent positive and finite.
                    const double k = std::tan (juce::MathConstants<double>::pi * cutoff (rng)), qInv = resonance (rng);
                    // norm scales the filter to a gain of one for a constant input. With k and
                    // qInv both 1 it is 1/3, so a0 is 1/3, a1 2/3, b1 0 and b2 1/3: the numerator
                    // and the denominator both sum to 4/3.
                    const double norm = 1.0 / (1.0 + k * qInv + k * k);
                    f.a0 = k * k * norm;
                    f.a1 = 2.0 * f.a0;
                    f.b1 = 2.0 * (k * k - 1.0) * norm;
                    f.b2 = (1.0 - k * qInv + k * k) * norm;
                    // Each voice starts from a state of its own, so a build that cleared the state
                    // or mixed up lanes would differ from the first frames on.
                    f.z1 = value (rng) * 0.1;
                    f.z2 = value (rng) * 0.1;
                }
                for (auto& voice : samples)
                    for (auto& s : voice)
                        s = value (rng);

                // The filters and samples are worked in place, so the copies for the model have to
                // be taken before the build runs.
                expected = filters;
                auto expectedSamples = samples;
                for (size_t v = 0; v < filters.size(); ++v)
                    referenceLowpass (expected[v], expectedSamples[v].data(), frames);

                std::vector<SoundFontLowpass*> filterPointers;
                std::vector<float*> samplePointers;
                for (size_t v = 0; v < filters.size(); ++v)
                {
                    filterPointers.push_back (&filters[v]);
                    samplePointers.push_back (samples[v].data());
                }
                build.run (filterPointers.data(), samplePointers.data(), voices, frames);

                for (size_t v = 0; v < filters.size(); ++v)
                {
                    EXPECT_EQ (samples[v], expectedSamples[v]) << "voice " << v;
                    // The state must match as well as the samples, since the next block goes on
                    // from it.
                    EXPECT_EQ (filters[v].z1, expected[v].z1) << "voice " << v;
                    EXPECT_EQ (filters[v].z2, expected[v].z2) << "voice " << v;
                }
            }
    }
}

TEST (SoundFontVoiceLoops, MixingSumsTheVoicesInOrderIntoInterleavedFrames)
{
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);

    // With no voices the expected sums stay at zero, so mix must still write silence over the 7s.
    // The prefilled value also shows up a mix that adds to the buffer instead of replacing it.
    for (const int frames : { 64, 56, 37, 11, 8, 3 })
        for (const int voices : { 0, 1, 5, 33 })
        {
            SCOPED_TRACE (juce::String (voices) + " voices, " + juce::String (frames) + " frames");
            std::vector<std::vector<float>> samples ((size_t) voices, std::vector<float> ((size_t) frames));
            std::vector<const float*> pointers;
            std::vector<float> left, right;
            for (auto& voice : samples)
            {
                for (auto& s : voice)
                    s = value (rng);
                pointers.push_back (voice.data());
                left.push_back (value (rng));
                right.push_back (value (rng));
            }

            std::vector<float> out ((size_t) (2 * frames + 1), 7.0f);
            SoundFontVoiceLoops::mix (pointers.data(), left.data(), right.data(), voices, frames, out.data());

            for (int i = 0; i < frames; ++i)
            {
                float l = 0.0f, r = 0.0f;
                for (int v = 0; v < voices; ++v)
                {
                    // Float addition rounds at each step, so the order of the voices decides the
                    // last bits. Adding them in pairs or backwards could give another result.
                    l += samples[(size_t) v][(size_t) i] * left[(size_t) v];
                    r += samples[(size_t) v][(size_t) i] * right[(size_t) v];
                }
                ASSERT_EQ (out[(size_t) (2 * i)], l) << "frame " << i;
                ASSERT_EQ (out[(size_t) (2 * i + 1)], r) << "frame " << i;
            }
            EXPECT_EQ (out.back(), 7.0f); // nothing past the frames
        }
}

TEST (SoundFontVoiceLoops, LowPassCoefficientsInWideLanesAreThePlainStepsToTheLastBit)
{
    // Cutoffs from far below the tables' range to above the open limit, the limit's neighbours, and the
    // neighbours of 0.499 of each rate, where the filter opens (below the limit only at the low rates);
    // then many at random in between.
    std::vector<float> cents { -1.0e30f, -2.0e6f, -1.3e6f, -120000.0f, -12000.0f, -1.0f, -0.0f, 0.0f, 1.0f, 1500.0f,
                               6000.0f, 12000.0f, 13499.99f, 13500.0f, std::nextafter (13500.0f, 2.0e4f), 13600.0f,
                               20000.0f, 1.0e30f };
    const float rates[] { 22050.0f, 32000.0f, 44100.0f, 48000.0f };
    // An odd count puts the edge in the middle, with 20 neighbouring floats on either side.
    constexpr int edgeCutoffs = 41;
    std::vector<size_t> edgeStarts;
    for (const float rate : rates)
    {
        // Turns 0.499 of the rate into cents above 8.176 Hz. That is about 12473 at 22050 and
        // 13118 at 32000, both under the 13500 limit, but about 13673 at 44100.
        float edge = (float) (1200.0 * std::log2 (0.499 * rate / 8.176));
        for (int i = 0; i < edgeCutoffs / 2; ++i)
            edge = std::nextafter (edge, -1.0e30f);
        // Entry r is where the neighbours for rates[r] begin in cents, so the order must follow
        // that of rates.
        edgeStarts.push_back (cents.size());
        for (int i = 0; i < edgeCutoffs; ++i, edge = std::nextafter (edge, 1.0e30f))
            cents.push_back (edge);
    }
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> anyCents (-15000.0f, 14000.0f), resonance (0.05f, 3.0f);
    while (cents.size() < 1000)
        cents.push_back (anyCents (rng));
    std::vector<double> qInv;
    // Entry i belongs to cents[i], so the calls below offset both arrays by the same start.
    for (size_t i = 0; i < cents.size(); ++i)
        qInv.push_back (i % 5 == 0 ? 1.0 : (double) resonance (rng));

    using Coefficients = SoundFontVoiceLoops::LowpassCoefficients;
    using Work = int (*) (const float*, const double*, int, float, Coefficients*);
    struct Build
    {
        const char* name;
        // wholeEights marks a build that works only full groups of eight and returns how many it
        // did: 200 of 203, or none of 7.
        bool available, wholeEights;
        Work run;
    };
    // The chosen build (the plain steps for a rest of fewer than eight) and the wide one where it runs.
    const Build builds[] = {
        { "chosen at run time", true, false,
          [] (const float* c, const double* q, int n, float rate, Coefficients* out)
          {
              SoundFontVoiceLoops::lowpassCoefficients (c, q, n, rate, out);
              return n;
          } },
        { "AVX-512", SoundFontVoiceLoops::Avx512::isAvailable(), true, SoundFontVoiceLoops::Avx512::lowpassCoefficients },
    };

    // At the two low rates the filter opens below the limit, among the edge's neighbours.
    for (size_t r = 0; r < 2; ++r)
    {
        SCOPED_TRACE ("the edge at rate " + juce::String (rates[r]));
        std::vector<Coefficients> edge ((size_t) edgeCutoffs);
        SoundFontVoiceLoops::plainLowpassCoefficients (cents.data() + edgeStarts[r], qInv.data() + edgeStarts[r],
                                                       edgeCutoffs, rates[r], edge.data());
        const auto open = std::count_if (edge.begin(), edge.end(), [] (const Coefficients& c) { return ! c.active; });
        // Finding both open and active filters proves that the switch lies among these neighbours.
        // Without that, the comparisons below could pass without ever meeting it.
        EXPECT_GT (open, 0);
        EXPECT_LT (open, edgeCutoffs);
    }

    // Comparing bits tells -0.0 from 0.0, which == takes as equal, and lets two identical NaNs
    // match.
    const auto bitsOf = [] (double x)
    {
        uint64_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    };

    for (const auto& build : builds)
    {
        if (! build.available)
            continue;
        // Starts are at least 97 apart, one more than a multiple of eight, so for short counts
        // each start sits one place further round the lanes. A count of 203 starts at 0, 203, 406
        // and 609; the full 1000 runs once.
        for (const float rate : rates)
            for (const int count : { 1, 7, 8, 9, 15, 16, 23, 64, 203, (int) cents.size() })
                // Each count from several starting points, so a cutoff meets more than one lane.
                for (int first = 0; first + count <= (int) cents.size(); first += juce::jmax (count, 97))
                {
                    SCOPED_TRACE (juce::String (build.name) + ", rate " + juce::String (rate) + ", "
                                  + juce::String (count) + " cutoffs from " + juce::String (first));
                    std::vector<Coefficients> expected ((size_t) count), worked ((size_t) count);
                    SoundFontVoiceLoops::plainLowpassCoefficients (cents.data() + first, qInv.data() + first, count,
                                                                   rate, expected.data());
                    const int done = build.run (cents.data() + first, qInv.data() + first, count, rate, worked.data());
                    ASSERT_EQ (done, build.wholeEights ? count / 8 * 8 : count);

                    for (int i = 0; i < done; ++i)
                    {
                        const auto& e = expected[(size_t) i];
                        const auto& w = worked[(size_t) i];
                        // The coefficients are compared for inactive filters too, so both builds
                        // must leave the same values there.
                        ASSERT_EQ (w.active, e.active) << "cutoff " << cents[(size_t) (first + i)];
                        ASSERT_EQ (bitsOf (w.a0), bitsOf (e.a0)) << "cutoff " << cents[(size_t) (first + i)];
                        ASSERT_EQ (bitsOf (w.b1), bitsOf (e.b1)) << "cutoff " << cents[(size_t) (first + i)];
                        ASSERT_EQ (bitsOf (w.b2), bitsOf (e.b2)) << "cutoff " << cents[(size_t) (first + i)];
                    }
                }
    }
}
