/*
 * Plays the same notes through renderEnsembleVoices and through a scalar loop, and requires equal
 * samples, voice state and noise state. startVoice sets up matching voices in two rigs, and the
 * test then releases and chokes them at the same chunks. In each chunk both sides get a copy of
 * one context that differs only in noise source and output pointers. The comparison is repeated
 * for each Ensemble preset found, with moved and still controllers, with the AVX2 switch off and
 * on, and with 1, 5 or 12 voices.
 */
#include "instruments/BuiltInSynthPresets.h"
#include "instruments/BuiltInSynthVoice.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// The Ensemble voices run side by side in lanes; each must give the samples it gave when the voices
// ran one at a time. oneVoiceAtATime is that earlier loop, kept here as the reference.
namespace
{
using namespace hxv;

// Adds one voice to c.left and c.right, so the caller must clear them before the first voice.
// numSamples must be above zero, since the envelope mean divides by it. Voices draw from the
// shared noise in call order: the first takes numSamples values, the next voice the following
// ones. The arithmetic is compared exactly, so regrouping a sum or changing a float to a double
// can break the test.
void oneVoiceAtATime (SynthVoice& v, const SynthChunkContext& c)
{
    constexpr int subBlock = 16;
    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    const auto inverseRate = 1.0 / sr;
    const auto d0 = c.delta (0);
    // Brightness 64 is neutral: 80 gives about 0.25 and 127 gives 1.
    const auto bright = (c.brightness - 64.0f) / 63.0f;

    // The filter envelope still advances one step per sample, but only its mean over the chunk is
    // used. The filters are therefore set once per chunk, and the result depends on how the audio
    // is cut into chunks.
    auto envelopeSum = 0.0f;

    for (int i = 0; i < c.numSamples; ++i)
        envelopeSum += v.filterEnvelope.getNextSample();

    const auto envelope = envelopeSum / (float) c.numSamples;
    // The exponent counts octaves. An envelope mean of 0.5 leaves the formants in place, while 1
    // moves them up by half of formantEnvShift.
    const auto shift = std::exp2 ((envelope - 0.5f) * r.formantEnvShift + 0.65f * bright + 1.15f * d0 + 0.25f * c.pressure);
    const auto qScale = std::exp2 (1.2f * c.delta (1));
    const auto q = [qScale] (float base) { return (double) juce::jlimit (2.0f, 14.0f, qScale * base); };

    auto& f1 = v.filters[0];
    auto& f2 = v.filters[1];
    auto& f3 = v.filters[2];
    auto& body = v.filters[3];
    auto& breath = v.filters[4];
    f1.set (sr, juce::jlimit (160.0f, 1600.0f, shift * r.formantF1Hz), q (r.formantQ));
    f2.set (sr, juce::jlimit (520.0f, 3200.0f, shift * r.formantF2Hz), q (r.formantQ2));
    f3.set (sr, juce::jlimit (1500.0f, 5200.0f, shift * r.formantF3Hz), q (r.formantQ3));
    // The body and breath filters follow only the first delta; envelope, brightness and pressure
    // do not move them.
    body.set (sr, juce::jlimit (120.0f, 600.0f, 220.0f * std::exp2 (d0)), 0.707);
    breath.set (sr, std::exp2 (0.6f * d0) * r.breathFilterHz, 1.8);

    // A positive first delta tilts the balance upwards: at 1 the three gains are scaled by about
    // 0.73, 1.27 and 2.22.
    const auto w1 = std::exp2 (-0.45f * d0) * r.formantGain1;
    const auto w2 = std::exp2 (0.35f * d0) * r.formantGain2;
    const auto w3 = std::exp2 (1.15f * d0) * r.formantGain3;

    // The drift phases are read here and advanced only after the last sample, so the drift is
    // constant within a chunk.
    const auto drift = 0.38f * synthdsp::sin2Pi (v.drift2) + 0.62f * synthdsp::sin2Pi (v.drift1);
    // This is taken before the velocity ramp below moves on, so a ramping velocity changes the
    // level in steps, one per chunk.
    const auto velocityFactor = 0.75f * v.velocity + 0.25f;
    const auto chokeFactor = c.chokeFactor();
    const auto breathLevel = (1.65f * c.macros[6] + 0.25f) * r.formantBreathMix;
    const auto hasBurst = r.formantBreathMix >= 0.12f;
    // The burst is worked out afresh from the voice's time in each chunk and then multiplied down
    // per sample, so no burst state is kept in the voice. At 0.08 s it starts from exp (-1), about
    // 0.37.
    auto burst = (float) std::exp (-v.time / 0.08);
    const auto burstDecay = synthdsp::decayFactor (0.08, sr);
    // Cents become semitones, then octaves: 100 cents give 2^(1/12), about 1.059.
    const auto ratio1 = std::exp2 (r.osc1DetuneCents * 0.01 / 12.0);
    const auto ratio2 = std::exp2 ((r.osc2DetuneCents * 0.01 + r.osc2SemitoneOffset) / 12.0);

    NoteShape shape;
    shape.wheelDepth = (0.6f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    shape.vibratoDepth = r.lfoDepth * (c.macros[6] + 0.5f);
    shape.vibratoDelaySec = r.vibratoDelaySec;
    shape.vibratoFadeSec = r.vibratoFadeSec;
    shape.driftSemitones = r.analogDriftCents * drift * 0.01f;

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        // The last sub-block may be short: 37 samples run as 16, 16 and 5.
        const auto count = juce::jmin (subBlock, c.numSamples - start);
        // Asked for anew in each sub-block, after the previous one has moved the pitch, LFO phase
        // and time. Between these calls hz changes only by ramp.ratio, so a glide in v.pitch
        // reaches the oscillators at the next sub-block.
        const auto ramp = noteRampOver (v, c, shape, count);
        auto hz = ramp.hz;

        for (int i = 0; i < count; ++i)
        {
            v.velocity += (v.targetVelocity - v.velocity) * 0.01f;
            v.pitch += (v.targetPitch - v.pitch) * c.glideFactor;

            const auto dt1 = synthdsp::phaseStep (hz * ratio1, inverseRate, 0.46);
            const auto dt2 = synthdsp::phaseStep (hz * ratio2, inverseRate, 0.46);
            const auto osc1 = synthdsp::oscillatorWave (r.osc1Wave, v.phase1, dt1, r.osc1PulseWidth);
            const auto osc2 = synthdsp::oscillatorWave (r.osc2Wave, v.phase2, dt2, r.osc2PulseWidth);
            v.phase1 = synthdsp::advancePhase (v.phase1, dt1);
            v.phase2 = synthdsp::advancePhase (v.phase2, dt2);

            // One value is drawn per sample whatever the breath mix, so the noise state depends
            // only on how many samples the voices have played.
            const auto noise = c.noise->next();
            breath.tick (noise);
            const auto j = hasBurst ? 1.2f * burst + 1.0f : 1.0f;
            const auto x = breath.unityBand() * breathLevel * j + (osc2 * r.osc2Mix + osc1 * r.osc1Mix) * 0.55f;
            burst *= burstDecay;

            f1.tick (x);
            f2.tick (x);
            f3.tick (x);
            body.tick (x);
            const auto p1 = f1.unityBand() * w1;
            const auto p2 = f2.unityBand() * w2;
            const auto p3 = f3.unityBand() * w3;
            const auto lowBody = body.low * r.formantBodyMix;

            const auto a = v.ampEnvelope.getNextSample();

            if (v.choke)
                v.chokeGain *= chokeFactor;

            const auto g = a * velocityFactor * v.chokeGain * 0.65f;
            // The second formant leans left and the third leans right by the same weights, so the
            // sides differ even for a centred voice.
            c.left[start + i] += (1.12f * p2 + lowBody + p1 + 0.88f * p3) * g * v.panLeft;
            c.right[start + i] += (0.88f * p2 + lowBody + p1 + 1.12f * p3) * g * v.panRight;

            hz *= ramp.ratio;
            v.lfoPhase = synthdsp::advancePhase (v.lfoPhase, c.lfoIncrement);
            v.time += inverseRate;
        }
    }

    v.drift1 = synthdsp::wrapPhase (v.drift1 + c.numSamples * c.drift1Increment);
    v.drift2 = synthdsp::wrapPhase (v.drift2 + c.numSamples * c.drift2Increment);

    // A voice ends only at a chunk boundary, once its envelope is idle or its choke gain is below
    // 0.0001, which is -80 dB.
    if (! v.ampEnvelope.isActive() || (v.choke && v.chokeGain < 0.0001f))
    {
        v.active = v.choke = false;
        v.note = -1;
    }
}

/** Twelve voices with one noise source, started one after another, some gliding. */
struct Rig
{
    std::array<SynthVoice, 12> voices;
    // Each rig has its own generator with the same starting state. One extra or missing draw would
    // shift the noise of all that follows.
    synthdsp::XorShift noise;
};

void startVoice (SynthVoice& v, const BuiltInSynthPresetRecord& record, const float* macros, int n, double rate, bool ramps)
{
    // Clearing comes first, as it would undo the setup below. The envelopes get their rate and
    // preset values before noteOn starts them.
    v.clear();
    v.ampEnvelope.setSampleRate (rate);
    v.filterEnvelope.setSampleRate (rate);
    v.active = true;
    v.note = 40 + 3 * n;
    v.targetVelocity = 0.3f + 0.05f * (float) n;
    v.velocity = ramps && n % 2 == 1 ? 0.5f * v.targetVelocity : v.targetVelocity;
    v.targetPitch = v.note;
    v.pitch = ramps && n % 3 == 0 ? v.note - 5.0 : (double) v.note; // every third one glides up
    // These phases may start above 1, as 12 * 0.137 = 1.644 does; the first chunk wraps them.
    v.drift1 = (n + 1) * 0.137;
    v.drift2 = (n + 1) * 0.291;
    // Voice 6 sits in the centre at 45 degrees, and the others fan out from 23.4 degrees for voice
    // 0 to 63 for voice 11.
    const auto angle = juce::MathConstants<float>::halfPi * (0.5f + 0.04f * (float) (n - 6));
    v.panLeft = std::cos (angle);
    v.panRight = std::sin (angle);
    setVoiceEnvelopes (v, record, macros);
    v.ampEnvelope.noteOn();
    v.filterEnvelope.noteOn();
}

// Compares the values carried from chunk to chunk, exactly. A difference here would show up in
// later samples even if the audio so far agrees.
void expectSameVoice (const SynthVoice& a, const SynthVoice& b)
{
    EXPECT_EQ (a.active, b.active);
    EXPECT_EQ (a.phase1, b.phase1);
    EXPECT_EQ (a.phase2, b.phase2);
    EXPECT_EQ (a.pitch, b.pitch);
    EXPECT_EQ (a.lfoPhase, b.lfoPhase);
    EXPECT_EQ (a.time, b.time);
    EXPECT_EQ (a.velocity, b.velocity);
    EXPECT_EQ (a.chokeGain, b.chokeGain);

    for (size_t f = 0; f < a.filters.size(); ++f)
    {
        EXPECT_EQ (a.filters[f].s1, b.filters[f].s1);
        EXPECT_EQ (a.filters[f].s2, b.filters[f].s2);
    }
}
} // namespace

