/*
 * Plays samples from a bank of pads through a fixed pool of voices and mixes them, plus one
 * preview sample, into the caller's buffer. Trigger, release, choke and stop calls become
 * commands: post applies them at once when the lock is free, otherwise they wait in a ring that
 * renderBlock or a later post drains. Pad settings and samples change under the same lock, and
 * each change ends with refreshTriggersLocked, which packs what the lock-free queries read into
 * one atomic word per pad. Decoding files and releasing replaced samples happen outside the lock,
 * so that rendering is not held up.
 */
#include "engine/pads/MpcPadSampler.h"

#include "engine/pads/XpmDrumProgram.h"

#include "engine/core/RenderLock.h"

#include "dsp/AudioFileChecks.h"
#include "instruments/InstrumentPresetRecord.h"
#include "util/RegularFile.h"

#include <algorithm>
#include <cmath>

namespace hxv
{
namespace
{
bool validPad (int pad) noexcept { return juce::isPositiveAndBelow (pad, MpcPadSampler::numPads); }

// A slice counts only when it is not empty and ends above zero. The pair 0 and 0, which
// loadPresetOntoPad passes, fails this test and leaves the start and end fractions in charge.
bool sliceCounts (const MpcPadSettings& s) noexcept
{
    return s.sliceStartSample < s.sliceEndSample && s.sliceEndSample > 0;
}

/** The frames [start, end) a voice of the pad plays. */
std::pair<double, double> playRange (const MpcPadSettings& s, int length) noexcept
{
    // Both ends are clamped to the sample. In 1000 frames a slice of 200 to 1500 plays 200 to
    // 1000, while 1200 to 1500 becomes 1000 to 1000, an empty range that callers have to refuse.
    if (sliceCounts (s))
        return { (double) juce::jlimit ((juce::int64) 0, (juce::int64) length, s.sliceStartSample),
                 (double) juce::jlimit ((juce::int64) 0, (juce::int64) length, s.sliceEndSample) };

    return { length * (double) juce::jlimit (0.0f, 1.0f, s.sampleStartFrac),
             length * (double) juce::jlimit (0.0f, 1.0f, s.sampleEndFrac) };
}

// A pad's trigger word: note, mute group, four flags and the mute targets (plus one, 0 for none).
constexpr int monoBit = 16, mutedBit = 17, hasSampleBit = 18, playableBit = 19;

// Bits 0 to 7 hold the note, 8 to 15 the mute group, 16 to 19 the flags, and each mute target
// takes one byte from bit 24 up. Note 36 in group 2 gives 36 + 512 = 548 before the flags. A
// single word lets a reader get values that belong together from one atomic load. There is room
// for five targets, so more would need another layout.
juce::uint64 encodeTrigger (const MpcPadSettings& s, const PadSampleData& sample) noexcept
{
    const auto length = sample != nullptr ? sample->getNumSamples() : 0;
    const auto [start, end] = playRange (s, length);
    const auto hasSample = length > 0;
    const auto flag = [] (bool on, int bit) { return on ? (juce::uint64) 1 << bit : 0; };
    // The playable flag has to follow the same conditions as startVoiceLocked: frames to play, not
    // muted, and a range that is not empty. triggerPad answers from this flag before any voice has
    // started.
    auto word = (juce::uint64) juce::jlimit (0, 127, s.midiNote)
                | (juce::uint64) juce::jlimit (0, 255, s.muteGroup) << 8 | flag (s.polyphonyMode == 1, monoBit)
                | flag (s.padMuted, mutedBit) | flag (hasSample, hasSampleBit)
                | flag (hasSample && ! s.padMuted && end > start, playableBit);

    for (int i = 0; i < MpcPadSettings::numMuteTargets; ++i)
    {
        const auto target = s.muteTargets[(size_t) i];
        // Pad 3 is stored as 4 and decodes to 3; a target that is no pad is stored as 0 and
        // decodes to -1.
        word |= (juce::uint64) (validPad (target) ? target + 1 : 0) << (24 + 8 * i);
    }

    return word;
}

// Reads the layout of encodeTrigger, so the two must change together.
PadTrigger decodeTrigger (juce::uint64 word) noexcept
{
    PadTrigger t;
    t.midiNote = (int) (word & 0xff);
    t.muteGroup = (int) ((word >> 8) & 0xff);
    t.mono = ((word >> monoBit) & 1) != 0;
    t.muted = ((word >> mutedBit) & 1) != 0;
    t.hasSample = ((word >> hasSampleBit) & 1) != 0;
    t.playable = ((word >> playableBit) & 1) != 0;

    for (int i = 0; i < MpcPadSettings::numMuteTargets; ++i)
        t.muteTargets[(size_t) i] = (int) ((word >> (24 + 8 * i)) & 0xff) - 1;

    return t;
}
} // namespace

// Returns null for whatever cannot be used, which leaves callers a single test to make. A result
// has one or two channels at sampleDataRate, and the voices and getPadPlaybackSeconds count on
// that rate. A maxSeconds of zero or less lifts the time limit.
PadSampleData loadPadSampleFile (const juce::File& file, juce::AudioFormatManager& formats, double maxSeconds)
{
    if (util::notARegularFile (file).isNotEmpty())
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // The declared length decides the size of the buffer below, so it is compared with the file's
    // size before anything is allocated from it.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0 || reader->numChannels < 1
        || ! dsp::declaredLengthFitsFile (*reader, file.getSize()))
        return {};

