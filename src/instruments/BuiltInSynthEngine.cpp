/*
 * Renders the synth's audio in short chunks and keeps the voices in step with the chosen preset
 * and the parameter overrides. render first settles the preset and drains the queued commands,
 * then hands each chunk to renderChunk, which smooths the controllers, runs the voice renderer of
 * the current model, passes the sum through master and adds the result to the caller's buffer.
 * base holds the preset as stored and active the same record with the overrides written over it,
 * so changes to active go through loadPresetRow or refreshOverrides. Voice code gets its view of
 * this state from makeContext, which has to be called after such a change. prepareToPlay has to
 * come first, as it sizes the string lines and sets the rates.
 */
#include "instruments/BuiltInSynth.h"

#include <cmath>

// The audio-thread side: preparation, preset loading, override refresh and the chunked render.
namespace hxv
{
namespace
{
// Neighbouring voices take opposite sides at equal distance, so each pair of voices balances
// around the centre.
constexpr float panSpread[BuiltInSynth::numVoices] = { -0.75f, 0.75f, -0.4f, 0.4f, -1.0f, 1.0f,
                                                       -0.2f,  0.2f,  -0.55f, 0.55f, -0.3f, 0.3f };

// Eight consecutive bits from ampAttackParam, so the envelope parameters must stay next to each
// other in the parameter numbering.
constexpr juce::uint64 envelopeParamBits = ((juce::uint64) 0xff) << ampAttackParam; // 17..24
constexpr juce::uint64 bodyParamBits = ((juce::uint64) 1 << wgBody1HzParam) | ((juce::uint64) 1 << wgBody1DbParam);

juce::dsp::LadderFilterMode ladderModeFor (float filterMode) noexcept
{
    switch ((int) std::lround (filterMode))
    {
        case 1: return juce::dsp::LadderFilterMode::LPF12;
        case 2: return juce::dsp::LadderFilterMode::BPF12;
        case 3: return juce::dsp::LadderFilterMode::HPF12;
        default: return juce::dsp::LadderFilterMode::LPF24;
    }
}
} // namespace

//==============================================================================
void BuiltInSynth::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : 44100.0;
    blockSize = juce::jmax (64, newBlockSize);
    // Per-sample coefficient of a one-pole smoother with a 10 ms time constant, about 0.00226 at
    // 44100 Hz. renderChunk raises it to the length of a chunk.
    smoothing = (float) (1.0 - std::exp (-1.0 / (0.01 * sampleRate)));
    // Room for one period of 24 Hz plus 16 spare samples, as a power of two. At 44100 Hz, 1838 +
    // 16 = 1854 rounds up to 2048 and is lifted to 4096; at 192000 Hz, 8016 gives 8192. Both
    // limits are powers of two, so the result always is one.
    stringSize = juce::jlimit (4096, 8192, juce::nextPowerOfTwo ((int) std::ceil (sampleRate / 24.0) + 16));

    for (size_t i = 0; i < voices.size(); ++i)
    {
        auto& v = voices[i];
        v.ampEnvelope.setSampleRate (sampleRate);
        v.filterEnvelope.setSampleRate (sampleRate);
        v.ladder.prepare (sampleRate);
        v.ladder.setMode (juce::dsp::LadderFilterMode::LPF24);
        v.ladder.reset();

        if (i < (size_t) pitchedVoices)
            v.line.assign ((size_t) stringSize, 0.0f);
        else
            std::vector<float>().swap (v.line);
    }

    master.prepare (sampleRate);
    // Comes after the rates, string lines and master are ready, since the pluck bodies and the
    // master's equaliser are computed from the sample rate.
    loadPresetRow (juce::jlimit (0, builtInSynthPresetCount - 1, currentPreset.load()));
    handleReset();
}

// Either path ends in refreshOverrides: a new preset forces it from within loadPresetRow, an
// unchanged one passes forceRefresh on.
void BuiltInSynth::syncPreset (bool forceRefresh)
{
    const auto wanted = juce::jlimit (0, builtInSynthPresetCount - 1, currentPreset.load());

    if (wanted != loadedPreset)
        loadPresetRow (wanted);
    else
        refreshOverrides (forceRefresh);
}

