#include "instruments/BuiltInSynthVoice.h"
#include "instruments/SynthChunkConstantsMemo.h"
#include "instruments/SynthFilterLanes.h"
#include "dsp/LaneTranspose.h"
#include "instruments/SynthVoiceLoopBuilds.h"

#include <cstring>

// Model 2: a plucked string. A shaped noise burst with a pick-position comb excites a delay-line loop
// with a two-tap damping average, a fractional-delay allpass and a loop gain set from the decay time;
// bridge buzz, two body resonators and a tone filter follow. Releasing a key shortens the decay.
namespace hxv
{
namespace
{
constexpr int subBlock = 16;

/** The loop settings for one frequency; they change with the note only, so a sub-block shares them. */
struct LoopSettings
{
    int integerDelay = 1;
    float damping = 0.1f, allpass = 0.0f, gain = 0.9f;
};

LoopSettings loopFor (double f, double sampleRate, int stringSize, float brightness, float dampingBase,
                      double decaySeconds)
{
    const auto loopLength = juce::jlimit (5.0, (double) stringSize - 6.0, sampleRate / f);
    const auto e = juce::jlimit (0.015f, 0.46f,
                                 juce::jlimit (0.06f, 0.46f, brightness * dampingBase)
                                     * juce::jlimit (0.06f, 1.0f, (float) (330.0 / f)));

    // Phase delay and magnitude of y = (1 - e) x[n] + e x[n - 1] at f.
    const auto w = synthdsp::twoPi * f / sampleRate;
    const auto re = e * std::cos (w) + 1.0 - e;
    const auto im = -e * std::sin (w);
    const auto magnitude = std::sqrt (re * re + im * im);
    const auto delay = w <= 1.0e-7 ? (double) e : -std::atan2 (im, re) / w;

    const auto d = juce::jmax (loopLength - delay, 1.6);
    auto integerDelay = (int) std::floor (d - 0.5);

    if (integerDelay < 2)
        integerDelay = 1;

    const auto q = juce::jlimit (0.5, 1.4999, d - integerDelay);

    LoopSettings s;
    s.integerDelay = integerDelay;
    s.damping = e;
    s.allpass = (float) ((1.0 - q) / (1.0 + q));
    s.gain = (float) juce::jlimit (0.82, 0.9995,
                                   std::exp (-6.907755279 * loopLength / (sampleRate * decaySeconds))
                                       / juce::jmax (magnitude, 0.15));
    return s;
}

/** loopFor, taken from what the voice kept when it was last worked out from the same figures. */
LoopSettings voiceLoopFor (SynthVoice& v, double f, double sampleRate, int stringSize, float brightness, float dampingBase,
                           double decaySeconds)
{
    auto& kept = v.pluckLoop;

    if (kept.hz != f || kept.rate != sampleRate || kept.stringSize != stringSize || kept.brightness != brightness
        || kept.dampingBase != dampingBase || kept.decaySeconds != decaySeconds)
    {
        const auto s = loopFor (f, sampleRate, stringSize, brightness, dampingBase, decaySeconds);
        kept.hz = f;
        kept.rate = sampleRate;
        kept.stringSize = stringSize;
        kept.brightness = brightness;
        kept.dampingBase = dampingBase;
        kept.decaySeconds = decaySeconds;
        kept.integerDelay = s.integerDelay;
        kept.damping = s.damping;
        kept.allpass = s.allpass;
        kept.gain = s.gain;
    }

    LoopSettings s;
    s.integerDelay = kept.integerDelay;
    s.damping = kept.damping;
    s.allpass = kept.allpass;
    s.gain = kept.gain;
    return s;
}

float triangleShape (float x) noexcept { return x < 0.5f ? 4.0f * x - 1.0f : 3.0f - 4.0f * x; }
} // namespace

void setPluckBody (SynthVoice& v, const SynthChunkContext& c, int which)
{
    const auto& r = *c.record;
    const auto scale = std::exp2 (1.1f * c.delta (1));
    const double hz = which == 0 ? r.wgBody1Hz : r.wgBody2Hz;
    const double q = which == 0 ? r.wgBody1Q : r.wgBody2Q;
    const double gainDb = scale * (which == 0 ? r.wgBody1Db : r.wgBody2Db);
    auto& kept = v.bodySettings[(size_t) which];

    // The coefficients follow from these four figures alone.
    if (kept.rate != c.sampleRate || kept.hz != hz || kept.q != q || kept.gainDb != gainDb)
    {
        kept.filter.set (c.sampleRate, hz, q, gainDb);
        kept.rate = c.sampleRate;
        kept.hz = hz;
        kept.q = q;
        kept.gainDb = gainDb;
    }

    auto& body = v.bodies[(size_t) which];
    body = kept.filter;
    body.clear();
}

void excitePluckString (SynthVoice& v, const SynthChunkContext& c, int note, float velocity)
{
    if (v.line.empty())
        return;

    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    const auto size = (int) v.line.size();
    const auto mask = size - 1;

    const auto period = sr / synthdsp::noteToHz (note);
    const auto m = juce::jlimit (6.0, (double) size - 8.0, period);
    const auto burst = juce::jmin ((int) std::ceil (m) + 2, size - 4);

    const auto cutoff = juce::jlimit (500.0, 0.42 * sr,
                                      (double) (std::exp2 (2.8f * c.delta (0))
                                                * (std::pow (velocity, 1.3f) * 8500.0f + 1200.0f)));
    const auto h = (float) (1.0 - std::exp (-synthdsp::twoPi * cutoff / sr));
    const auto pick = juce::jlimit (0.06f, 0.45f, r.wgPickPos - 0.08f * c.delta (1));
    const auto pickDelay = juce::jlimit (1, burst - 1, (int) std::lround (pick * m));
    const auto level = std::pow (velocity, 1.25f) * 0.8f + 0.2f;

    auto* line = v.line.data();
    auto s = 0.0f, mean = 0.0f;

    // The burst's filter and its mean are two chains of one step per sample: run in one loop, each
    // fills the other's wait. The mean sums the burst after its pick comb, which taps the burst as
    // drawn, still in the line here.
    for (int k = 0; k < pickDelay; ++k)
    {
        s += (0.78f * c.noise->next() + 0.22f * triangleShape ((float) k / (float) burst) - s) * h;
        line[k] = s;
        mean += s;
    }

    for (int k = pickDelay; k < burst; ++k)
    {
        s += (0.78f * c.noise->next() + 0.22f * triangleShape ((float) k / (float) burst) - s) * h;
        line[k] = s;
        mean += s - 0.62f * line[k - pickDelay];
    }

    mean /= (float) burst;

    // The comb and the mean taken off, four samples at a time, with their peak (the same in any
    // order). The comb runs from the top down, so that each tap still reads the burst as drawn.
    using Lanes4 = synthdsp::FloatLanes;
    auto peaks = Lanes4 {} + 0.00001f;
    const auto take = [&peaks] (float* at, const Lanes4& y) noexcept
    {
        std::memcpy (at, &y, sizeof (y));
        const auto magnitude = y < 0.0f ? -y : y;
        peaks = peaks < magnitude ? magnitude : peaks;
    };
    auto peak = 0.00001f;
    auto top = burst;

    for (; top - 4 >= pickDelay; top -= 4)
    {
        Lanes4 x, tap;
        std::memcpy (&x, line + top - 4, sizeof (x));
        std::memcpy (&tap, line + top - 4 - pickDelay, sizeof (tap));
        take (line + top - 4, (x - 0.62f * tap) - mean);
    }

    while (top > pickDelay)
    {
        --top;
        line[top] -= 0.62f * line[top - pickDelay];
        line[top] -= mean;
        peak = juce::jmax (peak, std::abs (line[top]));
    }

    // Below the pick delay the comb has nothing to take.
    int k = 0;

    for (; k + 4 <= pickDelay; k += 4)
    {
        Lanes4 x;
        std::memcpy (&x, line + k, sizeof (x));
        take (line + k, x - mean);
    }

    for (; k < pickDelay; ++k)
    {
        line[k] -= mean;
        peak = juce::jmax (peak, std::abs (line[k]));
    }

    for (int lane = 0; lane < 4; ++lane)
        peak = juce::jmax (peak, peaks[lane]);

    const auto scale = level * 0.86f / peak;

    for (k = 0; k < burst; ++k)
        line[k] *= scale;

    v.writeIndex = burst & mask;
    v.previousX = v.previousY1 = v.previousY2 = 0.0f;
    v.follower = level;
    v.attackRamp = c.macros[3] <= 0.12f ? 1.0f : 0.0f;
    setPluckBody (v, c, 0);
    setPluckBody (v, c, 1);
}

namespace
{
constexpr int laneCount = 8, maxVoices = 12;
using Lanes = synthdsp::FloatLanes8;

/** What the voices of one chunk share. */
struct PluckConstants
{
    double inverseRate;
    float brightness, buzz, chokeFactor, attackMacro, rampStep, releaseScale;
    synthdsp::Svf tone;
    NoteShape shape;
};

/** One voice's place in the lanes over a chunk. */
struct PluckVoiceState
{
    SynthVoice* voice;
    float* line;
    int mask, writeIndex;
    double decaySeconds, loopHz;
    LoopSettings loop;
    float peak;
    bool noteHeld; // the note holds still, so ramp stays as it is for the rest of the chunk
    NoteRamp ramp;
};

inline void load (Lanes& v, const float* x) noexcept { std::memcpy (&v, x, sizeof (v)); }

inline void store (float* x, const Lanes& v) noexcept { std::memcpy (x, &v, sizeof (v)); }

/** Up to eight voices' strings, filters and levels side by side, one lane each. The lanes hold them
    over a whole chunk: taken from the voices before its first sub-block and given back after its
    last, as nothing between the sub-blocks reads them. A lane past the last voice runs on a small
    silent line of its own. */
struct PluckLanes
{
    alignas (32) float spare[16];
    float* lines[laneCount];
    int masks[laneCount], writes[laneCount];
    Lanes x1, y1Last, y2Last;
    Lanes b0[2], b1[2], b2[2], a1[2], a2[2], z1[2], z2[2];
    synthdsp::SvfLanes tone;
    Lanes ramp, chokeGain, chokeFactors, peak;