    const auto channels = (int) juce::jmin (2u, reader->numChannels);
    const auto limit = maxSeconds > 0.0 ? (juce::int64) (maxSeconds * reader->sampleRate) : reader->lengthInSamples;
    // The smallest of three limits wins. With 120 seconds allowed, a file at 44100 Hz gives at
    // most 5292000 frames.
    const auto frames = (int) juce::jmin (reader->lengthInSamples, limit, (juce::int64) std::numeric_limits<int>::max());

    juce::AudioBuffer<float> decoded (channels, frames);

    if (! reader->read (&decoded, 0, frames, 0, true, channels > 1))
        return {};

    if (std::abs (reader->sampleRate - MpcPadSampler::sampleDataRate) < 0.5)
        return std::make_shared<const juce::AudioBuffer<float>> (std::move (decoded));

    const auto ratio = reader->sampleRate / MpcPadSampler::sampleDataRate;
    // A file at twice sampleDataRate has a ratio of 2, so 1001 frames become 500. Rounding down
    // keeps the output from needing more input than there is, and the minimum of 1 keeps a very
    // short file from giving an empty buffer.
    const auto outFrames = juce::jmax (1, (int) std::floor (frames / ratio));
    auto resampled = std::make_shared<juce::AudioBuffer<float>> (channels, outFrames);

    for (int ch = 0; ch < channels; ++ch)
    {
        // The interpolator remembers recent input samples, so each channel needs a fresh one.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, decoded.getReadPointer (ch), resampled->getWritePointer (ch), outFrames,
                              frames, 0);
    }

    return resampled;
}

// Clamps instead of failing, so a number out of range gets the settings of the nearest pad. Pad 0
// gets note 36 and the name "Pad 1"; pad 3 gets note 39 and "Pad 4".
MpcPadSettings MpcPadSampler::defaultPadSettings (int pad)
{
    const auto index = juce::jlimit (0, numPads - 1, pad);
    auto settings = MpcPadSettings::forNote (36 + index);
    settings.name = "Pad " + juce::String (index + 1);
    return settings;
}

MpcPadSampler::MpcPadSampler()
{
    for (int i = 0; i < numPads; ++i)
        pads[(size_t) i].settings = defaultPadSettings (i);

    // Needed although no sample is loaded yet, because findPadByNote reads the default notes from
    // the trigger words. No lock is taken, as no other thread can know the object during
    // construction.
    refreshTriggersLocked();
}

MpcPadSampler::~MpcPadSampler() = default;

// The active flags are the truth and the count is derived from them, so code that changes a flag
// must bring the count up to date before it gives up the lock.
void MpcPadSampler::recountLocked() noexcept
{
    int count = 0;

    for (auto& v : voices)
        count += v.active ? 1 : 0;

    activeVoiceCount = count;
}