void BuiltInSynth::setPanGains (SynthVoice& voice, int index) const noexcept
{
    if (active.monophonic != 0 || active.stereoSpread <= 0.001f)
    {
        voice.panLeft = voice.panRight = 0.70710677f;
        return;
    }

    // Equal-power panning: t of -1..1 maps to an angle of 0..pi/2, and the squares of the two
    // gains sum to 1. With a spread of 1, voice 0 has t = -0.75 and gains of about 0.98 left and
    // 0.20 right. The 0.85 limit leaves some signal in the far channel.
    const auto t = juce::jlimit (-0.85f, 0.85f, active.stereoSpread * panSpread[index]);
    const auto angle = (t + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    voice.panLeft = std::cos (angle);
    voice.panRight = std::sin (angle);
}

// Replaces base and active with the preset's record, sets up all voices from it, then puts the
// current overrides back on top. Voices that sound on through a change within the same model get
// the new settings while playing.
void BuiltInSynth::loadPresetRow (int row)
{
    const auto& record = getBuiltInSynthPresetRecord (row);
    // Both comparisons need the old active, so they stand before it is overwritten. The first load
    // has loadedPreset below 0 and counts as no change.
    const auto modelChange = loadedPreset >= 0 && record.voiceModel() != active.voiceModel();
    const auto monoChange = loadedPreset >= 0 && record.monophonic != active.monophonic;

    loadedPreset = row;
    base = record;
    active = record;
    ++activeGeneration;
    ladderMode = juce::dsp::LadderFilterMode::LPF24;
    maskSeen = 0;

    for (size_t i = 0; i < 8; ++i)
        effectiveMacros[i] = juce::jlimit (0.0f, 1.0f, macros[i].load (std::memory_order_relaxed));

    const auto context = makeContext();

    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        setVoiceEnvelopes (v, active, effectiveMacros.data());
        v.ladder.setMode (juce::dsp::LadderFilterMode::LPF24);
        v.ladder.setResonance (juce::jlimit (0.0f, 0.88f, active.filterResonance));
        v.ladder.setDrive (juce::jlimit (1.0f, 3.5f, active.filterDrive));

        if (active.voiceModel() == pluckModel)
        {
            setPluckBody (v, context, 0);
            setPluckBody (v, context, 1);
        }
        else
        {
            v.bodies[0].disable();
            v.bodies[1].disable();
        }

        setPanGains (v, i);

        // A voice's state belongs to its model, so a new model clears every voice. A change to
        // monophonic within one model keeps voice 0 alone.
        if (modelChange || (monoChange && active.monophonic != 0 && i > 0))
            v.clear();
    }

    if (modelChange || monoChange)
        emptyMonoStack();

    master.setFromRecord (active);
    // Forced, because the generation may not have moved since the last refresh, while active has
    // just lost its overrides.
    refreshOverrides (true);
    recountVoices();
}

