#pragma once

#include "instruments/BuiltInSynthDsp.h"
#include "instruments/BuiltInSynthParams.h"
#include "instruments/SynthEnvelope.h"
#include "instruments/SynthLadder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace hxv
{
/** The sounding state of one drum piece. */
struct DrumPieceState
{
    enum Kind
    {
        kick,
        snare,
        rimWood,
        clap,
        hiHat,
        tom,
        cowbell,
        cymbal,
        shaker,
        tunedPercussion
    };

    int kind = kick;
    bool acoustic = false, fm = false;
    float levelGain = 1.0f, decayScale = 1.0f;
    float endHz = 0.0f, startHz = 0.0f, sweepSec = 0.0f, sweepFloor = 0.004f;
    float toneLevel = 0.0f, noiseLevel = 0.0f, clickLevel = 0.0f;
    float squareMultiplier = 1.0f;
    float toneDecay = 0.0f, noiseDecay = 0.0f;
    float toneEnv = 1.0f, noiseEnv = 1.0f, clickEnv = 1.0f, sweepEnv = 1.0f;
    std::array<double, 6> squarePhases {};
};

/**
    One of the synthesiser's twelve voices. Every model keeps its state here; the audio thread alone
    touches it. Voices 0..7 own a string delay line, sized at preparation.
*/
struct SynthVoice
{
    bool active = false, pedalHeld = false, released = false, choke = false;
    int note = -1;
    juce::uint64 serial = 0;
    float velocity = 0.01f, targetVelocity = 0.01f;
    float chokeGain = 1.0f;
    double pitch = 60.0, targetPitch = 60.0;
    double phase1 = 0, phase2 = 0, phaseSub = 0, phaseOctave = 0;
    float attackOctaveLevel = 0.0f, pitchDropLevel = 0.0f;
    double lfoPhase = 0, time = 0, drift1 = 0, drift2 = 0;
    float panLeft = 0.70710677f, panRight = 0.70710677f;

    // FM-Tine: carrier 1 runs on phase1.
    double mod1Phase = 0, carrier2Phase = 0, mod2Phase = 0, bell1Phase = 0, bell2Phase = 0;
    float mod1Env = 1.0f, mod2Env = 1.0f, mod1Last = 0.0f, mod1BeforeLast = 0.0f;
    float thumpLevel = 0.0f;
    double thumpPhase = 0;

    // Pluck string.
    std::vector<float> line;
    int writeIndex = 0;
    float previousX = 0.0f, previousY1 = 0.0f, previousY2 = 0.0f;
    float follower = 0.0f, attackRamp = 1.0f;

    /** The string loop's settings last worked out and what they were worked out from (none yet: hz
        -1). They change with the note alone, so a held note takes them from here chunk after chunk. */
    struct PluckLoopSetting
    {
        double hz = -1.0, rate = 0.0, decaySeconds = 0.0;
        int stringSize = 0;
        float brightness = 0.0f, dampingBase = 0.0f;
        int integerDelay = 1;
        float damping = 0.1f, allpass = 0.0f, gain = 0.9f;
    };

    PluckLoopSetting pluckLoop;

    SynthEnvelope ampEnvelope, filterEnvelope;
    SynthLadder ladder;
    float ladderCutoff = 1000.0f;
    std::array<synthdsp::Svf, 5> filters;

    /** What an Ensemble filter was last set for (none yet: -1) and the coefficients that gave. */
    struct ToneFilterSetting
    {
        double rate = -1.0, hz = -1.0, q = -1.0;
        synthdsp::Svf filter;
    };

    std::array<ToneFilterSetting, 5> toneFilterSettings;
    std::array<synthdsp::PeakingBiquad, 2> bodies;

    /** What a Pluck body was last set for (none yet: rate -1) and the coefficients that gave: each
        note-on sets both bodies, mostly to what they were. */
    struct BodySetting
    {
        double rate = -1.0, hz = 0.0, q = 0.0, gainDb = 0.0;
        synthdsp::PeakingBiquad filter;
    };

    std::array<BodySetting, 2> bodySettings;

    DrumPieceState drum;

    /** Free with everything silent: flags off, note -1, envelopes idle, filters and string zeroed. */
    void clear() noexcept;
};

class SynthChunkConstantsMemo;

/** What the voice models read for one chunk (or for a note-on between chunks). */
struct SynthChunkContext
{
    const BuiltInSynthPresetRecord* record = nullptr;
    juce::uint32 recordGeneration = 0; // moves on whenever the record's figures may have changed
    SynthChunkConstantsMemo* constantsMemo = nullptr; // the synthesiser's, while it renders a chunk
    const float* macros = nullptr; // the eight effective macros
    juce::uint64 overrideMask = 0;
    double sampleRate = 44100.0;
    juce::dsp::LadderFilterMode ladderMode = juce::dsp::LadderFilterMode::LPF24;
    float bendSemitones = 0.0f;
    float glideFactor = 1.0f;
    double lfoIncrement = 0, drift1Increment = 0, drift2Increment = 0;
    float attackOctaveDecay = 0.0f;
    float modulation = 0.0f, brightness = 64.0f, pressure = 0.0f;
    double tremoloPhase = 0;
    synthdsp::XorShift* noise = nullptr;
    int stringSize = 4096;
    float* left = nullptr;
    float* right = nullptr;
    int numSamples = 0;

    /** Effective macro k minus the preset's default. */
    float delta (int k) const noexcept { return macros[k] - record->macroDefaults[(size_t) k]; }
    bool overridden (int param) const noexcept { return ((overrideMask >> param) & 1u) != 0; }
    float chokeFactor() const noexcept { return synthdsp::decayFactor (0.0012, sampleRate); }
};

/** How a model bends a voice's note: wheel and automatic vibrato, drift and the note-on pitch drop. */
struct NoteShape
{
    float wheelDepth = 0.0f;   // LFO depth in semitones from the wheel and pressure
    float vibratoDepth = 0.0f; // automatic vibrato at full fade-in, semitones
    float vibratoDelaySec = 0.0f, vibratoFadeSec = 0.0f;
    float driftSemitones = 0.0f;
    float dropSemitones = 0.0f, dropFactor = 0.0f;

    // The glide's (1 - glideFactor)^(n + 1) and ^n and dropFactor^n for sub-blocks of n = powersCount
    // samples, taken once per chunk (0: none taken).
    int powersCount = 0;
    double glidePower = 0.0, glideKeep = 0.0;
    float dropPower = 0.0f;

    /** Takes the powers for sub-blocks of count samples. */
    void takePowers (const SynthChunkContext& context, int count) noexcept;
};

/** The frequency of the first sample of a sub-block and its per-sample ratio. The note is worked out
    exactly at both ends of the sub-block (at most 32 samples) and followed geometrically between them,
    which keeps it within a small fraction of a cent of the per-sample value at a fraction of the cost. */
struct NoteRamp
{
    double hz = 440.0;
    double ratio = 1.0;
};

NoteRamp noteRampOver (const SynthVoice& voice, const SynthChunkContext& context, const NoteShape& shape, int count);
/** Whether no wheel, vibrato, pitch drop or glide moves the voice's note. noteRampOver then gives one
    figure, the same for every later sub-block of the chunk: only the voice's clocks move there, and a
    still note does not read them. */
bool noteHoldsStill (const SynthVoice& voice, const NoteShape& shape) noexcept;
/** Moves a voice's glide, LFO phase and time on by a sub-block of count samples. */
void advanceVoiceClock (SynthVoice& voice, const SynthChunkContext& context, const NoteShape& shape, int count) noexcept;

/** Whether the Analog and FM-Tine voice loops run their AVX2 build, which is on where the processor has
    it. Both builds give the same numbers (the AVX2 one adds no fused multiply-add); tests switch it
    off to compare them. Turning it on where the processor lacks AVX2 leaves it off. */
bool synthVoiceLoopsUseAvx2() noexcept;
void setSynthVoiceLoopsUseAvx2 (bool on) noexcept;

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
 #define ORVANE_SYNTH_AVX2 1
 #define ORVANE_SYNTH_AVX2_FUNCTION __attribute__ ((target ("avx2")))
#else
 #define ORVANE_SYNTH_AVX2 0
 #define ORVANE_SYNTH_AVX2_FUNCTION
#endif
// The voice loops are written once and inlined into both builds.
#define ORVANE_SYNTH_LOOP __attribute__ ((always_inline)) inline

/** Sets both envelopes of a voice from the record and the attack and release macros. */
void setVoiceEnvelopes (SynthVoice& voice, const BuiltInSynthPresetRecord& record, const float* macros);

// The voice models. Each adds one active voice's chunk into context.left/right and clears the
// voice's active flag when its end test holds.
/** The Analog model renders all of its active voices of a chunk together. */
void renderAnalogVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& context);
/** The ladder cutoff an Analog voice starts from at a fresh note-on. */
float analogNoteOnCutoff (const SynthVoice& voice, const SynthChunkContext& context);
/** The FM-Tine model renders all of its active voices of a chunk together. */
void renderFmTineVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& context);
/** The Pluck model renders all of its active voices of a chunk together, side by side in lanes. */
void renderPluckVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& context);
void excitePluckString (SynthVoice& voice, const SynthChunkContext& context, int note, float velocity);
void setPluckBody (SynthVoice& voice, const SynthChunkContext& context, int which);
/** The Ensemble model renders all of its active voices of a chunk together, side by side in lanes,
    with the same samples as one voice at a time. */
void renderEnsembleVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& context);
/** Starts a drum piece; settings is null when the note's settings record is at its defaults. */
void triggerDrumPiece (SynthVoice& voice, const SynthChunkContext& context, int note, float velocity,
                       const DrumVoiceSettings* settings);
void renderDrumVoice (SynthVoice& voice, const SynthChunkContext& context);
/** The settings record (0..5) that a drum note uses. */
int drumVoiceForNote (int note) noexcept;
/** A note outside 35..82 folded into the kit. */
int foldDrumNote (int note) noexcept;
} // namespace hxv
