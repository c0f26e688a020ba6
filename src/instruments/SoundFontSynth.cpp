/*
 * Turns note and controller events into voices and renders them as interleaved stereo, one control
 * block at a time. A note-on looks up the preset's regions that cover the key and velocity, and
 * each one claims a voice from a fixed pool and fills it with pitch, gain, envelope, filter and
 * LFO state. Rendering steps that state once per block, reads the samples, filters them together
 * and mixes. Pool indices of playing voices are kept ascending in activeVoices, which note-off,
 * voice allocation and rendering all walk. The bank is only read, so several synths can hold it.
 * setOutput and setMaxVoices belong before the first note.
 */
#include "instruments/SoundFontSynth.h"

#include "instruments/SoundFontCurves.h"
#include "instruments/SoundFontVoiceLoops.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hxv
{
namespace
{
// Modulation moves once per this many frames. It is also the stride of each voice's part of
// voiceSamples, so a block must not be longer.
constexpr int controlBlock = SoundFontVoiceLoops::maxFrames;
// Stands in for a release time of zero or less: 480 samples at 48000 Hz, short enough to sound
// like a stop but still a fade.
constexpr float quickReleaseSeconds = 0.01f;
// The largest 32-bit signed count. It still counts down like any other segment, which takes over
// twelve hours at 48000 Hz.
constexpr int foreverSamples = 0x7FFFFFFF;

// The floor meets the curve at -100 dB and keeps a gain of zero from giving minus infinity, which
// would turn the difference taken in setChannelVolume into no number.
float gainToDb (float gain) { return gain <= 0.00001f ? -100.0f : 20.0f * std::log10 (gain); }
// Zero cents is MIDI key 0, so 6900 cents gives 8.176 * 2^5.75, about 440 Hz.
float centsToHertz (float cents) { return 8.176f * std::pow (2.0f, cents / 1200.0f); }
// 1200 units double the result. Pitch uses it too, with cents in place of timecents.
double timecentsToRatio (double timecents) { return std::pow (2.0, timecents / 1200.0); }

// Leaves segment "from" and enters the next one that has any length. Segments whose time rounds
// down to zero samples fall through to the next case, so a region with no delay, attack or hold
// begins at once in its decay. Entry into every segment but release also sets the level, which
// discards whatever overshoot the last block step left.
void nextSegment (SoundFontEnvelope& e, int from, float rate)
{
    const auto& p = e.parameters;
    switch (from)
    {
        case SoundFontEnvelope::none:
            e.samplesUntilNextSegment = (int) (p.delay * rate);
            if (e.samplesUntilNextSegment > 0)
            {
                e.segment = SoundFontEnvelope::delay;
                e.exponential = false;
                e.level = 0;
                e.slope = 0;
                return;
            }
            [[fallthrough]];
        case SoundFontEnvelope::delay:
            e.samplesUntilNextSegment = (int) (p.attack * rate);
            if (! e.isAmpEnv)
                // The modulation attack shortens with velocity, down to 1/8 at velocity 127.
                e.samplesUntilNextSegment = (int) (p.attack * ((145 - e.midiVelocity) / 144.0f) * rate);
            if (e.samplesUntilNextSegment > 0)
            {
                e.segment = SoundFontEnvelope::attack;
                e.exponential = false;
                e.level = 0;
                // Rises from 0 to 1 in a straight line over the attack's samples.
                e.slope = 1.0f / (float) e.samplesUntilNextSegment;
                return;
            }
            [[fallthrough]];
        case SoundFontEnvelope::attack:
            e.samplesUntilNextSegment = (int) (p.hold * rate);
            if (e.samplesUntilNextSegment > 0)
            {
                e.segment = SoundFontEnvelope::hold;
                e.exponential = false;
                e.level = 1;
                e.slope = 0;
                return;
            }
            [[fallthrough]];
        case SoundFontEnvelope::hold:
        {
            // With no decay time the envelope goes straight to the sustain level.
            const int decaySamples = (int) (p.decay * rate);
            if (decaySamples > 0)
            {
                e.segment = SoundFontEnvelope::decay;
                e.level = 1;
                if (e.isAmpEnv)
                {
                    // An exponential fall of 9.226 nepers (80 dB) over the decay time; it ends at the sustain level.
                    const float factorLog = -9.226f / (float) decaySamples;
                    // For an exponential segment the slope is a factor per sample, not an addend;
                    // processEnvelope tells the two apart by the exponential flag.
                    e.slope = std::exp (factorLog);
                    e.exponential = true;
                    // Solves for the sample at which the fall meets the sustain level. With 48000
                    // decay samples and a sustain of 0.5 that is 0.693 / 9.226 of them, 3606
                    // samples. Zero has no logarithm, so it takes the whole decay.
                    e.samplesUntilNextSegment = p.sustain > 0 ? (int) (std::log (p.sustain) / factorLog) : decaySamples;
                }
                else
                {
                    // The slope is that of a full fall to 0, so a sustain of 0.25 is met after
                    // three quarters of the decay time.
                    e.slope = -1.0f / (float) decaySamples;
                    e.exponential = false;
                    e.samplesUntilNextSegment = (int) (p.decay * (1.0f - p.sustain) * rate);
                }
                // A sustain at full level leaves nothing to decay, and control goes on to the
                // sustain case, which overwrites the segment set above.
                if (e.samplesUntilNextSegment > 0)
                    return;
            }
        }
            [[fallthrough]];
        case SoundFontEnvelope::decay:
            e.segment = SoundFontEnvelope::sustain;
            e.level = p.sustain;
            e.slope = 0;
            e.exponential = false;
            e.samplesUntilNextSegment = foreverSamples;
            return;
        // release and quickRelease pass sustain here whatever segment the envelope is in. The
        // level is left alone, so a note let go during its attack fades from where it stands.
        case SoundFontEnvelope::sustain:
            e.segment = SoundFontEnvelope::release;
            // At least one sample, because both slopes below divide by this count.
            e.samplesUntilNextSegment = juce::jmax (1, (int) ((p.release <= 0 ? quickReleaseSeconds : p.release) * rate));
            if (e.isAmpEnv)
            {
                e.slope = std::exp (-9.226f / (float) e.samplesUntilNextSegment);
                e.exponential = true;
            }
            else
            {
                // Scaled by the present level, so the line reaches 0 at the end of the release
                // from wherever it began.
                e.slope = -e.level / (float) e.samplesUntilNextSegment;
                e.exponential = false;
            }
            return;
        // Reached when the release has run out, and again from done itself. startVoiceBlock looks
        // for done in the amplitude envelope to end the voice.
        default:
            e.segment = SoundFontEnvelope::done;
            e.exponential = false;
            e.level = 0;
            e.slope = 0;
            e.samplesUntilNextSegment = foreverSamples;
            return;
    }
}

// Advances the envelope by a whole block at once. The segment changes only at block ends, so a
// segment shorter than a block lasts for the block, and the frames past its end are not carried
// into the next one.
inline void processEnvelope (SoundFontEnvelope& e, int frames, float rate, SoundFontEnvelopePowerMemo& powers)
{
    // Zero in delay, hold, sustain and done, where the level stands still and only the count runs.
    if (e.slope != 0)
    {
        if (e.exponential && frames == controlBlock)
        {
            // A whole block: the factor for the segment's slope is worked out once, not every block.
            if (e.blockSlope != e.slope)
            {
                e.blockSlope = e.slope;
                e.blockFactor = std::pow (e.slope, (float) controlBlock);
            }
            e.level *= e.blockFactor;
        }
        else if (e.exponential)
            e.level *= powers.power (e.slope, frames);
        else
            e.level += e.slope * (float) frames;
    }
    e.samplesUntilNextSegment -= frames;
    if (e.samplesUntilNextSegment <= 0)
        nextSegment (e, e.segment, rate);
}

// Key scaling can add over 80000 timecents; the envelope's own maximum keeps the sample count in range.
float keyScaledTime (float timecents, float keynumScale, int key, float maxTimecents)
{
    // Key 60 leaves the time as it is. With a scale of 100 and 0 timecents, key 72 gives -1200,
    // half a second in place of one.
    const float sum = juce::jmin (maxTimecents, (60.0f - (float) key) * keynumScale + timecents);
    // Times below about 3 ms become zero, which makes nextSegment skip the segment.
    return sum < -10000.0f ? 0.0f : std::pow (2.0f, sum / 1200.0f);
}

// Starts from a copy of the region's parameters, since the region belongs to the shared bank while
// the voice changes its own times here and in quickRelease. Key scaling comes first because it
// turns hold and decay from timecents into seconds; the modulators then multiply seconds.
void startEnvelope (SoundFontEnvelope& e, const SoundFontEnvelopeParameters& p, int key, int velocity, bool isAmp,
                    float rate, const SoundFontEnvelopeTimeCents& moved)
{
    using Limits = SoundFontEnvelopeParameters;
    e.parameters = p;
    if (p.keynumToHold != 0)
        e.parameters.hold = keyScaledTime (p.hold, p.keynumToHold, key, Limits::maxHoldTimecents);
    if (p.keynumToDecay != 0)
        e.parameters.decay = keyScaledTime (p.decay, p.keynumToDecay, key, Limits::maxDecayTimecents);

    // The note's modulators lengthen or shorten each time by their timecents.
    float* times[] = { &e.parameters.delay, &e.parameters.attack, &e.parameters.hold, &e.parameters.decay,
                       &e.parameters.release };
    // The entries of moved must be in the order of the times array. 1200 timecents double a time,
    // and a time of zero stays zero.
    for (size_t i = 0; i < moved.size(); ++i)
        if (moved[i] != 0)
            *times[i] *= (float) timecentsToRatio (moved[i]);
    e.midiVelocity = (uint16_t) velocity;
    e.isAmpEnv = isAmp;
    nextSegment (e, SoundFontEnvelope::none, rate);
}

void startLfo (SoundFontLfo& lfo, float delaySeconds, int freqCents, float rate)
{
    lfo.samplesUntil = (int) (delaySeconds * rate);
    lfo.level = 0;
    // At 0 cents, 8.176 Hz, and a rate of 44100 the level climbs about 0.00074 per sample and
    // reaches 1 after some 1348 samples.
    lfo.delta = 4.0f * centsToHertz ((float) freqCents) / rate; // a triangle: four quarter swings per period
}

inline void processLfo (SoundFontLfo& lfo, int frames)
{
    // The level stays 0 through the delay. The block in which the delay runs out already takes a
    // whole block's step.
    if (lfo.samplesUntil > frames)
    {
        lfo.samplesUntil -= frames;
        return;
    }
    lfo.level += lfo.delta * (float) frames;
    // Folds the overshoot back, so 1.25 becomes 0.75 and the swing turns round. One fold is enough
    // while a block's step stays below 2.
    if (lfo.level > 1.0f)
    {
        lfo.delta = -lfo.delta;
        lfo.level = 2.0f - lfo.level;
    }
    else if (lfo.level < -1.0f)
    {
        lfo.delta = -lfo.delta;
        lfo.level = -2.0f - lfo.level;
    }
}

/** The missed filters' coefficients, worked out side by side, set and kept in the memo. */
void setMissedCutoffs (SoundFontLowpass* const* missed, SoundFontLowpassMemo::Entry* const* memosMissed,
                       const float* cents, const double* qInv, int misses, float rate)
{
    // Has room for pendingMisses results, so callers must not pass more misses than that.
    SoundFontVoiceLoops::LowpassCoefficients worked[SoundFontLowpassMemo::pendingMisses];
    SoundFontVoiceLoops::lowpassCoefficients (cents, qInv, misses, rate, worked);
    for (int m = 0; m < misses; ++m)
    {
        auto& f = *missed[m];
        // An inactive filter keeps its former coefficients. renderControlBlock leaves it out of
        // the low-pass run, so they are not used.
        f.active = worked[m].active;
        if (f.active)
        {
            f.a0 = worked[m].a0;
            f.a1 = 2.0 * f.a0;
            f.b1 = worked[m].b1;
            f.b2 = worked[m].b2;
        }

        // Cutoff, resonance and rate form the key that setLowpassCutoffs compares; they have to be
        // stored together with the results.
        auto& memo = *memosMissed[m];
        memo.cutoffCents = f.cutoffCents;
        memo.qInv = f.qInv;
        memo.rate = rate;
        memo.active = f.active;
        memo.a0 = f.a0;
        memo.a1 = f.a1;
        memo.b1 = f.b1;
        memo.b2 = f.b2;
    }
}

/** Sets the filters' coefficients for their new cutoffs. The memo is asked first; the misses are then
    worked out together, eight at a time where the processor has AVX-512, and the chains of several eights
    overlap. Equal inputs give equal coefficients, so a cutoff worked out twice here is what a memo hit
    would have given. */
void setLowpassCutoffs (SoundFontLowpass* const* filters, const float* cents, int count, float rate,
                        SoundFontLowpassMemo& memos)
{
    constexpr int pending = SoundFontLowpassMemo::pendingMisses;
    SoundFontLowpass* missed[pending];
    SoundFontLowpassMemo::Entry* memosMissed[pending];
    float missedCents[pending];
    double missedQInv[pending];
    int misses = 0;

    for (int j = 0; j < count; ++j)
    {
        auto& f = *filters[j];
        // The slot depends on the cutoff alone, so filters of different resonance land in the same
        // one and the later replaces the earlier. That is why the test below compares the whole
        // key.
        auto& memo = memos.slotFor (cents[j]);
        // Set before the miss is worked out, because setMissedCutoffs copies it into the memo, and
        // startVoiceBlock compares against it to see whether the cutoff moved.
        f.cutoffCents = cents[j];

        if (memo.cutoffCents == cents[j] && memo.qInv == f.qInv && memo.rate == rate)
        {
            f.active = memo.active;
            f.a0 = memo.a0;
            f.a1 = memo.a1;
            f.b1 = memo.b1;
            f.b2 = memo.b2;
            continue;
        }

        missed[misses] = &f;
        memosMissed[misses] = &memo;
        missedCents[misses] = cents[j];
        missedQInv[misses++] = f.qInv;
        // A full batch is worked out now to make room; what remains after the loop is done below
        // it.
        if (misses == pending)
        {
            setMissedCutoffs (missed, memosMissed, missedCents, missedQInv, misses, rate);
            misses = 0;
        }
    }
    if (misses > 0)
        setMissedCutoffs (missed, memosMissed, missedCents, missedQInv, misses, rate);
}

// The single-filter form for a starting note. The filter's qInv must already be set, as it is part
// of the calculation and of the memo key.
void setLowpassCutoff (SoundFontLowpass& f, float cents, float rate, SoundFontLowpassMemo& memos)
{
    SoundFontLowpass* const filters[] { &f };
    setLowpassCutoffs (filters, &cents, 1, rate, memos);
}

/** The memo of the thread that renders: each thread keeps its own, so no two renders share one. */
SoundFontLowpassMemo& threadLowpassMemo() noexcept
{
    // Lasts as long as the thread and serves every synth rendered or played on it. The output rate
    // is in the key, so synths at different rates do not take each other's entries.
    static thread_local SoundFontLowpassMemo memo;
    return memo;
}

// Gathers what the control step needs and flags which parts of it can be skipped for this note. It
// reads the LFO deltas and the filter's cutoff, so it must run after startLfo and
// setLowpassCutoff.
void setModulation (SoundFontVoice& v, float modLfoToFilterFc, float modEnvToFilterFc)
{
    const auto& r = *v.region;
    auto& m = v.modulation;
    // Without a target the modulation envelope and LFOs are not stepped at all.
    m.stepsModEnv = r.modEnvToPitch != 0 || modEnvToFilterFc != 0;
    m.stepsModLfo = v.modLfo.delta != 0 && (r.modLfoToPitch != 0 || modLfoToFilterFc != 0 || r.modLfoToVolume != 0);
    m.stepsVibLfo = v.vibLfo.delta != 0 && r.vibLfoToPitch != 0;
    m.movesCutoff = modLfoToFilterFc != 0 || modEnvToFilterFc != 0;
    m.movesPitch = r.modLfoToPitch != 0 || r.modEnvToPitch != 0 || r.vibLfoToPitch != 0;
    m.movesGain = r.modLfoToVolume != 0;
    // Keeps the note's unmodulated cutoff, since the filter's own cutoffCents is overwritten each
    // time modulation moves it.
    m.filterFc = v.lowpass.cutoffCents;
    m.modLfoToFilterFc = modLfoToFilterFc;
    m.modEnvToFilterFc = modEnvToFilterFc;
    m.modLfoToPitch = (float) r.modLfoToPitch;
    m.vibLfoToPitch = (float) r.vibLfoToPitch;
    m.modEnvToPitch = (float) r.modEnvToPitch;
    m.modLfoToVolume = (float) r.modLfoToVolume;
}

/** A region's values as this note's modulators move them, clamped to the generators' ranges. */
struct NoteValues
{
    // velocityDb is a loss, subtracted from the gain. filterFc and the two depths are in cents,
    // filterQ in tenths of a decibel.
    float attenuationDb, velocityDb, filterFc, filterQ, modLfoToFilterFc, modEnvToFilterFc;
    SoundFontEnvelopeTimeCents volEnv {}, modEnv {};
};

NoteValues noteValues (const SoundFontRegion& r, int key, int midiVelocity, float velocity) noexcept
{
    NoteValues n { r.attenuation, 0.0f, (float) r.initialFilterFc, (float) r.initialFilterQ,
                   (float) r.modLfoToFilterFc, (float) r.modEnvToFilterFc };
    // A velocity of 0.5 gives about 6 dB of loss. noteOn has already turned away velocities of
    // zero and below, so the division holds.
    if (r.noteModulators.engineVelocityGain)
        n.velocityDb = gainToDb (1.0f / velocity);
    // Without modulators the region's values pass through as they are, with none of the clamps
    // below.
    if (r.noteModulators.count == 0)
        return n;

    const auto o = soundFontNoteOffsets (r.noteModulators, key, midiVelocity);
    // A modulator's attenuation counts in true centibels, not in the generator's scaled unit.
    n.attenuationDb = std::max (0.0f, n.attenuationDb + o.attenuationCb / 10.0f);
    n.filterFc = std::clamp (n.filterFc + o.filterFc, 1500.0f, 13500.0f);
    n.filterQ = std::clamp (n.filterQ + o.filterQ, 0.0f, 960.0f);
    n.modLfoToFilterFc = std::clamp (n.modLfoToFilterFc + o.modLfoToFilterFc, -12000.0f, 12000.0f);
    n.modEnvToFilterFc = std::clamp (n.modEnvToFilterFc + o.modEnvToFilterFc, -12000.0f, 12000.0f);
    n.volEnv = o.volEnv;
    n.modEnv = o.modEnv;
    return n;
}

// A playingPreset of -1 marks a free voice; renderControlBlock sets it when the voice ends.
bool isActive (const SoundFontVoice& v) noexcept { return v.playingPreset != -1; }
// Relies on the order of the segment values: release and done must come after all the others.
bool isReleased (const SoundFontVoice& v) noexcept { return v.ampEnv.segment >= SoundFontEnvelope::release; }
} // namespace

// Serves blocks shorter than a control block, where the factor depends on the frame count as well.
// Voices that share a slope then share one call of pow.
__attribute__ ((noinline)) float SoundFontEnvelopePowerMemo::power (float slope, int frames) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &slope, sizeof (bits));
    // The hash's top slotBits bits pick the slot. Two keys can meet there, so slope and frames are
    // both checked and the newer one takes the slot.
    auto& entry = entries[((bits ^ (uint32_t) frames) * 2654435761u) >> (32 - slotBits)];
    if (entry.slope != slope || entry.frames != frames)
    {
        entry.slope = slope;
        entry.frames = frames;
        entry.factor = std::pow (slope, (float) frames);
    }
    return entry.factor;
}

