#include "instruments/BuiltInSynthVoice.h"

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

float triangleShape (float x) noexcept { return x < 0.5f ? 4.0f * x - 1.0f : 3.0f - 4.0f * x; }
} // namespace

void setPluckBody (SynthVoice& v, const SynthChunkContext& c, int which)
{
    const auto& r = *c.record;
    const auto scale = std::exp2 (1.1f * c.delta (1));
    auto& body = v.bodies[(size_t) which];

    if (which == 0)
        body.set (c.sampleRate, r.wgBody1Hz, r.wgBody1Q, scale * r.wgBody1Db);
    else
        body.set (c.sampleRate, r.wgBody2Hz, r.wgBody2Q, scale * r.wgBody2Db);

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
    auto s = 0.0f;

    for (int k = 0; k < burst; ++k)
    {
        s += (0.78f * c.noise->next() + 0.22f * triangleShape ((float) k / (float) burst) - s) * h;
        line[k] = s;
    }

    for (int k = burst - 1; k >= pickDelay; --k)
        line[k] -= 0.62f * line[k - pickDelay];

    auto mean = 0.0f;

    for (int k = 0; k < burst; ++k)
        mean += line[k];

    mean /= (float) burst;
    auto peak = 0.00001f;

    for (int k = 0; k < burst; ++k)
    {
        line[k] -= mean;
        peak = juce::jmax (peak, std::abs (line[k]));
    }

    const auto scale = level * 0.86f / peak;

    for (int k = 0; k < burst; ++k)
        line[k] *= scale;

    v.writeIndex = burst & mask;
    v.previousX = v.previousY1 = v.previousY2 = 0.0f;
    v.follower = level;
    v.attackRamp = c.macros[3] <= 0.12f ? 1.0f : 0.0f;
    setPluckBody (v, c, 0);
    setPluckBody (v, c, 1);
}

void renderPluckVoice (SynthVoice& v, const SynthChunkContext& c)
{
    if (v.line.empty())
    {
        v.active = false;
        v.note = -1;
        return;
    }

    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    const auto inverseRate = 1.0 / sr;
    const auto bright = (c.brightness - 64.0f) / 63.0f;
    const auto d0 = c.delta (0);

    const auto releaseScale = std::exp2 (2.5f * c.delta (4));
    const auto decaySeconds = v.released ? juce::jmax (releaseScale * r.wgReleaseT60Sec, 0.04f)
                                         : juce::jmax (releaseScale * r.wgT60Sec, 0.25f);
    const auto brightness = std::exp2 (-(1.8f * d0 + bright));
    auto& tone = v.filters[0];
    tone.set (sr, juce::jlimit (550.0, 0.43 * sr, (double) (std::exp2 (1.8f * bright + 3.2f * d0) * 9500.0f)), 0.707);

    const auto buzz = (1.2f * c.macros[6] + 0.4f) * r.wgBuzzMix;
    const auto chokeFactor = c.chokeFactor();
    const auto attackMacro = c.macros[3];
    const auto rampStep = (float) (inverseRate / (0.045 * attackMacro + 0.004));
    const auto mask = (int) v.line.size() - 1;
    auto* line = v.line.data();

    NoteShape shape;
    shape.wheelDepth = (0.5f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    shape.takePowers (c, subBlock);

    auto peak = 0.0f;

    // The string, filters and levels are stepped in locals and written back once: the delay-line
    // stores could otherwise alias every one of them, and each sample would go through memory.
    auto writeIndex = v.writeIndex;
    auto previousX = v.previousX, previousY1 = v.previousY1, previousY2 = v.previousY2;
    auto body1 = v.bodies[0], body2 = v.bodies[1];
    auto toneState = v.filters[0];
    auto attackRamp = v.attackRamp, chokeGain = v.chokeGain;
    const auto choking = v.choke;
    const auto mode = c.ladderMode;
    const auto panLeft = v.panLeft, panRight = v.panRight;
    const auto targetPitch = v.targetPitch;
    const auto glide = (double) c.glideFactor;

    // The loop settings follow the note; a note that holds still reuses them.
    auto loopHz = -1.0;
    LoopSettings loop;
    const auto keepPower = std::pow (1.0 - glide, subBlock);

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        const auto count = juce::jmin (subBlock, c.numSamples - start);
        const auto ramp = noteRampOver (v, c, shape, count);
        // The loop takes the frequency at the middle of the sub-block.
        const auto middleHz = ramp.ratio == 1.0 ? ramp.hz : ramp.hz * std::pow (ramp.ratio, 0.5 * count);

        if (middleHz != loopHz)
        {
            loop = loopFor (middleHz, sr, (int) v.line.size(), brightness, r.wgDampingS, decaySeconds);
            loopHz = middleHz;
        }

        float out[subBlock];

        for (int i = 0; i < count; ++i)
        {
            const auto x = line[(writeIndex - loop.integerDelay) & mask];
            const auto y1 = (1.0f - loop.damping) * x + loop.damping * previousX;
            const auto y2 = loop.allpass * (y1 - previousY2) + previousY1;
            previousX = x;
            previousY1 = y1;
            previousY2 = y2;

            auto sample = loop.gain * y2;
            line[writeIndex] = sample;
            writeIndex = (writeIndex + 1) & mask;

            if (buzz > 0.001f)
                sample = juce::jmin (sample * sample, 0.3f) * buzz + sample;

            if (body1.enabled)
                sample = body1.process (sample);
            if (body2.enabled)
                sample = body2.process (sample);

            toneState.tick (sample);
            const auto filtered = toneFilterOutput (toneState, sample, mode);

            if (attackRamp < 1.0f)
                attackRamp = attackMacro > 0.12f ? juce::jmin (1.0f, attackRamp + rampStep) : 1.0f;

            if (choking)
                chokeGain *= chokeFactor;

            out[i] = attackRamp * chokeGain * 0.78f * filtered;
        }

        // The glide follows a fixed factor per sample, so the pitch count samples on is known.
        v.pitch = targetPitch + (v.pitch - targetPitch) * (count == subBlock ? keepPower : std::pow (1.0 - glide, count));
        v.lfoPhase = synthdsp::wrapPhase (v.lfoPhase + count * c.lfoIncrement);
        v.time += count * inverseRate;

        for (int i = 0; i < count; ++i)
        {
            peak = juce::jmax (peak, std::abs (out[i]));
            c.left[start + i] += out[i] * panLeft;
            c.right[start + i] += out[i] * panRight;
        }
    }

    v.writeIndex = writeIndex;
    v.previousX = previousX;
    v.previousY1 = previousY1;
    v.previousY2 = previousY2;
    v.bodies[0] = body1;
    v.bodies[1] = body2;
    v.filters[0] = toneState;
    v.attackRamp = attackRamp;
    v.chokeGain = chokeGain;

    v.follower = 0.08f * peak + 0.92f * v.follower;

    if ((v.time > 0.08 && v.follower < 0.000015f) || v.time > 8.0 || (v.choke && v.chokeGain < 0.0001f))
    {
        v.active = v.choke = false;
        v.note = -1;
    }
}
} // namespace hxv
