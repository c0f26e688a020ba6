/*
 * Turns a note into a drum piece and adds its sound to the chunk's stereo buffers until it has
 * died away. triggerDrumPiece folds the note, resets the piece, turns macros and settings into
 * factors and has setPiece fill in frequencies, levels, decays and filters. renderDrumVoice works
 * from that stored state, so it needs a trigger first, and a later change to the settings or to
 * macros 0, 4 and 5 is heard from the next hit on. Macro 6 is the exception, read afresh for each
 * chunk. Decay factors are fixed at the trigger for the sample rate of that moment.
 */
#include "instruments/BuiltInSynthVoice.h"

// Model 3: a synthesised kit on the General MIDI percussion map. Each piece is a few sines or
// squares with a pitch sweep, filtered noise and exponential envelopes, in an electronic, acoustic
// or FM flavour, shaped by the macros and the per-track drum-voice settings.
namespace hxv
{
namespace
{
using Piece = DrumPieceState;

// Macro factors of one hit. With the macros at the preset's defaults the four factors are 1 and
// d0, the plain offset of macro 0, is 0.
struct Macros
{
    // h and ph both follow macro 0, by 1.4 and 0.5 octaves per unit; l scales decay times and m
    // sweep times.
    float h, l, m, ph, d0;
};

// Pieces never decay faster than 1 ms.
float timeFactor (double seconds, double sampleRate) noexcept
{
    return synthdsp::decayFactor (juce::jmax (seconds, 0.001), sampleRate);
}

float square (double phase) noexcept { return phase < 0.5 ? 1.0f : -1.0f; }

// Expects a note already folded into 35..82. Notes without a case of their own, such as 60, become
// tuned percussion.
int pieceKind (int n) noexcept
{
    switch (n)
    {
        case 35: case 36: return Piece::kick;
        case 38: case 40: return Piece::snare;
        case 37: case 75: case 76: case 77: return Piece::rimWood;
        case 39: return Piece::clap;
        case 42: case 44: case 46: return Piece::hiHat;
        case 41: case 43: case 45: case 47: case 48: case 50: return Piece::tom;
        case 56: return Piece::cowbell;
        case 49: case 51: case 52: case 53: case 55: case 57: case 59: return Piece::cymbal;
        case 54: case 69: case 70: case 82: return Piece::shaker;
        default: return Piece::tunedPercussion;
    }
}

/** Sets frequencies, levels, decays, filters and the placement constant of one piece. */
float setPiece (SynthVoice& v, const SynthChunkContext& c, int n, const Macros& k, float tune, float toneOffset,
                float decay, float snap)
{
    auto& d = v.drum;
    const auto sr = c.sampleRate;
    const auto a = d.acoustic;
    const auto hasSnap = snap >= 0.0f;
    // A negative snap means that none was set, and the flavour's own level holds. For an
    // electronic snare, snap 0.5 gives 1.35 * 0.5 + 0.1 = 0.775 instead of 0.88.
    const auto snapped = [&] (float slope, float base, float otherwise) { return hasSnap ? slope * snap + base : otherwise; };
    auto& A = v.filters[0];
    auto& B = v.filters[1];
    auto& P = v.filters[2];

    switch (d.kind)
    {
        case Piece::kick:
            // Macro 0 moves the strike further than the body: raised by 0.5, an electronic note 36
            // ends near 57 Hz instead of 47 and starts near 273 Hz instead of 168.
            d.endHz = std::exp2 (0.55f * k.d0) * (n == 35 ? 44.0f : (a ? 54.0f : 47.0f)) * tune;
            d.startHz = k.h * (a ? 175.0f : 168.0f) * tune * toneOffset;
            d.sweepSec = k.m * (a ? 0.021f : 0.026f);
            d.sweepFloor = 0.004f;
            d.toneLevel = 0.96f;
            d.clickLevel = std::exp2 (2.4f * k.d0) * (hasSnap ? 0.85f * snap + 0.05f : (a ? 0.34f : 0.24f));
            d.toneDecay = timeFactor ((a ? 0.11 : 0.132) * k.l * decay, sr);
            d.noiseDecay = timeFactor (std::exp2 (1.6f * juce::jmax (k.d0, 0.0f)) * 0.0032, sr);
            P.set (sr, k.h * 2200.0f * toneOffset, 1.2);
            return 0.0f;

        case Piece::snare:
            d.endHz = std::exp2 (0.45f * k.d0) * (n == 40 ? 205.0f : (a ? 192.0f : 182.0f)) * tune;
            // Derived from endHz, so tuning and macro 0 keep the width of the sweep as a ratio:
            // 182 Hz starts at about 300 Hz.
            d.startHz = 1.65f * d.endHz;
            d.sweepSec = k.m * 0.014f;
            d.sweepFloor = 0.003f;
            d.toneLevel = a ? 0.42f : 0.38f;
            d.noiseLevel = snapped (1.35f, 0.1f, a ? 0.95f : 0.88f);
            d.toneDecay = timeFactor ((a ? 0.058 : 0.05) * k.l * decay, sr);
            d.noiseDecay = timeFactor ((a ? 0.128 : 0.11) * k.l * decay, sr);
            A.set (sr, k.h * 3200.0f * toneOffset, 0.65);
            B.set (sr, k.h * 1550.0f * toneOffset, 0.707);
            return 0.0f;

        case Piece::rimWood:
            // For this piece endHz and startHz are two steady tones sounding together, not the
            // ends of a sweep; the renderer runs phase1 at the first and phase2 at the second.
            d.endHz = k.h * (n == 75 ? 2450.0f : n == 76 ? 880.0f : n == 77 ? 650.0f : 940.0f) * tune;
            d.startHz = 1.85f * d.endHz;
            d.toneLevel = 0.78f;
            d.noiseLevel = snapped (0.9f, 0.05f, 0.35f);
            d.toneDecay = timeFactor (0.022 * k.l * decay, sr);
            d.noiseDecay = timeFactor (0.008 * decay, sr);
            P.set (sr, k.h * 3400.0f * toneOffset, 1.5);
            return -0.15f;

        case Piece::clap:
            // No decays are set here: a clap takes its shape from clapEnvelope, and its end from
            // elapsed time.
            d.toneLevel = 0.0f;
            d.noiseLevel = snapped (1.15f, 0.35f, 1.0f);
            A.set (sr, k.h * 1280.0f * toneOffset * tune, 1.4);
            B.set (sr, k.h * 950.0f * toneOffset, 0.707);
            return 0.1f;

        case Piece::hiHat:
        {
            const auto dt = n == 42 ? 0.0065 : n == 44 ? 0.012 : 0.42;
            // Notes 42 and 44 follow the decay macro within limits, so that they stay short: a k.l
            // of 4.6 counts as 2 and takes note 42 from 6.5 to 13 ms, while the open note 46 gets
            // the full 4.6.
            const auto lengthScale = n == 46 ? k.l : juce::jlimit (0.6f, 2.0f, k.l);
            d.squareMultiplier = k.h * tune;
            d.toneLevel = a ? 0.65f : 0.78f;
            d.noiseLevel = snapped (0.85f, 0.1f, a ? 0.5f : 0.32f);
            d.toneDecay = timeFactor (lengthScale * dt * decay, sr);
            d.noiseDecay = timeFactor (1.05 * dt * decay, sr);
            const auto shift = std::exp2 (0.6f * k.d0);
            A.set (sr, shift * 6800.0f * toneOffset, 0.75);
            B.set (sr, shift * 5900.0f * toneOffset, 0.75);
            return -0.22f;
        }

        case Piece::tom:
        {
            const auto base = n == 41 ? 68.0f : n == 43 ? 82.0f : n == 45 ? 98.0f : n == 47 ? 118.0f : n == 48 ? 145.0f : 178.0f;
            d.endHz = k.ph * base * tune;
            d.startHz = 1.65f * d.endHz;
            d.sweepSec = k.m * 0.038f;
            d.sweepFloor = 0.005f;
            d.toneLevel = 0.9f;
            d.noiseLevel = snapped (0.75f, 0.05f, 0.25f);
            d.toneDecay = timeFactor ((a ? 0.165 : 0.19) * k.l * decay, sr);
            d.noiseDecay = timeFactor (0.008, sr);
            P.set (sr, k.h * 1800.0f * toneOffset, 1.0);
            // Positive places lie to the right: the two lowest toms sit right, the middle ones
            // near the centre and the highest left.
            return (n == 41 || n == 43) ? 0.35f : (n == 45 || n == 47) ? 0.08f : -0.28f;
        }

        case Piece::cowbell:
            d.endHz = k.h * 540.0f * tune;
            d.startHz = k.h * 800.0f * tune;
            d.toneLevel = 0.92f;
            d.toneDecay = timeFactor (0.135 * k.l * decay, sr);
            d.noiseDecay = timeFactor (0.008, sr);
            A.set (sr, k.h * 950.0f * toneOffset, 2.2);
            return 0.2f;

        case Piece::cymbal:
        {
            const auto length = (n == 53 || n == 51 || n == 59) ? 0.62 : n == 55 ? 0.38 : 0.95;
            // Scales all six square frequencies of the renderer together, which keeps their
            // ratios; note 53 sits 1.18 times higher.
            d.squareMultiplier = k.h * tune * (n == 53 ? 1.18f : 1.0f);
            d.toneLevel = n == 53 ? 0.85f : 0.68f;
            d.noiseLevel = snapped (0.85f, 0.1f, 0.52f);
            d.toneDecay = timeFactor (length * k.l * decay, sr);
            d.noiseDecay = timeFactor (0.9 * length * k.l * decay, sr);
            A.set (sr, k.ph * ((n == 49 || n == 57) ? 3800.0f : 4600.0f) * toneOffset, 0.707);
            B.set (sr, k.ph * 6200.0f * toneOffset, 0.707);
            return (n == 49 || n == 55) ? -0.36f : 0.36f;
        }

        case Piece::shaker:
            // A shaker is filtered noise without a tone, so no levels are set. The tone envelope
            // still counts in the end test, which waits for both.
            d.toneDecay = timeFactor ((n == 54 ? 0.085 : 0.042) * k.l * decay, sr);
            d.noiseDecay = timeFactor ((n == 54 ? 0.09 : 0.045) * k.l * decay, sr);
            A.set (sr, k.ph * 7200.0f * toneOffset, 0.85);
            return 0.28f;

        default:
            // The pitch rises by 18 Hz per note, not by semitones: note 60 gives 176 Hz and note
            // 72 gives 392 Hz before macro and tuning.
            d.endHz = k.ph * juce::jlimit (90.0f, 1200.0f, 18.0f * (float) n - 904.0f) * tune;
            d.startHz = 1.45f * d.endHz;
            d.sweepSec = 0.022f;
            d.sweepFloor = 0.005f;
            d.toneLevel = 0.8f;
            d.noiseLevel = snapped (0.85f, 0.05f, 0.28f);
            d.toneDecay = timeFactor ((n == 80 ? 0.045 : n == 81 ? 0.55 : 0.115) * k.l * decay, sr);
            d.noiseDecay = timeFactor (0.012, sr);
            P.set (sr, ((n == 80 || n == 81) ? 5500.0f : 2000.0f) * k.h * toneOffset, 1.2);
            // Odd notes go right and even ones left, which sets neighbouring notes apart.
            return (n % 2 != 0) ? 0.2f : -0.2f;
    }
}

/** The clap's own envelope: three quick bursts and a tail. */
float clapEnvelope (double seconds, float decayScale) noexcept
{
    // Milliseconds since the hit, the unit of all the figures below.
    const auto u = (float) (1000.0 * seconds);
    const auto tail = 85.0f * decayScale;

    // The first burst has fallen to about 0.03 when the second restarts at 0.92; these jumps at
    // 11, 23 and 35 ms make the separate claps.
    if (u < 11.0f)
        return std::exp (-u / 3.2f);
    if (u < 23.0f)
        return 0.92f * std::exp (-(u - 11.0f) / 3.2f);
    if (u < 35.0f)
        return 0.85f * std::exp (-(u - 23.0f) / 3.5f);

    // The decay setting stretches just this tail. At a scale of 1 it falls from 0.65 to about 0.24
    // in 85 ms.
    return 0.65f * std::exp (-(u - 35.0f) / tail);
}
} // namespace

int foldDrumNote (int note) noexcept
{
    // Outside notes land in 36..47 by their place in the octave: 84 becomes 36 and 30 becomes 42.
    // The absolute value keeps the remainder from going negative.
    return (note < 35 || note > 82) ? std::abs (note) % 12 + 36 : note;
}

int drumVoiceForNote (int note) noexcept
{
    // The note is taken as given, without folding: 84 yields 5 here, although triggerDrumPiece
    // would play it as 36, a kick.
    switch (note)
    {
        case 35: case 36: return 0;
        case 38: case 40: return 1;
        case 39: return 2;
        case 42: case 44: case 46: return 3;
        case 41: case 43: case 45: case 47: case 48: case 50: return 4;
        default: return 5;
    }
}

void triggerDrumPiece (SynthVoice& v, const SynthChunkContext& c, int note, float velocity,
                       const DrumVoiceSettings* settings)
{
    const auto& r = *c.record;
    const auto n = foldDrumNote (note);
    auto& d = v.drum;

    // Puts the envelopes back to 1 and the square phases to 0. It has to come before the flags and
    // setPiece, which leaves fields a piece does not use at these defaults.
    d = DrumPieceState {};
    d.kind = pieceKind (n);
    // Model -1 or missing settings follow the preset's kit, 1 is acoustic and 2 is FM. An FM piece
    // is not acoustic, so setPiece gives it the electronic figures.
    d.acoustic = settings == nullptr || settings->model == -1 ? r.acousticKit != 0 : settings->model == 1;
    d.fm = settings != nullptr && settings->model == 2;
    // A level within 0.0001 dB of zero gives exactly 1. The floor of -1000 dB replaces JUCE's
    // default of -100, below which the gain would be cut to silence.
    d.levelGain = settings != nullptr && std::abs (settings->levelDb) >= 0.0001f
                      ? juce::Decibels::decibelsToGain (settings->levelDb, -1000.0f)
                      : 1.0f;
    d.decayScale = settings != nullptr ? settings->decayScale : 1.0f;

    v.phase1 = v.phase2 = 0.0;

    for (auto& f : v.filters)
        f.clear();

    v.choke = false;
    v.chokeGain = 1.0f;
    // The clap's envelope and end test and the shaker's fade-in count from this zero.
    v.time = 0.0;

    Macros k;
    // Macro 0 sets pitch and tone, 4 the decay and 5 the sweep. Raising macro 4 by 0.25 gives
    // 2^0.55, or decays about 1.46 times as long.
    k.d0 = c.delta (0);
    k.h = std::exp2 (1.4f * k.d0);
    k.l = std::exp2 (2.2f * c.delta (4));
    k.m = std::exp2 (1.6f * c.delta (5));
    k.ph = std::exp2 (0.5f * k.d0);

    // Tuning is in semitones, so 12 doubles the frequencies; the tone offset moves filters by 1.5
    // octaves per unit.
    const auto tune = settings != nullptr ? std::exp2 (settings->tuneSemi / 12.0f) : 1.0f;
    const auto toneOffset = settings != nullptr ? std::exp2 (1.5f * settings->toneOffset) : 1.0f;
    const auto snap = settings != nullptr ? settings->snapAmt : -1.0f;
    const auto place = setPiece (v, c, n, k, tune, toneOffset, d.decayScale, snap);

    // A pan above 1.5 means that none was chosen, and the piece takes its own place, widened by
    // the preset's spread. With a spread of 0.2, place 0.35 becomes 0.9 * 0.35 = 0.315. A chosen
    // pan may go fully to one side, the piece's own stops at 0.85.
    const auto pan = settings != nullptr && settings->pan <= 1.5f
                         ? juce::jlimit (-1.0f, 1.0f, settings->pan)
                         : juce::jlimit (-0.85f, 0.85f, (2.5f * r.stereoSpread + 0.4f) * place);
    // Maps -1..1 to a quarter circle, so the squares of both gains add up to 1 and loudness holds
    // across the field; the centre gives 0.707 on each side.
    const auto angle = (pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    v.panLeft = std::cos (angle);
    v.panRight = std::sin (angle);
    // The active flag and the note number are not set here; they are left to the caller.
    v.velocity = v.targetVelocity = velocity;
}

void renderDrumVoice (SynthVoice& v, const SynthChunkContext& c)
{
    auto& d = v.drum;
    const auto sr = c.sampleRate;
    const auto inverseRate = 1.0 / sr;
    const auto chokeFactor = c.chokeFactor();
    const auto clickDecay = timeFactor (0.0018, sr);
    // Soft hits keep a floor of 0.22: velocity 1 gives 1.0 and velocity 0.5 about 0.57, before the
    // level setting.
    const auto velocityGain = (std::pow (v.velocity, 1.15f) * 0.78f + 0.22f) * d.levelGain;
    // Macro 6 reaches the noise of snare and clap alone; at 0.5 the factor is 1.025.
    const auto noiseDrive = 0.65f * c.macros[6] + 0.7f;
    // The piece's floor stops a low sweep macro from shortening the sweep to nothing.
    const auto sweepFactor = timeFactor (juce::jmax (d.sweepSec, d.sweepFloor), sr);
    const double squareHz[6] = { 205.3, 304.4, 369.6, 522.7, 540.4, 800.0 };
    auto& A = v.filters[0];
    auto& B = v.filters[1];
    auto& P = v.filters[2];

    for (int i = 0; i < c.numSamples; ++i)
    {
        const auto noise = c.noise->next();
        // Slides from startHz to endHz as sweepEnv falls from 1: a kick from 168 to 47 Hz is at
        // 107.5 Hz when it reaches 0.5.
        const auto f = (double) (d.sweepEnv * (d.startHz - d.endHz) + d.endHz);
        auto out = 0.0f;

        switch (d.kind)
        {
            case Piece::kick:
            {
                auto tone = 0.0f;

                if (d.fm)
                {
                    // The modulation index is in radians, hence the division by twoPi for a sine
                    // read in cycles. It starts at 2.75 and loses its click part within
                    // milliseconds, which leaves a bright strike and a rounder body.
                    const auto index = 0.55f * d.toneEnv + 2.2f * d.clickEnv;
                    tone = synthdsp::sin2Pi (v.phase1 + synthdsp::sin2Pi (v.phase2) * index / synthdsp::twoPi) * d.toneEnv;
                    v.phase2 = synthdsp::advancePhase (v.phase2, juce::jmin (0.99, 2.13 * f * inverseRate));
                }
                else
                {
                    tone = synthdsp::sin2Pi (v.phase1) * d.toneEnv;
                }

                v.phase1 = synthdsp::advancePhase (v.phase1, juce::jmin (0.99, f * inverseRate));
                P.tick (noise);
                const auto click = P.unityBand() * d.clickEnv * d.clickLevel;
                // The tanh holds tone and click together within -1..1 and thickens a loud strike.
                out = synthdsp::tanhOf (1.25f * (click + tone * d.toneLevel));
                break;
            }

            case Piece::snare:
            {
                // In the FM flavour the second oscillator modulates the first; otherwise it is a
                // partial mixed in at 1.58 times the pitch.
                const auto f2 = f * (d.fm ? 2.71 : 1.58);
                const auto tone = d.fm ? synthdsp::sin2Pi (v.phase1 + 1.8 * d.toneEnv * synthdsp::sin2Pi (v.phase2) / synthdsp::twoPi)
                                       : 0.65f * synthdsp::sin2Pi (v.phase1) + 0.35f * synthdsp::sin2Pi (v.phase2);
                v.phase1 = synthdsp::advancePhase (v.phase1, juce::jmin (0.99, f * inverseRate));
                v.phase2 = synthdsp::advancePhase (v.phase2, juce::jmin (0.99, f2 * inverseRate));
                A.tick (noise);
                B.tick (noise);
                out = (0.35f * B.highFor (noise) + 0.65f * A.unityBand()) * d.noiseEnv * d.noiseLevel * noiseDrive
                      + tone * d.toneEnv * d.toneLevel;
                break;
            }

            case Piece::rimWood:
            {
                P.tick (noise);
                out = P.unityBand() * d.noiseEnv * d.noiseLevel
                      + (0.6f * synthdsp::sin2Pi (v.phase1) + 0.4f * synthdsp::sin2Pi (v.phase2)) * d.toneEnv * d.toneLevel;
                v.phase1 = synthdsp::advancePhase (v.phase1, juce::jmin (0.99, d.endHz * inverseRate));
                v.phase2 = synthdsp::advancePhase (v.phase2, juce::jmin (0.99, d.startHz * inverseRate));
                break;
            }

            case Piece::clap:
            {
                A.tick (noise);
                B.tick (noise);
                out = (0.28f * B.highFor (noise) + 0.72f * A.unityBand()) * clapEnvelope (v.time, d.decayScale) * noiseDrive;

                if (d.noiseLevel != 1.0f)
                    out *= d.noiseLevel;
                break;
            }

            case Piece::hiHat:
            case Piece::cymbal:
            {
                auto sum = 0.0f;

                for (size_t s = 0; s < 6; ++s)
                {
                    sum += square (d.squarePhases[s]);
                    d.squarePhases[s] = synthdsp::advancePhase (d.squarePhases[s],
                                                                juce::jmin (0.99, d.squareMultiplier * squareHz[s] * inverseRate));
                }

                // Dividing by six keeps the sum of the squares within -1..1 whatever their phases.
                const auto x = noise * d.noiseLevel + (sum / 6.0f) * d.toneLevel;
                A.tick (x);
                // Two high-passes in series: B is fed A's output, so A must tick first, and each
                // highFor gets the same input as the tick before it.
                const auto first = A.highFor (x);
                B.tick (first);
                out = B.highFor (first) * d.toneEnv * 1.15f;
                break;
            }

            case Piece::cowbell:
            {
                const auto x = 0.5f * (square (v.phase2) + square (v.phase1));
                v.phase1 = synthdsp::advancePhase (v.phase1, juce::jmin (0.99, d.endHz * inverseRate));
                v.phase2 = synthdsp::advancePhase (v.phase2, juce::jmin (0.99, d.startHz * inverseRate));
                A.tick (x);
                // The click share fades within milliseconds, so the bell starts at full level and
                // soon drops to 0.72 of its tone envelope.
                out = (0.72f * d.toneEnv + 0.28f * d.clickEnv) * A.unityBand();
                break;
            }

            case Piece::shaker:
            {
                A.tick (noise);
                // Fades in over 8 ms, a quarter of the way at 2 ms, for a soft start instead of a
                // click.
                out = A.highFor (noise) * juce::jmin ((float) (v.time / 0.008), 1.0f) * d.noiseEnv * 0.9f;
                break;
            }

            default: // toms and tuned percussion
            {
                const auto tone = d.fm ? synthdsp::sin2Pi (v.phase1 + 1.5 * d.toneEnv * synthdsp::sin2Pi (v.phase2) / synthdsp::twoPi)
                                       : 0.78f * synthdsp::sin2Pi (v.phase1) + 0.22f * synthdsp::sin2Pi (v.phase2);
                v.phase1 = synthdsp::advancePhase (v.phase1, juce::jmin (0.99, f * inverseRate));
                v.phase2 = synthdsp::advancePhase (v.phase2, juce::jmin (0.99, f * (d.fm ? 1.92 : 1.48) * inverseRate));
                P.tick (noise);
                out = P.unityBand() * d.noiseEnv * d.noiseLevel + tone * d.toneEnv * d.toneLevel;
                break;
            }
        }

        // A choked piece fades by a factor per sample instead of stopping dead, which would click.
        if (v.choke)
            v.chokeGain *= chokeFactor;

        const auto y = velocityGain * out * v.chokeGain;
        c.left[i] += y * v.panLeft;
        c.right[i] += y * v.panRight;

        // Envelopes move after the sample is written, so the first one sounds at full level.
        d.toneEnv *= d.toneDecay;
        d.noiseEnv *= d.noiseDecay;
        d.clickEnv *= clickDecay;
        d.sweepEnv *= sweepFactor;
        v.time += inverseRate;
    }

    // Tested once per chunk, after its last sample. A clap runs for 0.55 s, longer with a decay
    // scale above 1 (1.1 s at 2) but no shorter below it; other pieces wait until both envelopes
    // are under 0.0001.
    const auto ended = d.kind == Piece::clap ? v.time > 0.55 * juce::jmax (d.decayScale, 1.0f)
                                             : (d.toneEnv < 0.0001f && d.noiseEnv < 0.0001f);

    if (ended || (v.choke && v.chokeGain < 0.0001f))
    {
        v.active = v.choke = false;
        v.note = -1;
    }
}
} // namespace hxv