// The raw sample pointer stays valid because the synth holds a share of the bank for its whole
// life.
SoundFontSynth::SoundFontSynth (std::shared_ptr<const SoundFontBank> sharedBank) : bank (std::move (sharedBank))
{
    presetCount = (int) bank->presets.size();
    fontSamples = bank->fontSamples.data();
    fontSampleCount = (uint32_t) bank->fontSamples.size();
}

std::unique_ptr<SoundFontSynth> SoundFontSynth::share() const
{
    // Only the bank is handed on. Voices, channel state and output settings are not copied, so the
    // new synth needs its own setOutput and setMaxVoices.
    return std::make_unique<SoundFontSynth> (bank);
}

void SoundFontSynth::setOutput (float sampleRate, float gainDb)
{
    // The comparison also fails for a rate that is no number, which then falls back to 44100.
    // Playing voices keep the pitch ratio, filter and segment count worked out at the old rate,
    // and the gain they started with.
    outSampleRate = sampleRate >= 1.0f ? sampleRate : 44100.0f;
    globalGainDb = gainDb;
}

void SoundFontSynth::setMaxVoices (int count)
{
    // The pool never shrinks and holds at least 64 voices: asking for 16 gives 64, and asking for
    // 70 after 100 leaves 100.
    count = juce::jmax (64, count, (int) voices.size());
    voices.resize ((size_t) count);
    voiceSamples.resize ((size_t) count * controlBlock);
    // Room for every voice at once, so starting a note does not allocate. The block arrays below
    // are sized here for the same reason.
    activeVoices.reserve ((size_t) count);
    blockVoices.resize ((size_t) count);
    blockFilters.resize ((size_t) count);
    blockFiltered.resize ((size_t) count);
    blockSamples.resize ((size_t) count);
    shortBlockVoices.resize ((size_t) count);
    blockGainsLeft.resize ((size_t) count);
    blockGainsRight.resize ((size_t) count);
    movedFilters.resize ((size_t) count);
    movedCutoffs.resize ((size_t) count);
    maxVoices = count;
}