// Adds to what the buffer already holds instead of overwriting it. Waiting commands are taken
// first, then the pad voices are mixed, then the preview. With a single output channel the two
// sides are averaged.
void MpcPadSampler::renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // Missed, the voices keep their place for this block and the posted calls wait in the ring.
    const RenderLock sl (lock, renderWaitsForLock.load (std::memory_order_relaxed));

    if (! sl.isLocked())
        return;

    // Comes before the size check, so even an empty block takes the posted calls.
    applyPostedLocked();
    auto anyVoice = false;

    if (numSamples <= 0 || buffer.getNumChannels() < 1)
    {
        padVoicesInLastBlock = false;
        return;
    }

    auto* left = buffer.getWritePointer (0, startSample);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    for (auto& v : voices)
    {
        if (! v.active || v.sample == nullptr)
            continue;

        anyVoice = true;
        const auto& data = *v.sample;
        const auto* src0 = data.getReadPointer (0);
        const auto* src1 = data.getNumChannels() > 1 ? data.getReadPointer (1) : src0;
        const auto last = data.getNumSamples() - 1;

        for (int i = 0; i < numSamples; ++i)
        {
            // Tested before the sample is read, so a position that has reached the end is never
            // used as an index. A voice ends through its range, its envelope or a completed fade,
            // whichever comes first.
            const auto finished = v.reverse ? v.position <= v.endPosition : v.position >= v.endPosition;

            if (finished || ! v.envelope.isActive() || (v.fadeLength > 0 && v.fadeRemaining <= 0))
            {
                v.active = false;
                break;
            }

            const auto index = (int) v.position;
            const auto frac = (float) (v.position - index);
            // The last frame has no successor and is blended with itself. Elsewhere position 10.25
            // gives three quarters of frame 10 plus one quarter of frame 11.
            const auto next = juce::jmin (index + 1, last);
            auto l = src0[index] + (src0[next] - src0[index]) * frac;
            auto r = src1[index] + (src1[next] - src1[index]) * frac;
            auto e = v.envelope.getNextSample();

            // The counter drops before the division, so a fade of 4 frames gives 0.75, 0.5, 0.25
            // and 0, and the test at the top of the loop then ends the voice in silence. The
            // factor multiplies the envelope, so a fade begun during a release goes on from the
            // level reached.
            if (v.fadeLength > 0)
                e *= (float) --v.fadeRemaining / (float) v.fadeLength;

            // A one-pole low-pass in which the coefficient is the share of the distance to the old
            // output that is kept. With 0 the input passes unchanged; with 0.75 a jump from 0 to 1
            // comes out as 0.25, then 0.4375.
            v.filterLeft = l + (v.filterLeft - l) * v.filterCoefficient;
            v.filterRight = r + (v.filterRight - r) * v.filterCoefficient;
            l = v.filterLeft * e;
            r = v.filterRight * e;

            if (right != nullptr)
            {
                left[i] += l * v.leftGain;
                right[i] += r * v.rightGain;
            }
            else
            {
                left[i] += (l * v.leftGain + r * v.rightGain) * 0.5f;
            }

            v.position += v.reverse ? -v.step : v.step;
        }
    }

    renderPreviewLocked (left, right, numSamples);
    // True also when the last voice ended within this block. The preview does not count.
    padVoicesInLastBlock = anyVoice;
    recountLocked();
}

void MpcPadSampler::renderPreviewLocked (float* left, float* right, int numSamples) noexcept
{
    auto& p = preview;

    if (p.sample == nullptr || ! previewSounding.load())
        return;

    const auto& data = *p.sample;
    const auto* src0 = data.getReadPointer (0);
    const auto* src1 = data.getNumChannels() > 1 ? data.getReadPointer (1) : src0;
    const auto last = data.getNumSamples() - 1;
    // The fade length is in output frames but positions are in source frames, hence the factor.
    // With a fadeLength of 100 and a step of 2 the ramp covers 200 source frames, so 50 frames
    // from either end the factor is 0.25. The nearer end decides, so a range shorter than two
    // ramps peaks below full gain instead of jumping.
    const auto fade = (double) juce::jmax (1, p.fadeLength) * p.step;

    for (int i = 0; i < numSamples; ++i)
    {
        if (p.position >= p.endPosition)
        {
            // Only the flag is cleared. The sample stays in place so that its last reference is
            // not dropped while rendering; the next startPreview or stopPreview moves it out.
            previewSounding = false;
            return;
        }

        const auto index = juce::jlimit (0, last, (int) p.position);
        const auto frac = (float) (p.position - index);
        const auto next = juce::jmin (index + 1, last);
        const auto edge = juce::jmin (p.position - p.startPosition, p.endPosition - p.position);
        const auto e = p.gain * (float) juce::jlimit (0.0, 1.0, edge / fade);
        const auto l = (src0[index] + (src0[next] - src0[index]) * frac) * e;
        const auto r = (src1[index] + (src1[next] - src1[index]) * frac) * e;

        if (right != nullptr)
        {
            left[i] += l;
            right[i] += r;
        }
        else
        {
            left[i] += (l + r) * 0.5f;
        }

        p.position += p.step;
    }
}