// Rebuilds active from base plus the overrides set in the mask, then updates only the voice
// settings that depend on what changed. Without forced it returns early when the generation is
// unchanged, so it is cheap enough to call for each chunk.
void BuiltInSynth::refreshOverrides (bool forced)
{
    const auto generation = paramGeneration.load (std::memory_order_acquire);

    if (! forced && generation == generationSeen)
        return;

    // The generation is read before the mask and values, so a bump during this refresh still
    // differs on the next call and causes another.
    generationSeen = generation;
    const auto mask = overrideMask.load (std::memory_order_acquire);

    // With no override now or at the last refresh, active already equals base. If one has just
    // been removed, maskSeen is still non-zero and the rebuild goes ahead.
    if (! forced && mask == 0 && maskSeen == 0)
        return;

    const auto previousMask = maskSeen;
    const auto previousMono = active.monophonic;
    const auto previousSpread = active.stereoSpread;
    const auto previousLadder = ladderMode;

    // Starting again from base returns a parameter whose override was removed to its preset value.
    active = base;
    ++activeGeneration;
    ladderMode = juce::dsp::LadderFilterMode::LPF24;
    maskSeen = mask;

    for (int i = 0; i < builtInSynthParamCount; ++i)
    {
        if (((mask >> i) & 1u) == 0)
            continue;

        const auto value = overrideValues[(size_t) i].load (std::memory_order_relaxed);

        if (i == filterModeParam)
        {
            ladderMode = ladderModeFor (value);
        }
        else if (i == formantQParam)
        {
            // The other two formants keep their ratio to the first.
            const auto ratio = base.formantQ > 0.1f ? value / base.formantQ : 1.0f;
            active.formantQ = value;
            // With preset Qs of 4, 8 and 10, an override of 6 gives a ratio of 1.5, so the second
            // becomes 12 and the third 15, limited to 14. A preset Q of 0.1 or less would give a
            // meaningless ratio, so 1 is used.
            active.formantQ2 = juce::jlimit (1.5f, 14.0f, base.formantQ2 * ratio);
            active.formantQ3 = juce::jlimit (1.5f, 14.0f, base.formantQ3 * ratio);
        }
        else
        {
            writeSynthParam (active, i, value);
        }
    }

    if (ladderMode != previousLadder || forced)
        for (auto& v : voices)
            v.ladder.setMode (ladderMode); // switching resets; an unchanged mode is left alone

    // The previous mask is included so that the envelopes also return to the preset when their
    // last override goes away.
    if (((mask | previousMask) & envelopeParamBits) != 0)
        for (int i = 0; i < pitchedVoices; ++i)
            setVoiceEnvelopes (voices[(size_t) i], active, effectiveMacros.data());

    // The overridable body parameters belong to body 0, so body 1 stays as loadPresetRow set it.
    // The context is made only now because it must see the rebuilt active.
    if (active.voiceModel() == pluckModel && ((mask | previousMask) & bodyParamBits) != 0)
    {
        const auto context = makeContext();

        for (int i = 0; i < pitchedVoices; ++i)
            setPluckBody (voices[(size_t) i], context, 0);
    }

    if (active.monophonic != previousMono)
    {
        emptyMonoStack();

        // Monophonic playing keeps voice 0; the others are silenced at once, without a release.
        if (active.monophonic != 0)
        {
            for (int i = 1; i < numVoices; ++i)
            {
                auto& v = voices[(size_t) i];
                v.active = false;
                v.note = -1;
                v.ampEnvelope.reset();
                v.filterEnvelope.reset();
            }

            recountVoices();
        }
    }

    if (active.voiceModel() != drumsModel
        && (active.monophonic != previousMono || active.stereoSpread != previousSpread))
        for (int i = 0; i < pitchedVoices; ++i)
            setPanGains (voices[(size_t) i], i);
}

//==============================================================================
double BuiltInSynth::glideTimeSeconds() const noexcept
{
    return glideTimeFor (portamentoTime, effectiveMacros[5], active.macroDefaults[5], active.glideMs, portamento);
}

// Picks the glide time in seconds: cc5 wins when it is 0 or more, otherwise macro value m is
// weighed against its preset default d and the preset's glideMs.
double BuiltInSynth::glideTimeFor (int cc5, float m, float d, float glideMs, bool portamentoOn) noexcept
{
    if (cc5 >= 0)
        return cc5 == 0 ? 0.0 : 0.005 * std::pow (160.0, (cc5 - 1) / 126.0);

    const double g = glideMs / 1000.0;

    if (std::abs (m - d) < 0.0001f)
        return g > 0.0 ? g : (portamentoOn ? 0.045 : 0.0);
    if (m <= 0.005f)
        return 0.0;
    // Without a usable preset time, or with a default so near an end that the divisions below
    // would blow up, the macro alone sets up to 0.38 s on a square curve.
    if (g <= 0.0005 || d <= 0.05f || d >= 0.95f)
        return 0.38 * m * m;
    // The two curves meet at g when m = d. With d = 0.5 and g = 0.1 s, m = 0.25 gives 0.025 s, and
    // m = 0.75 gives 0.25 * 0.5 + 0.1 = 0.225 s.
    if (m < d)
        return (double) (m / d) * (m / d) * g;

    const double up = (m - d) / (1.0 - d);
    return up * up * juce::jmax (5.0 * g, 0.32) + g;
}