int SoundFontSynth::getActiveVoiceCount() const noexcept
{
    int n = 0;
    for (auto& v : voices)
        n += isActive (v) ? 1 : 0;
    return n;
}

SoundFontChannel& SoundFontSynth::getChannel() noexcept
{
    channelCreated = true;
    return channel;
}

float SoundFontSynth::channelPitchShift() const noexcept
{
    // The wheel's 14 bits have no exact middle: with a range of 2 the formula below would give
    // about 0.0001 semitones at 8192 instead of none.
    if (channel.pitchWheel == 8192)
        return channel.tuning;
    // Maps 0 to minus the range and 16383 to plus the range, then adds the tuning, all in
    // semitones.
    return channel.pitchWheel / 16383.0f * 2.0f * channel.pitchRange - channel.pitchRange + channel.tuning;
}

SoundFontSynth::NotePitch SoundFontSynth::notePitch (const SoundFontRegion& r, int key, float pitchShift) const noexcept
{
    const double root = r.pitchKeycenter;
    // Key tracking scales the distance from the root key: at 100, key 72 over root 60 gives 72; at
    // 0 every key plays at the root. Tune is in hundredths of a semitone.
    const double note = (r.transpose + key + r.tune / 100.0 - root) * (r.pitchKeytrack / 100.0) + root + pitchShift;
    NotePitch pitch;
    pitch.inputTimecents = note * 100.0;
    // Split from the note so that modulated cents can reuse it. With equal sample rates, key 72
    // over root 60 gives 2^6 / 2^5, a ratio of 2.
    pitch.outputFactor = r.sampleRate / (timecentsToRatio (root * 100.0) * outSampleRate);
    pitch.ratio = timecentsToRatio (pitch.inputTimecents) * pitch.outputFactor;
    return pitch;
}