// An end that is not after the start, or lies past the sample, means the sample's own end: start
// 200 and end 0 in 1000 frames plays 200 to 1000. A sample of fewer than two frames just stops the
// current preview. rateRatio becomes the step directly, in source frames per output frame, so the
// caller has to include any difference between the sample's rate and the output rate.
void MpcPadSampler::startPreview (PadSampleData sample, juce::int64 start, juce::int64 end, double rateRatio,
                                  float gain, double fadeMs)
{
    if (sample == nullptr || sample->getNumSamples() < 2)
    {
        stopPreview();
        return;
    }

    const auto frames = (juce::int64) sample->getNumSamples();
    start = juce::jlimit ((juce::int64) 0, frames - 1, start);
    end = end > start && end <= frames ? end : frames;
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // Declared outside the locked block, so the previous sample is let go only after the lock is
    // open.
    PadSampleData old;
    {
        const juce::ScopedLock sl (lock);
        old = std::move (preview.sample);
        preview.sample = std::move (sample);
        preview.startPosition = preview.position = (double) start;
        preview.endPosition = (double) end;
        preview.step = juce::jlimit (0.1, 8.0, rateRatio);
        preview.gain = juce::jlimit (0.0f, 1.5f, gain);
        preview.fadeLength = juce::jmax (16, (int) (fadeMs * 0.001 * rate));
        previewSounding = true;
    }
}

void MpcPadSampler::stopPreview()
{
    PadSampleData old;
    {
        const juce::ScopedLock sl (lock);
        old = std::move (preview.sample);
        previewSounding = false;
    }
}

// Covers the pad's range at the pad's own tune; the envelope, chokes and the extra tune of a
// single hit are left out. One second's worth of frames lasts 0.5 seconds at tune +12 and 2
// seconds at -12. A wrong pad, a missing sample or an empty range gives 0.
double MpcPadSampler::getPadPlaybackSeconds (int pad) const
{
    if (pad < 0 || pad >= numPads)
        return 0.0;

    const juce::ScopedLock sl (lock);
    const auto& entry = pads[(size_t) pad];
    if (entry.sample == nullptr || entry.sample->getNumSamples() < 1)
        return 0.0;

    const auto& s = entry.settings;
    const auto length = entry.sample->getNumSamples();
    double frames = 0.0;
    if (sliceCounts (s))
        frames = (double) (juce::jlimit ((juce::int64) 0, (juce::int64) length, s.sliceEndSample)
                           - juce::jlimit ((juce::int64) 0, (juce::int64) length, s.sliceStartSample));
    else
        frames = length * (double) (juce::jlimit (0.0f, 1.0f, s.sampleEndFrac) - juce::jlimit (0.0f, 1.0f, s.sampleStartFrac));

    // The same pitch a voice of the pad plays at.
    const double speed = std::pow (2.0, juce::jlimit (-24.0f, 24.0f, s.tune) / 12.0);
    return frames > 0.0 ? frames / sampleDataRate / speed : 0.0;
}