    ORVANE_SYNTH_LOOP void take (const PluckVoiceState* states, int numStates, const PluckConstants& k) noexcept
    {
        alignas (32) float previousX[laneCount], previousY1[laneCount], previousY2[laneCount];
        alignas (32) float body[2][7][laneCount]; // b0, b1, b2, a1, a2, z1, z2
        alignas (32) float attack[laneCount], choke[laneCount], chokeStep[laneCount], peaks[laneCount];
        std::memset (spare, 0, sizeof (spare));
        tone = {};

        for (int n = 0; n < laneCount; ++n)
        {
            if (n < numStates)
            {
                const auto& st = states[n];
                const auto& v = *st.voice;
                lines[n] = st.line;
                masks[n] = st.mask;
                writes[n] = st.writeIndex;
                previousX[n] = v.previousX;
                previousY1[n] = v.previousY1;
                previousY2[n] = v.previousY2;

                for (int b = 0; b < 2; ++b)
                {
                    // A body that is off has the identity's coefficients and a zero state, so it passes
                    // its input through unchanged, as skipping it would.
                    const auto& f = v.bodies[(size_t) b];
                    const float values[7] = { f.b0, f.b1, f.b2, f.a1, f.a2, f.z1, f.z2 };

                    for (int j = 0; j < 7; ++j)
                        body[b][j][n] = values[j];
                }

                tone.takeLane (n, v.filters[0]);
                attack[n] = v.attackRamp;
                choke[n] = v.chokeGain;
                chokeStep[n] = v.choke ? k.chokeFactor : 1.0f;
                peaks[n] = st.peak;
            }
            else
            {
                lines[n] = spare;
                masks[n] = 15;
                writes[n] = 0;
                previousX[n] = previousY1[n] = previousY2[n] = 0.0f;

                for (int b = 0; b < 2; ++b)
                    for (int j = 0; j < 7; ++j)
                        body[b][j][n] = j == 0 ? 1.0f : 0.0f;

                attack[n] = choke[n] = chokeStep[n] = 1.0f;
                peaks[n] = 0.0f;
            }
        }

        load (x1, previousX);
        load (y1Last, previousY1);
        load (y2Last, previousY2);

        for (int b = 0; b < 2; ++b)
        {
            load (b0[b], body[b][0]);
            load (b1[b], body[b][1]);
            load (b2[b], body[b][2]);
            load (a1[b], body[b][3]);
            load (a2[b], body[b][4]);
            load (z1[b], body[b][5]);
            load (z2[b], body[b][6]);
        }

        load (peak, peaks);
        load (ramp, attack);
        load (chokeGain, choke);
        load (chokeFactors, chokeStep);
    }