float BuiltInSynth::glideFactorFor (double seconds) const noexcept
{
    // The time constant is a third of the glide time, so per-sample steps cover about 95 % of the
    // distance within it. Times up to 0.5 ms return 1, an immediate jump.
    return seconds > 0.0005 ? (float) (1.0 - std::exp (-(1.0 / sampleRate) / (seconds / 3.0))) : 1.0f;
}

bool BuiltInSynth::shouldGlide (bool legato) const noexcept
{
    if (lastNote < 0 || glideTimeSeconds() <= 0.0005)
        return false;

    // A glide time stored in the preset is not a request by itself; it takes portamento, a raised
    // macro or an override of glideMs.
    const auto asked = portamento || effectiveMacros[5] > 0.02f
                       || (((maskSeen >> glideMsParam) & 1u) != 0 && active.glideMs > 0.5f);

    if (! asked)
        return false;

    // Polyphonic notes glide whenever asked; monophonic ones need a legato transition unless the
    // preset sets glideAlways.
    return active.monophonic == 0 || legato || active.glideAlways != 0;
}

// The record, macros and noise are pointers into this object, while the rates and increments are
// copies from this moment, so a context made before active changes would mix old and new values.
// The output pointers and length are left for renderChunk to fill in.
SynthChunkContext BuiltInSynth::makeContext() noexcept
{
    SynthChunkContext c;
    c.record = &active;
    c.recordGeneration = activeGeneration;
    c.macros = effectiveMacros.data();
    c.overrideMask = maskSeen;
    c.sampleRate = sampleRate;
    c.ladderMode = ladderMode;
    c.bendSemitones = smoothedBend * bendRange;
    c.glideFactor = glideFactorFor (glideTimeSeconds());
    c.lfoIncrement = active.lfoRateHz / sampleRate;
    c.drift1Increment = 0.23 / sampleRate;
    c.drift2Increment = 0.37 / sampleRate;
    // Kept while the preset's decay time and the rate hold: an exp every chunk costs more than the rest.
    if (active.attackOctaveDecaySec != keptOctaveDecaySeconds || sampleRate != keptOctaveDecayRate)
    {
        keptOctaveDecaySeconds = active.attackOctaveDecaySec;
        keptOctaveDecayRate = sampleRate;
        keptOctaveDecay = active.attackOctaveDecaySec > 0.001f
                              ? (float) std::exp (-(1.0 / sampleRate) / active.attackOctaveDecaySec)
                              : 0.0f;
    }

    c.attackOctaveDecay = keptOctaveDecay;
    c.modulation = smoothedModulation;
    c.brightness = smoothedBrightness;
    c.pressure = smoothedPressure;
    c.tremoloPhase = tremoloPhase;
    c.noise = &noise;
    c.stringSize = stringSize;
    return c;
}

int BuiltInSynth::voiceLimit() const noexcept
{
    return active.voiceModel() == drumsModel ? numVoices : pitchedVoices;
}

void BuiltInSynth::recountVoices() noexcept
{
    int count = 0;

    for (const auto& v : voices)
        count += v.active ? 1 : 0;

    activeVoiceCount.store (count, std::memory_order_relaxed);
}

//==============================================================================
void BuiltInSynth::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (buffer.getNumChannels() < 1 || numSamples < 1 || startSample < 0
        || startSample + numSamples > buffer.getNumSamples())
        return;

    const juce::ScopedNoDenormals noDenormals;
    // Before drainCommands, so that queued commands meet the wanted preset rather than the
    // previous one.
    syncPreset (false);
    drainCommands();

    const auto channels = buffer.getNumChannels();
    auto* outLeft = buffer.getWritePointer (0, startSample);
    auto* outRight = channels > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin (BuiltInSynthMasterChain::chunkSize, numSamples - done);
        renderChunk (outLeft + done, outRight != nullptr ? outRight + done : nullptr, n);
        done += n;
    }

    recountVoices();
}