void SoundFontSynth::calcPitchRatio (SoundFontVoice& v, float pitchShift) const
{
    const auto pitch = notePitch (*v.region, v.playingKey, pitchShift);
    v.pitchInputTimecents = pitch.inputTimecents;
    v.pitchOutputFactor = pitch.outputFactor;
    v.pitchRatio = pitch.ratio;
    // Compares unequal to everything, so the next control step of a voice with pitch modulation
    // has to work out its ratio anew.
    v.modulatedPitchCents = std::numeric_limits<double>::quiet_NaN(); // the factor may have changed
}

// Equal-power panning: the squares of the two factors add up to 1. The centre gives 0.707 on both
// sides, and 0.25 gives 0.5 left and 0.866 right. Region pan and channel offset can add up past
// the ends, where the square root would have a negative argument.
void SoundFontSynth::setVoicePan (SoundFontVoice& v, float q) const
{
    if (q <= -0.5f)
    {
        v.panFactorLeft = 1;
        v.panFactorRight = 0;
    }
    else if (q >= 0.5f)
    {
        v.panFactorLeft = 0;
        v.panFactorRight = 1;
    }
    else
    {
        v.panFactorLeft = std::sqrt (0.5f - q);
        v.panFactorRight = std::sqrt (0.5f + q);
    }
}