// Needs the lock and a valid pad. The voice gets its own copy of gain, pitch, range and filter
// plus a reference to the sample, so later changes to those pad settings do not reach a voice that
// is already sounding.
bool MpcPadSampler::startVoiceLocked (int pad, float velocity, float tune, float decayMs, float cutoffHz)
{
    auto& entry = pads[(size_t) pad];
    const auto& s = entry.settings;

    if (s.padMuted || entry.sample == nullptr || entry.sample->getNumSamples() < 1)
        return false;

    const auto [start, end] = playRange (s, entry.sample->getNumSamples());

    if (end <= start)
        return false;

    // Only a hit that starts a voice cuts the others.
    chokeLocked (pad);
    auto* voice = &voices[0];

    // Takes the first idle voice, or else the one with the lowest stamp, which started longest ago
    // and is cut without a fade. Voices just choked are still active while they fade, so they keep
    // their slots.
    for (auto& v : voices)
    {
        if (! v.active)
        {
            voice = &v;
            break;
        }

        if (v.startStamp < voice->startStamp)
            voice = &v;
    }

    voice->active = true;
    voice->gated = s.playMode == 1;
    voice->pad = pad;
    voice->startStamp = ++voiceStamp;
    voice->sample = entry.sample;
    voice->reverse = s.reverse;
    // The end of the range is exclusive, so its last frame is end - 1. For 100 to 200 a forward
    // voice runs from 100 up to 199 and a reversed one from 199 down to 100.
    voice->startPosition = s.reverse ? end - 1.0 : start;
    voice->position = voice->startPosition;
    voice->endPosition = s.reverse ? start : end - 1.0;

    // The pad's tune is limited to two octaves either way and the hit's tune is added afterwards,
    // with NaN or infinity counted as 0. Twelve semitones up double the step.
    const auto semitones = juce::jlimit (-24.0f, 24.0f, s.tune) + (std::isfinite (tune) ? tune : 0.0f);
    voice->step = sampleDataRate / sampleRate * std::pow (2.0, semitones / 12.0);

    const auto gain = juce::jlimit (0.0f, 1.5f, s.volume) * juce::Decibels::decibelsToGain (juce::jlimit (-24.0f, 24.0f, s.gainDb))
                      * juce::jlimit (0.0f, 1.0f, std::isfinite (velocity) ? velocity : 0.0f);
    const auto panValue = juce::jlimit (-1.0f, 1.0f, s.pan);
    // The centre leaves both sides at full gain, and panning only lowers the far side: pan 0.5
    // gives left 0.5 and right 1.
    voice->leftGain = gain * juce::jmin (1.0f, 1.0f - panValue);
    voice->rightGain = gain * juce::jmin (1.0f, 1.0f + panValue);

    const auto cutoff = juce::jlimit (80.0f, 20000.0f, cutoffHz > 0.0f ? cutoffHz : s.filterCutoffHz);
    // Turns the cutoff into the filter's share of old output: 1000 Hz at 44100 Hz gives about
    // 0.867. The top of the range, 20000 Hz, switches the filter off.
    voice->filterCoefficient = cutoff >= 20000.0f ? 0.0f
                                                  : (float) std::exp (-juce::MathConstants<double>::twoPi * cutoff / sampleRate);
    voice->filterLeft = voice->filterRight = 0.0f;

    // A negative decay means the pad's own, while 0 is a real value that overrides it. A decay
    // above 0 falls to silence and 0 holds full level. The release below lasts at least 2 ms, so a
    // released voice ramps down instead of breaking off.
    const auto decay = decayMs >= 0.0f ? decayMs : s.decayMs;
    juce::ADSR::Parameters envelope;
    envelope.attack = juce::jlimit (0.0f, 5000.0f, s.attackMs) * 0.001f;
    envelope.decay = juce::jlimit (0.0f, 10000.0f, decay) * 0.001f;
    envelope.sustain = decay > 0.0f ? 0.0f : 1.0f;
    envelope.release = juce::jlimit (2.0f, 5000.0f, s.releaseMs) * 0.001f;
    voice->envelope.setSampleRate (sampleRate);
    voice->envelope.setParameters (envelope);
    voice->envelope.reset();
    voice->envelope.noteOn();
    // A stolen voice may have been in the middle of a fade, which would otherwise carry over and
    // silence the new hit.
    voice->fadeRemaining = voice->fadeLength = 0;
    recountLocked();
    return true;
}

// A negative pad stops all voices. With a retired list the sample references move to the caller,
// who reserves the room beforehand and frees them after unlocking; with null they stay in the
// voices.
void MpcPadSampler::stopVoicesOfPadLocked (int pad, std::vector<PadSampleData>* retired)
{
    // Finished voices still hold their last sample, so they are retired too: otherwise a later
    // voice steal on the audio thread could drop the final reference there.
    for (auto& v : voices)
    {
        if (pad >= 0 && v.pad != pad)
            continue;

        v.active = false;

        if (retired != nullptr)
            retired->push_back (std::move (v.sample));
    }

    recountLocked();
}

// Fades the voices that a hit on this pad cuts: other pads of its mute group, the pad itself when
// polyphonyMode is 1, and the pads it lists as targets. Group 0 means no group. Targets work one
// way: if pad 2 lists pad 5, a hit on 2 fades 5, but a hit on 5 leaves 2 alone unless a group or
// its own list says otherwise.
void MpcPadSampler::chokeLocked (int pad)
{
    const auto& s = pads[(size_t) pad].settings;

    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        const auto otherPad = v.pad;
        const auto sameGroup = s.muteGroup > 0 && otherPad != pad && pads[(size_t) otherPad].settings.muteGroup == s.muteGroup;
        const auto selfChoke = otherPad == pad && s.polyphonyMode == 1;
        const auto target = std::find (s.muteTargets.begin(), s.muteTargets.end(), otherPad) != s.muteTargets.end();

        if (sameGroup || selfChoke || target)
            startFadeLocked (v);
    }

    recountLocked();
}

void MpcPadSampler::startFadeLocked (Voice& voice) noexcept
{
    // A fade already running keeps its own end; a cut at once would click.
    if (voice.fadeLength > 0)
        return;

    // At least one frame, because a length of 0 means that no fade is running.
    voice.fadeLength = juce::jmax (1, juce::roundToInt (chokeFadeSeconds * sampleRate));
    voice.fadeRemaining = voice.fadeLength;
}