    /** One sub-block, with each voice's loop settings as they are for it. */
    ORVANE_SYNTH_LOOP void run (const PluckVoiceState* states, int numStates, const SynthChunkContext& c,
                                const PluckConstants& k, int start, int count) noexcept
    {
        int delays[laneCount];
        alignas (32) float damping[laneCount], allpass[laneCount], gain[laneCount];

        for (int n = 0; n < laneCount; ++n)
        {
            const auto silent = n >= numStates;
            delays[n] = silent ? 1 : states[n].loop.integerDelay;
            damping[n] = silent ? 0.0f : states[n].loop.damping;
            allpass[n] = silent ? 0.0f : states[n].loop.allpass;
            gain[n] = silent ? 0.0f : states[n].loop.gain;
        }

        Lanes e, ap, g;
        load (e, damping);
        load (ap, allpass);
        load (g, gain);
        const auto keep = 1.0f - e;
        const auto ta1 = k.tone.a1, ta2 = k.tone.a2, ta3 = k.tone.a3, tk = k.tone.k;
        const auto buzz = k.buzz;
        const auto buzzing = buzz > 0.001f;
        const auto ramping = k.attackMacro > 0.12f;
        const auto mode = c.ladderMode;
        alignas (32) float outs[subBlock][laneCount];

        for (int i = 0; i < count; ++i)
        {
            alignas (32) float taps[laneCount];

            for (int n = 0; n < laneCount; ++n)
                taps[n] = lines[n][(writes[n] + i - delays[n]) & masks[n]];

            Lanes x;
            load (x, taps);
            const auto y1 = keep * x + e * x1;
            const auto y2 = ap * (y1 - y2Last) + y1Last;
            x1 = x;
            y1Last = y1;
            y2Last = y2;

            auto sample = g * y2;
            alignas (32) float written[laneCount];
            store (written, sample);

            for (int n = 0; n < laneCount; ++n)
                lines[n][(writes[n] + i) & masks[n]] = written[n];

            if (buzzing)
            {
                const auto square = sample * sample;
                sample = (0.3f < square ? Lanes {} + 0.3f : square) * buzz + sample;
            }

            for (int b = 0; b < 2; ++b)
            {
                const auto y = b0[b] * sample + z1[b];
                z1[b] = b1[b] * sample - a1[b] * y + z2[b];
                z2[b] = b2[b] * sample - a2[b] * y;
                sample = y;
            }

            tone.tick (sample, ta1, ta2, ta3);
            Lanes filtered;
            tone.output (sample, tk, mode, filtered);

            if (ramping)
            {
                const auto next = ramp + k.rampStep;
                ramp = 1.0f < next ? Lanes {} + 1.0f : next; // juce::jmin (1.0f, ...)
            }
            else
            {
                ramp = Lanes {} + 1.0f;
            }

            chokeGain *= chokeFactors;
            const auto out = ramp * chokeGain * 0.78f * filtered;
            store (outs[i], out);
            const auto magnitude = out < 0.0f ? -out : out;
            peak = peak < magnitude ? magnitude : peak; // juce::jmax (peak, std::abs (out)), sample by sample
        }

        for (int n = 0; n < laneCount; ++n)
            writes[n] = (writes[n] + count) & masks[n];

        if (count < subBlock)
            std::memset (outs[count], 0, sizeof (outs[0]) * (size_t) (subBlock - count));

        // Each voice's samples as a run, so that its pan and add take eight samples at once.
        alignas (32) float runs[laneCount][subBlock];

        for (int i = 0; i < subBlock; i += laneCount)
            lanes::transposeEight (outs[i], laneCount, &runs[0][i], subBlock);

        // Added voice by voice, as each voice's left[i] += out * pan.
        alignas (32) float left[subBlock] {}, right[subBlock] {};
        std::memcpy (left, c.left + start, sizeof (float) * (size_t) count);
        std::memcpy (right, c.right + start, sizeof (float) * (size_t) count);

        for (int i = 0; i < subBlock; i += laneCount)
        {
            Lanes l, r;
            load (l, left + i);
            load (r, right + i);

            for (int n = 0; n < numStates; ++n)
            {
                Lanes run;
                load (run, &runs[n][i]);
                l += run * states[n].voice->panLeft;
                r += run * states[n].voice->panRight;
            }

            store (left + i, l);
            store (right + i, r);
        }

        std::memcpy (c.left + start, left, sizeof (float) * (size_t) count);
        std::memcpy (c.right + start, right, sizeof (float) * (size_t) count);
    }