// Needs region, playingKey and the note's own gain in place first, because the channel's gain is
// added to it.
void SoundFontSynth::setupVoiceForChannel (SoundFontVoice& v)
{
    auto& c = getChannel();
    v.noteGainDb += c.gainDb;
    calcPitchRatio (v, channelPitchShift());
    setVoicePan (v, v.region->pan + c.panOffset);
}

void SoundFontSynth::noteOn (int presetIndex, int key, float velocity)
{
    if (presetIndex < 0 || presetIndex >= presetCount)
        return;
    // A note-on without velocity acts as a note-off, as in MIDI.
    if (velocity <= 0.0f)
    {
        channelNoteOff (key);
        return;
    }

    // Rounds down, so 0.5 becomes 63; only 1.0 reaches 127.
    const int midiVelocity = (int) (velocity * 127.0f);
    // All voices of this note-on share the index, which lets channelNoteOff release a layered note
    // as a whole.
    const uint32_t playIndex = voicePlayIndex++;

    const auto& regions = bank->presets[(size_t) presetIndex].regions;
    // The preset's slice runs parallel to its regions, so one index serves both.
    const auto* ranges = bank->regionRanges.data() + bank->presetRangeStart[(size_t) presetIndex];
    auto sounds = [&] (size_t r)
    {
        const auto& range = ranges[r];
        return key >= range.loKey && key <= range.hiKey && midiVelocity >= range.loVel && midiVelocity <= range.hiVel;
    };

    // The key's own regions where the bank lists them, in region order as a scan of all would find them.
    if (key >= 0 && key < 128 && ! bank->keyRegionStart.empty())
    {
        // Preset 2 and key 60 give list 316, whose regions end where list 317 begins.
        const auto list = (size_t) presetIndex * 128 + (size_t) key;
        for (auto i = bank->keyRegionStart[list]; i < bank->keyRegionStart[list + 1]; ++i)
            if (sounds (bank->keyRegions[i]))
                startRegion (presetIndex, key, midiVelocity, velocity, playIndex, regions[bank->keyRegions[i]]);
        // Without this return the scan below would start the same regions a second time.
        return;
    }

    for (size_t r = 0; r < regions.size(); ++r)
        if (sounds (r))
            startRegion (presetIndex, key, midiVelocity, velocity, playIndex, regions[r]);
}

void SoundFontSynth::startRegion (int presetIndex, int key, int midiVelocity, float velocity, uint32_t playIndex,
                                  const SoundFontRegion& region)
{
    // A pitch that is no number would play for ever and read the sample pool at no position.
    if (const auto ratio = notePitch (region, key, channelPitchShift()).ratio; ! std::isfinite (ratio) || ratio <= 0.0)
        return;

    // A region in a non-zero group silences the voices of that group in the same preset, as a
    // closed hi-hat cuts an open one. They fade quickly and keep their slots meanwhile, so they do
    // not count as free below.
    if (region.group != 0)
        for (const int i : activeVoices)
        {
            auto& v = voices[(size_t) i];
            if (v.playingPreset == presetIndex && v.region->group == region.group)
                quickRelease (v);
        }
    SoundFontVoice* voice = firstFreeVoice();

    if (voice == nullptr)
    {
        // Steal the voice furthest into its release; with none releasing, this region stays silent.
        int bestDone = -999999999;
        for (auto& v : voices)
        {
            if (v.ampEnv.segment != SoundFontEnvelope::release)
                continue;
            // The same fallback as in nextSegment, so that the elapsed time comes out right for
            // voices on a quick release.
            const float releaseTime = v.ampEnv.parameters.release <= 0 ? quickReleaseSeconds : v.ampEnv.parameters.release;
            // Samples already spent in the release. With a release of 48000 samples and 8000 left,
            // 40000 are done. Elapsed time decides, not the share of the release.
            const int done = (int) (releaseTime * outSampleRate) - v.ampEnv.samplesUntilNextSegment;
            if (done > bestDone)
            {
                bestDone = done;
                voice = &v;
            }
        }
        if (voice == nullptr)
            return;
    }

    auto& v = *voice;
    // A stolen voice is already in the list; a second entry would render it twice per block.
    if (! isActive (v))
        addActiveVoice ((int) (voice - voices.data()));
    // Points into the bank, which this synth keeps alive.
    v.region = &region;
    v.playingPreset = presetIndex;
    v.playingKey = key;
    v.playIndex = playIndex;
    v.heldBySustain = 0;
    const auto note = noteValues (region, key, midiVelocity, velocity);
    v.noteGainDb = globalGainDb - note.attenuationDb - note.velocityDb;
    setupVoiceForChannel (v);
    v.sourceSamplePosition = { region.offset, 0 };
    // A region may claim an end beyond the pool, so reading stops at whichever comes first.
    v.sampleEnd = juce::jmin (region.end, fontSampleCount);

    // An empty or reversed loop counts as no loop, which the voice stores as two zeros.
    const bool loops = region.loopMode != 0 && region.loopStart < region.loopEnd;
    v.loopStart = loops ? region.loopStart : 0;
    v.loopEnd = loops ? region.loopEnd : 0;
    // Follows from the sample end and loop bounds just set, so it has to come after them.
    setPlainLimit (v);

    startEnvelope (v.ampEnv, region.ampEnv, key, midiVelocity, true, outSampleRate, note.volEnv);
    startEnvelope (v.modEnv, region.modEnv, key, midiVelocity, false, outSampleRate, note.modEnv);

    // Tenths of a decibel to an amplitude factor: 200 is 20 dB and gives 0.1. It must precede the
    // cutoff, whose coefficients depend on it.
    v.lowpass.qInv = 1.0 / std::pow (10.0, (note.filterQ / 10.0) / 20.0);
    // Clears the filter's memory, or the voice's previous note would ring into this one.
    v.lowpass.z1 = v.lowpass.z2 = 0;
    setLowpassCutoff (v.lowpass, note.filterFc, outSampleRate, threadLowpassMemo());

    startLfo (v.modLfo, region.delayModLFO, region.freqModLFO, outSampleRate);
    startLfo (v.vibLfo, region.delayVibLFO, region.freqVibLFO, outSampleRate);
    setModulation (v, note.modLfoToFilterFc, note.modEnvToFilterFc);
}