/** The controllers the voices play with: moved, every note bends all the time, every third one
    glides in and every other one's velocity ramps to its target; still, each note holds its frequency
    and velocity until its vibrato sets in, then bends. */
struct ControllerCase
{
    const char* name;
    float modulation, pressure, bendSemitones;
    bool ramps;
};

const ControllerCase controllerCases[] = {
    { "moved", 0.4f, 0.2f, 0.3f, true },
    { "still", 0.0f, 0.0f, 0.0f, false },
};

TEST (EnsembleVoiceLoop, VoicesInLanesGiveTheSamplesOfOneVoiceAtATime)
{
    constexpr double rate = 48000.0;
    // The sizes cover whole sub-blocks, remainders and a single sample. Six chunks make 232
    // samples, so 600 chunks last 23200 samples, about 0.48 s.
    const int chunkSizes[] = { 64, 37, 1, 16, 64, 50 };
    auto presetsSeen = 0;

    for (int row = 0; row < 24; ++row)
    {
        const auto& record = getBuiltInSynthPresetRecord (row);

        if (record.voiceModel() != ensembleModel)
            continue;

        ++presetsSeen;

        for (const auto& controllers : controllerCases)
            for (const auto useAvx2 : { false, true })
                for (const auto maxVoices : { 1, 5, 12 })
                {
                    SCOPED_TRACE (juce::String (record.id) + " " + controllers.name + (useAvx2 ? " avx2 " : " plain ")
                                  + juce::String (maxVoices));
                    setSynthVoiceLoopsUseAvx2 (useAvx2);

                    // A copy, so the preset record stays untouched. The context keeps a pointer to
                    // it, so it must live as long as c is used.
                    auto macros = record.macroDefaults;
                    macros[0] += 0.1f;
                    macros[6] = juce::jmin (1.0f, macros[6] + 0.2f);

                    SynthChunkContext c;
                    c.record = &record;
                    c.macros = macros.data();
                    c.sampleRate = rate;
                    c.bendSemitones = controllers.bendSemitones;
                    c.glideFactor = 0.002f;
                    c.lfoIncrement = record.lfoRateHz / rate;
                    c.drift1Increment = 0.23 / rate;
                    c.drift2Increment = 0.37 / rate;
                    c.modulation = controllers.modulation;
                    c.brightness = 80.0f;
                    c.pressure = controllers.pressure;

                    Rig lanes, reference;
                    // The left channel takes the first 64 floats and the right the last 64, enough
                    // for the longest chunk. With shorter chunks the rest stays zero, so comparing
                    // all 128 also catches a write past the end.
                    std::vector<float> laneOut (128), referenceOut (128);
                    auto mismatches = 0;
                    auto energy = 0.0;

                    for (int chunk = 0; chunk < 600 && mismatches == 0; ++chunk)
                    {
                        const auto n = chunkSizes[chunk % 6];

                        // Voices join every few chunks; some are released and one is choked later on.
                        if (chunk % 4 == 0 && chunk / 4 < maxVoices)
                            for (auto* rig : { &lanes, &reference })
                                startVoice (rig->voices[(size_t) (chunk / 4)], record, macros.data(), chunk / 4, rate,
                                            controllers.ramps);

                        for (auto* rig : { &lanes, &reference })
                        {
                            if (chunk == 200)
                                for (size_t k = 0; k < rig->voices.size(); k += 2)
                                {
                                    rig->voices[k].ampEnvelope.noteOff();
                                    rig->voices[k].filterEnvelope.noteOff();
                                }

                            // With one voice in play, voice 1 was never started. It is inactive,
                            // so neither side renders it and the flag stays equal in both.
                            if (chunk == 260)
                                rig->voices[1].choke = true;
                        }

                        std::fill (laneOut.begin(), laneOut.end(), 0.0f);
                        std::fill (referenceOut.begin(), referenceOut.end(), 0.0f);

                        // The pointers are gathered in array order, the order in which the
                        // reference loop runs, so that each voice is due the same stretch of
                        // noise.
                        SynthVoice* sounding[12];
                        int numSounding = 0;

                        for (auto& v : lanes.voices)
                            if (v.active)
                                sounding[numSounding++] = &v;

                        auto lc = c;
                        lc.noise = &lanes.noise;
                        lc.left = laneOut.data();
                        lc.right = laneOut.data() + 64;
                        lc.numSamples = n;
                        renderEnsembleVoices (sounding, numSounding, lc);

                        auto rc = c;
                        rc.noise = &reference.noise;
                        rc.left = referenceOut.data();
                        rc.right = referenceOut.data() + 64;
                        rc.numSamples = n;

                        for (auto& v : reference.voices)
                            if (v.active)
                                oneVoiceAtATime (v, rc);

                        for (size_t i = 0; i < laneOut.size(); ++i)
                            energy += referenceOut[i] * referenceOut[i];

                        // Only the first three differences are reported, and the chunk loop then
                        // stops, since later chunks would merely repeat the failure.
                        for (size_t i = 0; i < laneOut.size(); ++i)
                            if (laneOut[i] != referenceOut[i] && ++mismatches < 4)
                                ADD_FAILURE() << "chunk " << chunk << " sample " << i << ": " << laneOut[i] << " against "
                                              << referenceOut[i];
                    }

                    for (size_t k = 0; k < lanes.voices.size(); ++k)
                        expectSameVoice (lanes.voices[k], reference.voices[k]);

                    EXPECT_EQ (lanes.noise.state, reference.noise.state);
                    EXPECT_GT (energy, 1.0e-3) << "the voices sound";
                }
    }

    // The switch outlives this test, so it is left on for whatever runs next.
    setSynthVoiceLoopsUseAvx2 (true);
    EXPECT_GE (presetsSeen, 3);
}