// Does not wait for the lock. When it is free, queued commands are applied before the new one,
// which keeps the order of calls. When another thread has it, the command goes into the ring; if
// that is full, anything but a stop is dropped.
void MpcPadSampler::post (const Command& command) noexcept
{
    if (lock.tryEnter())
    {
        applyPostedLocked();
        applyLocked (command);
        lock.exit();
        return;
    }

    // A stop must not be lost: when the ring is full, everything queued goes and the stop is
    // taken first at the next drain.
    if (! commands.push (command) && command.type == Command::stopAll)
    {
        commands.discardQueued();
        stopAllPosted.store (true, std::memory_order_release);
    }
}

void MpcPadSampler::applyPostedLocked() noexcept
{
    // The exchange reads and clears the flag in one step, so a posted stop is carried out once.
    // Commands queued after it are still applied.
    if (stopAllPosted.exchange (false, std::memory_order_acq_rel))
        applyLocked ({});

    commands.drain ([this] (const Command& command) { applyLocked (command); });
}

void MpcPadSampler::applyLocked (const Command& c) noexcept
{
    switch (c.type)
    {
        case Command::triggerPad:
            if (validPad (c.target))
                startVoiceLocked (c.target, c.velocity, c.tune, c.decayMs, c.cutoffHz);
            return;

        // Pads may share a note, and each of them is tried in pad order. With pads 2 and 5 on one
        // note and in one mute group, pad 2 starts and is then faded by pad 5.
        case Command::triggerNote:
            for (int pad = 0; pad < numPads; ++pad)
                if (pads[(size_t) pad].settings.midiNote == c.target)
                    startVoiceLocked (pad, c.velocity, c.tune, c.decayMs, c.cutoffHz);
            return;

        // Only gated voices react; the others play on. noteOff begins the envelope's release, so
        // the voice stays active until renderBlock finds the envelope finished.
        case Command::releasePad:
            for (auto& v : voices)
                if (v.active && v.gated && v.pad == c.target)
                    v.envelope.noteOff();
            return;

        // Compares with the note the pad has now, not the one it was started by, so after a change
        // of note the release has to use the new one.
        case Command::releaseNote:
            for (auto& v : voices)
                if (v.active && v.gated && validPad (v.pad) && pads[(size_t) v.pad].settings.midiNote == c.target)
                    v.envelope.noteOff();
            return;

        case Command::choke:
            if (validPad (c.target))
                chokeLocked (c.target);
            return;

        case Command::fadeOut:
            for (auto& v : voices)
                if (v.active && v.pad == c.target)
                    startFadeLocked (v);
            return;

        case Command::stopAll:
        default:
            // Each pad still holds its sample, so dropping the voices' references frees nothing here.
            for (auto& v : voices)
            {
                v.active = false;
                v.sample.reset();
            }

            activeVoiceCount = 0;
            // The preview keeps its sample here too, until startPreview or stopPreview takes it
            // out.
            previewSounding = false;
            return;
    }
}

// The result is read from the trigger word before posting, so it tells whether the pad could play
// at that moment. The voice itself may start later, when the ring is drained.
bool MpcPadSampler::triggerPad (int pad, float velocity, float tuneSemitones, float decayMs, float cutoffHz)
{
    if (! validPad (pad))
        return false;

    const auto playable = getPadTrigger (pad).playable;
    post ({ Command::triggerPad, pad, velocity, tuneSemitones, decayMs, cutoffHz });
    return playable;
}

bool MpcPadSampler::triggerNote (int note, float velocity, float tuneSemitones, float decayMs, float cutoffHz)
{
    auto playable = false;

    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto trigger = getPadTrigger (pad);
        playable = playable || (trigger.midiNote == note && trigger.playable);
    }

    post ({ Command::triggerNote, note, velocity, tuneSemitones, decayMs, cutoffHz });
    return playable;
}

void MpcPadSampler::releasePad (int pad) { post ({ Command::releasePad, pad }); }

void MpcPadSampler::releaseNote (int note) { post ({ Command::releaseNote, note }); }

// Cuts what a hit on the pad would cut but starts nothing, so it also works for a pad without a
// sample.
void MpcPadSampler::chokeForPad (int pad)
{
    if (validPad (pad))
        post ({ Command::choke, pad });
}

// Reaches voices that are not gated as well, which releasePad leaves playing.
void MpcPadSampler::fadeOutPad (int pad)
{
    if (validPad (pad))
        post ({ Command::fadeOut, pad });
}

void MpcPadSampler::stopAllVoices() { post ({ Command::stopAll }); }