// Restarts the release if the voice is already in it, so callers first check that it is not.
void SoundFontSynth::release (SoundFontVoice& v)
{
    nextSegment (v.ampEnv, SoundFontEnvelope::sustain, outSampleRate);
    nextSegment (v.modEnv, SoundFontEnvelope::sustain, outSampleRate);
    if (v.region->loopMode == 2)
    {
        v.loopEnd = v.loopStart; // plays on past the loop to the sample's end
        // The limit was worked out with the loop in place and would otherwise still stop at it.
        setPlainLimit (v);
    }
}

// Zeroing the voice's copy of the release time selects the short fade, and also marks the voice as
// already fading fast, which controller 120 checks. It may be used on a voice in its normal
// release to hurry it.
void SoundFontSynth::quickRelease (SoundFontVoice& v)
{
    v.ampEnv.parameters.release = 0;
    nextSegment (v.ampEnv, SoundFontEnvelope::sustain, outSampleRate);
    v.modEnv.parameters.release = 0;
    nextSegment (v.modEnv, SoundFontEnvelope::sustain, outSampleRate);
}

void SoundFontSynth::channelNoteOff (int key)
{
    // When a key was struck more than once, one note-off ends only the oldest strike. Voices held
    // by the pedal have had their note-off already and are passed over.
    SoundFontVoice* oldest = nullptr;
    auto candidate = [key] (const SoundFontVoice& v)
    {
        return isActive (v) && v.playingKey == key && ! isReleased (v) && v.heldBySustain == 0;
    };

    // Only playing voices can match, and the list of them is in pool order like the pool itself.
    for (const int i : activeVoices)
    {
        auto& v = voices[(size_t) i];
        if (candidate (v) && (oldest == nullptr || v.playIndex < oldest->playIndex))
            oldest = &v;
    }

    if (oldest == nullptr)
        return;

    const uint32_t playIndex = oldest->playIndex;
    const bool pedalDown = (channel.dataEntry & SoundFontChannel::sustainBit) != 0;

    for (const int i : activeVoices)
    {
        auto& v = voices[(size_t) i];
        if (! candidate (v) || v.playIndex != playIndex)
            continue;
        // With the pedal down the voice is only marked; setSustain releases it when the pedal
        // comes up.
        if (pedalDown)
            v.heldBySustain = 1;
        else
            release (v);
    }
}

void SoundFontSynth::repitchAll()
{
    const float shift = channelPitchShift();
    for (auto& v : voices)
        if (isActive (v))
            calcPitchRatio (v, shift);
}

void SoundFontSynth::setPitchWheel (int value)
{
    auto& c = getChannel();
    if (c.pitchWheel == value)
        return;
    c.pitchWheel = (uint16_t) value;
    repitchAll();
}

void SoundFontSynth::setPitchRange (float semitones)
{
    auto& c = getChannel();
    if (c.pitchRange == semitones)
        return;
    // At the centre position the range plays no part in the shift, so the pitches stand.
    c.pitchRange = semitones;
    if (c.pitchWheel != 8192)
        repitchAll();
}

void SoundFontSynth::setTuning (float semitones)
{
    auto& c = getChannel();
    if (c.tuning == semitones)
        return;
    c.tuning = semitones;
    repitchAll();
}

void SoundFontSynth::setChannelVolume (float gain)
{
    auto& c = getChannel();
    // Voices are moved by the difference, which keeps each note's own attenuation. Going from gain
    // 1 to 0.5 takes about 6 dB from every playing voice.
    const float db = gainToDb (gain), difference = db - c.gainDb;
    if (difference == 0)
        return;
    for (auto& v : voices)
        if (isActive (v))
            v.noteGainDb += difference;
    // Stored for notes to come, which pick it up in setupVoiceForChannel, and for the next
    // difference.
    c.gainDb = db;
}

void SoundFontSynth::setChannelPan (float position)
{
    auto& c = getChannel();
    // A position of 0 to 1 becomes an offset of -0.5 to 0.5, the scale of the region's pan.
    c.panOffset = position - 0.5f;
    for (auto& v : voices)
        if (isActive (v))
            setVoicePan (v, v.region->pan + c.panOffset);
}

void SoundFontSynth::setSustain (bool down)
{
    auto& c = getChannel();
    // The pedal state is one bit of dataEntry, so the data controllers replace only their own
    // seven bits there.
    const bool wasDown = (c.dataEntry & SoundFontChannel::sustainBit) != 0;
    if (wasDown == down)
        return;

    if (down)
    {
        c.dataEntry |= SoundFontChannel::sustainBit;
        return;
    }

    c.dataEntry &= (uint16_t) ~SoundFontChannel::sustainBit;
    for (auto& v : voices)
    {
        // A held voice may have been cut by its group or by controller 120 since; releasing it
        // again would restart its fade.
        if (isActive (v) && v.heldBySustain != 0 && ! isReleased (v))
            release (v);
        v.heldBySustain = 0;
    }
}