void BuiltInSynth::renderChunk (float* outLeft, float* outRight, int n)
{
    refreshOverrides (false);
    std::fill (chunkLeft.begin(), chunkLeft.begin() + n, 0.0f);
    std::fill (chunkRight.begin(), chunkRight.begin() + n, 0.0f);

    // Chunks are mostly of one length, so the smoothing's step over one is mostly the last one.
    if (n != smoothingCount || smoothing != smoothingStepFrom)
    {
        // One step equal to n per-sample steps towards a fixed target: at 44100 Hz, n = 64 gives
        // about 0.135. Smoothing time therefore does not depend on the chunk length.
        smoothingStep = 1.0f - std::pow (1.0f - smoothing, (float) n);
        smoothingCount = n;
        smoothingStepFrom = smoothing;
    }

    const auto c = smoothingStep;
    smoothedBend += (bend - smoothedBend) * c;
    smoothedModulation += (modulation - smoothedModulation) * c;
    smoothedBrightness += (brightness - smoothedBrightness) * c;
    smoothedPressure += (pressure - smoothedPressure) * c;

    for (size_t i = 0; i < 8; ++i)
    {
        const auto target = juce::jlimit (0.0f, 1.0f, macros[i].load (std::memory_order_relaxed));
        effectiveMacros[i] += (target - effectiveMacros[i]) * c;
    }

    auto context = makeContext();
    context.constantsMemo = &chunkConstantsMemo;
    context.left = chunkLeft.data();
    context.right = chunkRight.data();
    context.numSamples = n;

    const auto model = active.voiceModel();
    const auto limit = voiceLimit();
    SynthVoice* sounding[numVoices];
    int numSounding = 0;

    for (int i = 0; i < limit; ++i)
        if (voices[(size_t) i].active)
            sounding[numSounding++] = &voices[(size_t) i];

    // Taken before the voices render, so a voice that ends within this chunk still counts as
    // active for the master.
    const auto anyActive = numSounding > 0;

    if (model == analogModel)
    {
        renderAnalogVoices (sounding, numSounding, context);
    }
    else if (model == fmTineModel)
    {
        renderFmTineVoices (sounding, numSounding, context);
    }
    else if (model == pluckModel)
    {
        renderPluckVoices (sounding, numSounding, context);
    }
    else if (model == drumsModel)
    {
        for (int i = 0; i < numSounding; ++i)
            renderDrumVoice (*sounding[i], context);
    }
    else
    {
        renderEnsembleVoices (sounding, numSounding, context);
    }

    // Advanced after rendering, as the context carries the phase at the start of the chunk.
    if (model == fmTineModel && active.fmTremRateHz > 0.01f)
        tremoloPhase = synthdsp::wrapPhase (tremoloPhase + active.fmTremRateHz * n / sampleRate);

    BuiltInSynthMasterChain::ChunkInput input;
    input.record = &active;
    input.macros = effectiveMacros.data();
    input.chorusMixOverridden = ((maskSeen >> chorusMixParam) & 1u) != 0;
    input.anyVoiceActive = anyActive;
    input.volume = volume;
    input.expression = expression;
    input.smoothing = smoothing;
    // Runs even when no voice sounds, so that the chorus and reverb tails can ring out.
    master.process (chunkLeft.data(), chunkRight.data(), n, input);

    if (outRight == nullptr)
    {
        // A single output channel gets the average of both sides, so a centred signal keeps its
        // level.
        for (int i = 0; i < n; ++i)
            outLeft[i] += (chunkLeft[(size_t) i] + chunkRight[(size_t) i]) * 0.5f;
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] += chunkLeft[(size_t) i];
            outRight[i] += chunkRight[(size_t) i];
        }
    }

    writeScope (chunkLeft.data(), chunkRight.data(), n);
}

// Writes the mono mix into a ring whose size must be a power of two for the mask to wrap it. The
// position is stored last with release order, so a reader that acquires it also sees the samples
// before it.
void BuiltInSynth::writeScope (const float* left, const float* right, int n) noexcept
{
    auto position = scopeWrite.load (std::memory_order_relaxed);

    for (int i = 0; i < n; ++i)
        scope[(size_t) (position++ & (scopeSize - 1))].store ((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);

    scopeWrite.store (position & (scopeSize - 1), std::memory_order_release);
}
} // namespace hxv