int MpcPadSampler::findPadByNote (int note) const noexcept
{
    for (int pad = 0; pad < numPads; ++pad)
        if (getPadTrigger (pad).midiNote == note)
            return pad;

    return -1;
}

// Takes no lock. A number out of range reads the word of pad 0, so a caller that must tell the
// difference checks validPad first.
PadTrigger MpcPadSampler::getPadTrigger (int pad) const noexcept
{
    return decodeTrigger (triggers[(size_t) (validPad (pad) ? pad : 0)].load (std::memory_order_acquire));
}

MpcPadSettings MpcPadSampler::getPadSettings (int pad) const
{
    if (! validPad (pad))
        return defaultPadSettings (0);

    const juce::ScopedLock sl (lock);
    return pads[(size_t) pad].settings;
}

// Values are stored as given; encodeTrigger and startVoiceLocked limit them when they read them.
// Voices already sounding go on, so muting a pad this way affects later hits only.
bool MpcPadSampler::setPadSettings (int pad, const MpcPadSettings& settings)
{
    if (! validPad (pad))
        return false;

    const juce::ScopedLock sl (lock);
    pads[(size_t) pad].settings = settings;
    refreshTriggersLocked();
    return true;
}

bool MpcPadSampler::padHasSample (int pad) const noexcept
{
    return validPad (pad) && getPadTrigger (pad).hasSample;
}

// Has to run, with the lock held, after a change to a pad's note, mute settings, range or sample.
// Without it the lock-free queries would go on answering from the old state.
void MpcPadSampler::refreshTriggersLocked() noexcept
{
    auto any = false;

    for (int i = 0; i < numPads; ++i)
    {
        const auto& pad = pads[(size_t) i];
        triggers[(size_t) i].store (encodeTrigger (pad.settings, pad.sample), std::memory_order_release);
        any = any || (pad.sample != nullptr && pad.sample->getNumSamples() > 0);
    }

    anySample.store (any, std::memory_order_release);
}

bool MpcPadSampler::isPadMuted (int pad) const noexcept
{
    return validPad (pad) && getPadTrigger (pad).muted;
}

void MpcPadSampler::unmutePad (int pad)
{
    if (! validPad (pad))
        return;

    const juce::ScopedLock sl (lock);
    pads[(size_t) pad].settings.padMuted = false;
    refreshTriggersLocked();
}

// Replaces the sample, its range and its name but keeps the pad's level, tune and mute settings.
// Unusable input is refused before the lock is taken and leaves the pad as it was.
bool MpcPadSampler::setPadSample (int pad, PadSampleData sample, juce::int64 sliceStart, juce::int64 sliceEnd,
                                  const juce::String& name, int rootNote)
{
    if (! validPad (pad) || sample == nullptr || sample->getNumSamples() < 1 || sample->getNumChannels() < 1)
        return false;

    std::vector<PadSampleData> retired;
    // Room for each voice plus the pad's old sample, reserved here so that push_back does not
    // allocate under the lock. The list outlives the locked block, so the samples are freed after
    // it.
    retired.reserve (numVoices + 1);
    {
        const juce::ScopedLock sl (lock);
        auto& entry = pads[(size_t) pad];
        stopVoicesOfPadLocked (pad, &retired);
        retired.push_back (std::move (entry.sample));
        entry.sample = std::move (sample);
        entry.settings.sourceType = 1;
        entry.settings.sliceStartSample = sliceStart;
        entry.settings.sliceEndSample = sliceEnd;
        entry.settings.name = name;

        entry.settings.rootNote = rootNote >= 0 && rootNote <= 127 ? rootNote : entry.settings.midiNote;
        refreshTriggersLocked();
    }

    return true;
}

// Uses the first zone that has an absolute path and can be decoded, and ignores the rest. The
// error text is cleared on success.
bool MpcPadSampler::loadPresetOntoPad (int pad, const InstrumentPresetRecord& record,
                                       juce::AudioFormatManager& formats, juce::String& error)
{
    if (! validPad (pad))
    {
        error = "No such pad: " + juce::String (pad);
        return false;
    }

    for (const auto& zone : record.zones)
    {
        if (! juce::File::isAbsolutePath (zone.samplePath))
            continue;

        auto sample = loadPadSampleFile (juce::File (zone.samplePath), formats, 120.0);

        if (sample == nullptr)
            continue;

        if (! setPadSample (pad, std::move (sample), 0, 0, record.displayName, zone.rootNote))
            break;

        // setPadSample has released its own lock and set sourceType to 1, so the preset's values
        // must be written after that call, not before.
        const juce::ScopedLock sl (lock);
        auto& settings = pads[(size_t) pad].settings;
        settings.sourceType = 2;
        settings.instrumentId = record.id;
        settings.samplePath = zone.samplePath;
        refreshTriggersLocked();
        error.clear();
        return true;
    }

    error = "The preset has no sample that can be read: " + record.id;
    return false;
}