void SoundFontSynth::applyRegisteredParameter (bool fromCoarse, int coarseValue)
{
    auto& c = getChannel();
    // The coarse controller fills the upper seven bits and the fine one the lower seven.
    const int data = c.dataEntry & 0x3FFF;

    // Coarse 2 and fine 50 make data 306, a range of 2.5 semitones. From a tuning of 0, data 12288
    // under parameter 1 gives half a semitone, and coarse value 66 under parameter 2 gives two.
    if (c.rpn == 0)
        setPitchRange ((float) (data >> 7) + (float) (data & 0x7F) / 100.0f);
    else if (c.rpn == 1)
        setTuning ((float) (data - 8192) / 8192.0f + (float) (int) c.tuning);
    else if (c.rpn == 2 && fromCoarse)
        setTuning ((c.tuning - (float) (int) c.tuning) + (float) (coarseValue - 64));
}

void SoundFontSynth::channelController (int controller, int value)
{
    auto& c = getChannel();
    switch (controller)
    {
        case 6:
            c.dataEntry = (uint16_t) ((c.dataEntry & ~0x3F80) | ((value & 0x7F) << 7));
            applyRegisteredParameter (true, value);
            return;
        case 38:
            c.dataEntry = (uint16_t) ((c.dataEntry & ~0x7F) | (value & 0x7F));
            applyRegisteredParameter (false, value);
            return;
        case 64:
            setSustain (value >= 64);
            return;
        // Choosing a non-registered parameter deselects the registered one, or data meant for the
        // former would change pitch range or tuning.
        case 98:
        case 99:
            c.rpn = SoundFontChannel::noParameter;
            return;
        case 100:
            // The first half to arrive starts from zero and the second fills in the rest. Sending
            // 127 for both gives 16383, which applyRegisteredParameter ignores.
            c.rpn = c.rpn == SoundFontChannel::noParameter ? (uint16_t) value : (uint16_t) ((c.rpn & 0x3F80) | value);
            return;
        case 101:
            c.rpn = c.rpn == SoundFontChannel::noParameter ? (uint16_t) (value << 7)
                                                            : (uint16_t) ((c.rpn & 0x7F) | (value << 7));
            return;
        // Voices in a normal release are hurried too. A release time of zero means the quick fade
        // is already running, and restarting it would draw it out.
        case 120:
            for (auto& v : voices)
                if (isActive (v) && (! isReleased (v) || v.ampEnv.parameters.release != 0))
                    quickRelease (v);
            return;
        // Here each voice ends with its own release time, in contrast to 120.
        case 123:
            for (auto& v : voices)
                if (isActive (v) && ! isReleased (v))
                    release (v);
            return;
        default:
            return;
    }
}

SoundFontVoice* SoundFontSynth::firstFreeVoice() noexcept
{
    // The first gap in the ascending list of playing voices is the first free voice of the pool.
    size_t expected = 0;
    // With voices 0, 1 and 3 playing, the walk stops at 3 and voice 2 is free. A full pool runs to
    // the end and gives null.
    for (const int i : activeVoices)
    {
        if ((size_t) i != expected)
            break;
        ++expected;
    }
    return expected < voices.size() ? &voices[expected] : nullptr;
}

void SoundFontSynth::addActiveVoice (int index)
{
    // Kept in pool order, so the voices are summed in the same order whatever order they started in.
    activeVoices.insert (std::upper_bound (activeVoices.begin(), activeVoices.end(), index), index);
}

void SoundFontSynth::renderStereo (float* buffer, int frames)
{
    // Offsets count frames, and each frame takes two floats. The last block may be shorter, and a
    // negative count renders nothing.
    for (int offset = 0; offset < juce::jmax (0, frames); offset += controlBlock)
        renderControlBlock (buffer + 2 * offset, juce::jmin (controlBlock, frames - offset));
}

void SoundFontSynth::renderControlBlock (float* output, int frames)
{
    // Every voice first reads its samples, then the low-passes run side by side, and then the voices are
    // added up in pool order, so the sums are those of one voice after another.
    const int count = (int) activeVoices.size();
    int filtered = 0, moved = 0;
    // The control-rate steps of all voices come first, in a loop of their own: their chains of divisions
    // and table look-ups then overlap from voice to voice, and the samples each voice will read are on
    // their way from memory by the time the second loop reads them.
    for (int j = 0; j < count; ++j)
    {
        const auto i = (size_t) activeVoices[(size_t) j];
        auto& v = voices[i];
        auto& job = blockVoices[(size_t) j];
        job.voice = &v;
        // The scratch belongs to the pool slot, while the job arrays are packed by position in the
        // active list.
        job.samples = voiceSamples.data() + i * (size_t) controlBlock;
        startVoiceBlock (v, frames, job);
        if (job.cutoffMoved)
        {
            movedFilters[(size_t) moved] = &v.lowpass;
            movedCutoffs[(size_t) moved++] = job.cutoffCents;
        }
    }
    // Must come before the second loop, which reads each filter's active flag that this call can
    // change.
    setLowpassCutoffs (movedFilters.data(), movedCutoffs.data(), moved, outSampleRate, threadLowpassMemo());
    int stillActive = 0, shortJobs = 0;
    for (int j = 0; j < count; ++j)
    {
        auto& job = blockVoices[(size_t) j];
        readVoiceBlock (job, frames);
        if (job.voice->lowpass.active)
        {
            blockFilters[(size_t) filtered] = &job.voice->lowpass;
            blockFiltered[(size_t) filtered++] = job.samples;
        }
        blockSamples[(size_t) j] = job.samples;
        blockGainsLeft[(size_t) j] = job.gainLeft;
        blockGainsRight[(size_t) j] = job.gainRight;
        if (job.frames < frames)
            shortBlockVoices[(size_t) shortJobs++] = j;
        // Survivors are packed to the front in place. The write position never passes the read
        // position, and the ascending order that firstFreeVoice needs is kept.
        if (job.ends)
            job.voice->playingPreset = -1; // the rest of the buffer gets nothing from it
        else
            activeVoices[(size_t) stillActive++] = activeVoices[(size_t) j];
    }
    activeVoices.resize ((size_t) stillActive);

    SoundFontVoiceLoops::lowpass (blockFilters.data(), blockFiltered.data(), filtered, frames);

    // Nothing past a sample's end; the filter ran over whatever was there, and the voice ends now.
    for (int k = 0; k < shortJobs; ++k)
    {
        const auto& job = blockVoices[(size_t) shortBlockVoices[(size_t) k]];
        std::fill (job.samples + job.frames, job.samples + frames, 0.0f);
    }

    // Takes the count from the start of the block, since voices that ended in it still have their
    // last samples to add.
    SoundFontVoiceLoops::mix (blockSamples.data(), blockGainsLeft.data(), blockGainsRight.data(), count, frames, output);
}