    ORVANE_SYNTH_LOOP void give (PluckVoiceState* states, int numStates) const noexcept
    {
        alignas (32) float previousX[laneCount], previousY1[laneCount], previousY2[laneCount];
        alignas (32) float body[2][2][laneCount]; // z1, z2
        alignas (32) float attack[laneCount], choke[laneCount], peaks[laneCount];
        store (previousX, x1);
        store (previousY1, y1Last);
        store (previousY2, y2Last);

        for (int b = 0; b < 2; ++b)
        {
            store (body[b][0], z1[b]);
            store (body[b][1], z2[b]);
        }

        store (attack, ramp);
        store (choke, chokeGain);
        store (peaks, peak);

        for (int n = 0; n < numStates; ++n)
        {
            auto& st = states[n];
            auto& v = *st.voice;
            st.writeIndex = writes[n];
            st.peak = peaks[n];
            v.previousX = previousX[n];
            v.previousY1 = previousY1[n];
            v.previousY2 = previousY2[n];
            v.bodies[0].z1 = body[0][0][n];
            v.bodies[0].z2 = body[0][1][n];
            v.bodies[1].z1 = body[1][0][n];
            v.bodies[1].z2 = body[1][1][n];
            tone.giveLane (n, v.filters[0]);
            v.attackRamp = attack[n];
            v.chokeGain = choke[n];
        }
    }
};

/** What the voices of a chunk share, from the context. */
PluckConstants pluckConstants (const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    const auto bright = (c.brightness - 64.0f) / 63.0f;
    const auto d0 = c.delta (0);

    PluckConstants k;
    k.inverseRate = 1.0 / sr;
    k.releaseScale = std::exp2 (2.5f * c.delta (4));
    k.brightness = std::exp2 (-(1.8f * d0 + bright));
    k.tone.set (sr, juce::jlimit (550.0, 0.43 * sr, (double) (std::exp2 (1.8f * bright + 3.2f * d0) * 9500.0f)), 0.707);
    k.buzz = (1.2f * c.macros[6] + 0.4f) * r.wgBuzzMix;
    k.chokeFactor = c.chokeFactor();
    k.attackMacro = c.macros[3];
    k.rampStep = (float) (k.inverseRate / (0.045 * k.attackMacro + 0.004));
    k.shape.wheelDepth = (0.5f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    k.shape.takePowers (c, subBlock);
    return k;
}

/** Every pluck voice of one chunk, eight at a time. */
ORVANE_SYNTH_LOOP void renderPluckChunk (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    PluckConstants unkept;
    const auto& k = chunkConstantsFor (pluckModel, c, pluckConstants, unkept);

    PluckVoiceState states[maxVoices];
    int numStates = 0;

    for (int n = 0; n < numVoices && numStates < maxVoices; ++n)
    {
        auto& v = *voices[n];

        if (v.line.empty())
        {
            v.active = false;
            v.note = -1;
            continue;
        }

        auto& st = states[numStates++];
        st.voice = &v;
        st.line = v.line.data();
        st.mask = (int) v.line.size() - 1;
        st.writeIndex = v.writeIndex;
        st.decaySeconds = v.released ? juce::jmax (k.releaseScale * r.wgReleaseT60Sec, 0.04f)
                                     : juce::jmax (k.releaseScale * r.wgT60Sec, 0.25f);
        st.loopHz = -1.0;
        st.peak = 0.0f;
        st.noteHeld = false;
    }

    PluckLanes groups[(maxVoices + laneCount - 1) / laneCount];

    for (int first = 0; first < numStates; first += laneCount)
        groups[first / laneCount].take (states + first, juce::jmin (laneCount, numStates - first), k);

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        const auto count = juce::jmin (subBlock, c.numSamples - start);

        for (int n = 0; n < numStates; ++n)
        {
            auto& st = states[n];
            auto& v = *st.voice;
            if (! st.noteHeld)
            {
                st.ramp = noteRampOver (v, c, k.shape, count);
                st.noteHeld = noteHoldsStill (v, k.shape);
            }

            const auto& ramp = st.ramp;
            // The loop takes the frequency at the middle of the sub-block; a note that holds still
            // keeps its settings.
            const auto middleHz = ramp.ratio == 1.0 ? ramp.hz : ramp.hz * std::pow (ramp.ratio, 0.5 * count);

            if (middleHz != st.loopHz)
            {
                st.loop = voiceLoopFor (v, middleHz, sr, (int) v.line.size(), k.brightness, r.wgDampingS, st.decaySeconds);
                st.loopHz = middleHz;
            }

            advanceVoiceClock (v, c, k.shape, count);
        }

        for (int first = 0; first < numStates; first += laneCount)
            groups[first / laneCount].run (states + first, juce::jmin (laneCount, numStates - first), c, k, start, count);
    }

    for (int first = 0; first < numStates; first += laneCount)
        groups[first / laneCount].give (states + first, juce::jmin (laneCount, numStates - first));

    for (int n = 0; n < numStates; ++n)
    {
        auto& st = states[n];
        auto& v = *st.voice;
        v.writeIndex = st.writeIndex;
        v.follower = 0.08f * st.peak + 0.92f * v.follower;

        if ((v.time > 0.08 && v.follower < 0.000015f) || v.time > 8.0 || (v.choke && v.chokeGain < 0.0001f))
        {
            v.active = v.choke = false;
            v.note = -1;
        }
    }
}
} // namespace

void renderPluckVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    if (numVoices > 0)
        runVoiceLoop<renderPluckChunk> (voices, numVoices, c);
}
} // namespace hxv