// Builds the new set aside. If the program cannot be read or none of its samples decodes, the
// current pads stay untouched. Otherwise the whole bank is replaced, and a pad whose sample fails
// to load ends up empty rather than keeping its old sound.
MpcPadSampler::LoadResult MpcPadSampler::loadXpmKit (const juce::File& file, const XpmLoadOptions& options,
                                                    juce::AudioFormatManager& formats)
{
    XpmDrumProgram program;
    LoadResult result;

    if (! readXpmDrumProgram (file, program, result.error))
        return result;

    std::array<Pad, numPads> fresh;

    // Decoding happens before the lock; the audio thread keeps the old pads until the swap.
    for (int i = 0; i < numPads; ++i)
    {
        const auto& source = program.pads[(size_t) i];
        auto& pad = fresh[(size_t) i];
        pad.settings = defaultPadSettings (i);

        // The present note wins when keepPadNotes is set. Otherwise a negative note in the program
        // leaves the default, such as 36 for pad 0.
        if (options.keepPadNotes)
            pad.settings = MpcPadSettings::forNote (getPadSettings (i).midiNote);
        else if (source.note >= 0)
            pad.settings = MpcPadSettings::forNote (source.note);

        if (source.sampleFile == juce::File())
            continue;

        auto sample = loadPadSampleFile (source.sampleFile, formats, 120.0);

        if (sample == nullptr || sample->getNumSamples() < 1)
            continue;

        auto& s = pad.settings;
        s.name = source.sampleName.isNotEmpty() ? source.sampleName : source.sampleFile.getFileNameWithoutExtension();
        s.sourceType = MpcPadSettings::sampleFile;
        s.samplePath = source.sampleFile.getFullPathName();
        s.volume = source.volume;
        s.pan = source.pan;
        s.tune = source.tuneSemitones;
        s.muteGroup = source.muteGroup;
        s.playMode = source.oneShot ? MpcPadSettings::oneShot : MpcPadSettings::noteOn;
        s = s.clamped();
        pad.sample = std::move (sample);
        ++result.padsLoaded;
    }

    if (result.padsLoaded == 0)
    {
        result.error = "No sample of the drum program could be decoded: " + file.getFileName();
        return result;
    }

    std::vector<PadSampleData> retired;
    retired.reserve (numVoices);
    {
        const juce::ScopedLock sl (lock);
        stopVoicesOfPadLocked (-1, &retired);
        // From here fresh holds the old pads, which are released when the function returns, long
        // after the lock is open.
        std::swap (pads, fresh);
        refreshTriggersLocked();
    }

    result.success = true;
    result.programName = program.name.isNotEmpty() ? program.name : file.getFileNameWithoutExtension();
    return result;
}

void MpcPadSampler::resetAllPads()
{
    std::vector<PadSampleData> retired;
    retired.reserve (numVoices + numPads);
    // Declared after retired and therefore destroyed before it, so the lock opens before the old
    // samples are freed.
    const juce::ScopedLock sl (lock);
    stopVoicesOfPadLocked (-1, &retired);

    for (int i = 0; i < numPads; ++i)
    {
        retired.push_back (std::move (pads[(size_t) i].sample));
        pads[(size_t) i].settings = defaultPadSettings (i);
    }

    refreshTriggersLocked();
}

// The two locks are taken one after the other and never together, so two samplers copying from
// each other cannot deadlock. Sample data is shared between them through its reference count, not
// duplicated. Copying onto itself returns early, as it would only stop the voices.
void MpcPadSampler::copyPadsFrom (const MpcPadSampler& other)
{
    if (&other == this)
        return;

    std::array<Pad, numPads> copied;
    {
        const juce::ScopedLock sl (other.lock);
        copied = other.pads;
    }

    std::vector<PadSampleData> retired;
    retired.reserve (numVoices);
    {
        const juce::ScopedLock sl (lock);
        stopVoicesOfPadLocked (-1, &retired);
        std::swap (pads, copied);
        refreshTriggersLocked();
    }
}

// Voices already sounding keep the step, filter and envelope worked out for the old rate; the new
// one counts from the next hit. A rate of zero or less becomes 44100.
void MpcPadSampler::setSampleRate (double rate)
{
    const juce::ScopedLock sl (lock);
    sampleRate = rate > 0.0 ? rate : 44100.0;
}
} // namespace hxv