// Inlined into the control pass's loop: for most voices the call's register saves cost a good part of
// what the step itself does.
__attribute__ ((always_inline)) inline void SoundFontSynth::startVoiceBlock (SoundFontVoice& v, int frames, BlockVoice& job)
{
    const auto& m = v.modulation;

    // A moved cutoff is set once every voice of the block has had its control step.
    job.cutoffMoved = false;
    if (m.movesCutoff)
    {
        // With a base of 8000 cents, an LFO level of 0.5 and a depth of 1200, the cutoff is 8600.
        // These are the levels before this block's update.
        job.cutoffCents = m.filterFc + v.modLfo.level * m.modLfoToFilterFc + v.modEnv.level * m.modEnvToFilterFc;
        job.cutoffMoved = job.cutoffCents != v.lowpass.cutoffCents;
    }

    if (m.movesPitch)
    {
        const double cents = v.pitchInputTimecents + v.modLfo.level * m.modLfoToPitch + v.vibLfo.level * m.vibLfoToPitch
                             + v.modEnv.level * m.modEnvToPitch;
        if (cents != v.modulatedPitchCents)
        {
            v.modulatedPitchCents = cents;
            v.modulatedPitchRatio = SoundFontCurves::centsToRatio (cents) * v.pitchOutputFactor;
        }
    }
    const double pitchRatio = m.movesPitch ? v.modulatedPitchRatio : v.pitchRatio;
    // The gain is worked out again only when its level moved: a tremolo still in its delay, or at rest
    // between steps, keeps the gain it had.
    const float gainDb = m.movesGain ? v.noteGainDb + v.modLfo.level * m.modLfoToVolume * 0.1f : v.noteGainDb;
    // The cached gain is keyed by its level alone, so it stays right even when the voice is taken
    // for another note. The LFO's volume depth is in tenths of a decibel.
    if (v.cachedGainDb != gainDb)
    {
        v.cachedGainDb = gainDb;
        v.cachedGain = SoundFontCurves::decibelsToGain (gainDb);
    }
    const float noteGain = v.cachedGain;

    // The envelope level steps once per control block, before the block's update.
    const float gain = noteGain * v.ampEnv.level;
    processEnvelope (v.ampEnv, frames, outSampleRate, envelopePowers);
    if (m.stepsModEnv)
        processEnvelope (v.modEnv, frames, outSampleRate, envelopePowers);
    if (m.stepsModLfo)
        processLfo (v.modLfo, frames);
    if (m.stepsVibLfo)
        processLfo (v.vibLfo, frames);

    // Most voices hold their pitch for the whole note: the step then stays what it was.
    if (pitchRatio != v.stepRatio)
    {
        v.stepRatio = pitchRatio;
        v.step = SoundFontVoiceLoops::stepFor (pitchRatio);
    }
    job.step = v.step;
    job.gainLeft = gain * v.panFactorLeft;
    job.gainRight = gain * v.panFactorRight;
    // Read after the envelope's update, while the gain above dates from before it, so the
    // finishing voice still sounds in this block.
    job.envelopeDone = v.ampEnv.segment == SoundFontEnvelope::done;
    // The samples the voice reads in this block, asked for before every voice's step is done.
    SoundFontVoiceLoops::prefetchNext (fontSamples, v.sampleEnd, v.step, v.sourceSamplePosition, controlBlock);
}

SoundFontVoiceLoops::SampleSource SoundFontSynth::sourceOf (const SoundFontVoice& v) const noexcept
{
    SoundFontVoiceLoops::SampleSource source;
    source.pool = fontSamples;
    // An empty pool would otherwise wrap round to the largest unsigned index.
    source.lastIndex = fontSampleCount > 0 ? fontSampleCount - 1 : 0;
    source.end = v.sampleEnd;
    source.loopStart = v.loopStart;
    source.loopEnd = v.loopEnd;
    return source;
}

// Has to be called again whenever sampleEnd, loopStart or loopEnd changes, as startRegion and
// release do.
void SoundFontSynth::setPlainLimit (SoundFontVoice& v) const noexcept
{
    v.plainLimit = SoundFontVoiceLoops::plainLimitOf (sourceOf (v));
}

void SoundFontSynth::readVoiceBlock (BlockVoice& job, int frames)
{
    // The voice keeps its plain limit, so most blocks go straight to the run below it.
    auto& v = *job.voice;
    auto& position = v.sourceSamplePosition;
    if (SoundFontVoiceLoops::readBelowPlainLimit (fontSamples, fontSampleCount, v.plainLimit, job.step, position, job.samples, frames))
    {
        // All frames were read short of any edge, so only a finished envelope can end the voice
        // here.
        job.frames = frames;
        job.ends = job.envelopeDone;
        return;
    }

    const auto source = sourceOf (v);
    // May return fewer frames than asked when the sample ends; renderControlBlock then clears the
    // rest.
    job.frames = SoundFontVoiceLoops::readAcrossEdges (source, job.step, position, job.samples, frames);
    job.ends = position.index >= source.end || job.envelopeDone;
}
} // namespace hxv
