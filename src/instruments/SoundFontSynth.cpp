#include "instruments/SoundFontSynth.h"

#include <cmath>
#include <cstring>

namespace hxv
{
namespace
{
constexpr int controlBlock = 64;
constexpr float quickReleaseSeconds = 0.01f;
constexpr int foreverSamples = 0x7FFFFFFF;

float gainToDb (float gain) { return gain <= 0.00001f ? -100.0f : 20.0f * std::log10 (gain); }
float dbToGain (float db) { return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f; }
float centsToHertz (float cents) { return 8.176f * std::pow (2.0f, cents / 1200.0f); }
double timecentsToRatio (double timecents) { return std::pow (2.0, timecents / 1200.0); }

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
            const int decaySamples = (int) (p.decay * rate);
            if (decaySamples > 0)
            {
                e.segment = SoundFontEnvelope::decay;
                e.level = 1;
                if (e.isAmpEnv)
                {
                    // An exponential fall of 9.226 nepers (80 dB) over the decay time; it ends at the sustain level.
                    const float factorLog = -9.226f / (float) decaySamples;
                    e.slope = std::exp (factorLog);
                    e.exponential = true;
                    e.samplesUntilNextSegment = p.sustain > 0 ? (int) (std::log (p.sustain) / factorLog) : decaySamples;
                }
                else
                {
                    e.slope = -1.0f / (float) decaySamples;
                    e.exponential = false;
                    e.samplesUntilNextSegment = (int) (p.decay * (1.0f - p.sustain) * rate);
                }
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
        case SoundFontEnvelope::sustain:
            e.segment = SoundFontEnvelope::release;
            e.samplesUntilNextSegment = juce::jmax (1, (int) ((p.release <= 0 ? quickReleaseSeconds : p.release) * rate));
            if (e.isAmpEnv)
            {
                e.slope = std::exp (-9.226f / (float) e.samplesUntilNextSegment);
                e.exponential = true;
            }
            else
            {
                e.slope = -e.level / (float) e.samplesUntilNextSegment;
                e.exponential = false;
            }
            return;
        default:
            e.segment = SoundFontEnvelope::done;
            e.exponential = false;
            e.level = 0;
            e.slope = 0;
            e.samplesUntilNextSegment = foreverSamples;
            return;
    }
}

void processEnvelope (SoundFontEnvelope& e, int frames, float rate)
{
    if (e.slope != 0)
    {
        if (e.exponential)
            e.level *= std::pow (e.slope, (float) frames);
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
    const float sum = juce::jmin (maxTimecents, (60.0f - (float) key) * keynumScale + timecents);
    return sum < -10000.0f ? 0.0f : std::pow (2.0f, sum / 1200.0f);
}

void startEnvelope (SoundFontEnvelope& e, const SoundFontEnvelopeParameters& p, int key, int velocity, bool isAmp,
                    float rate)
{
    using Limits = SoundFontEnvelopeParameters;
    e.parameters = p;
    if (p.keynumToHold != 0)
        e.parameters.hold = keyScaledTime (p.hold, p.keynumToHold, key, Limits::maxHoldTimecents);
    if (p.keynumToDecay != 0)
        e.parameters.decay = keyScaledTime (p.decay, p.keynumToDecay, key, Limits::maxDecayTimecents);
    e.midiVelocity = (uint16_t) velocity;
    e.isAmpEnv = isAmp;
    nextSegment (e, SoundFontEnvelope::none, rate);
}

void startLfo (SoundFontLfo& lfo, float delaySeconds, int freqCents, float rate)
{
    lfo.samplesUntil = (int) (delaySeconds * rate);
    lfo.level = 0;
    lfo.delta = 4.0f * centsToHertz ((float) freqCents) / rate; // a triangle: four quarter swings per period
}

void processLfo (SoundFontLfo& lfo, int frames)
{
    if (lfo.samplesUntil > frames)
    {
        lfo.samplesUntil -= frames;
        return;
    }
    lfo.level += lfo.delta * (float) frames;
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

void setupLowpass (SoundFontLowpass& f, double cutoff)
{
    const double k = std::tan (juce::MathConstants<double>::pi * cutoff), kk = k * k;
    const double norm = 1.0 / (1.0 + k * f.qInv + kk);
    f.a0 = kk * norm;
    f.a1 = 2.0 * f.a0;
    f.b1 = 2.0 * (kk - 1.0) * norm;
    f.b2 = (1.0 - k * f.qInv + kk) * norm;
}

double normalisedCutoff (float cents, float rate) { return cents <= 13500.0f ? centsToHertz (cents) / rate : 1.0; }

bool isActive (const SoundFontVoice& v) noexcept { return v.playingPreset != -1; }
bool isReleased (const SoundFontVoice& v) noexcept { return v.ampEnv.segment >= SoundFontEnvelope::release; }
} // namespace

SoundFontSynth::SoundFontSynth (std::shared_ptr<const SoundFontBank> sharedBank) : bank (std::move (sharedBank))
{
    presetCount = (int) bank->presets.size();
    fontSamples = bank->fontSamples.data();
    fontSampleCount = (uint32_t) bank->fontSamples.size();
}

std::unique_ptr<SoundFontSynth> SoundFontSynth::share() const
{
    return std::make_unique<SoundFontSynth> (bank);
}

void SoundFontSynth::setOutput (float sampleRate, float gainDb)
{
    outSampleRate = sampleRate >= 1.0f ? sampleRate : 44100.0f;
    globalGainDb = gainDb;
}

void SoundFontSynth::setMaxVoices (int count)
{
    count = juce::jmax (64, count, (int) voices.size());
    voices.resize ((size_t) count);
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
    if (channel.pitchWheel == 8192)
        return channel.tuning;
    return channel.pitchWheel / 16383.0f * 2.0f * channel.pitchRange - channel.pitchRange + channel.tuning;
}

void SoundFontSynth::calcPitchRatio (SoundFontVoice& v, float pitchShift) const
{
    const auto& r = *v.region;
    const double root = r.pitchKeycenter;
    const double note = (r.transpose + v.playingKey + r.tune / 100.0 - root) * (r.pitchKeytrack / 100.0) + root + pitchShift;
    v.pitchInputTimecents = note * 100.0;
    v.pitchOutputFactor = r.sampleRate / (timecentsToRatio (root * 100.0) * outSampleRate);
}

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

void SoundFontSynth::setupVoiceForChannel (SoundFontVoice& v)
{
    auto& c = getChannel();
    v.playingChannel = 0;
    v.noteGainDb += c.gainDb;
    calcPitchRatio (v, channelPitchShift());
    setVoicePan (v, v.region->pan + c.panOffset);
}

void SoundFontSynth::noteOn (int presetIndex, int key, float velocity)
{
    if (presetIndex < 0 || presetIndex >= presetCount)
        return;
    if (velocity <= 0.0f)
    {
        channelNoteOff (key);
        return;
    }

    const int midiVelocity = (int) (velocity * 127.0f);
    const uint32_t playIndex = voicePlayIndex++;

    for (const auto& region : bank->presets[(size_t) presetIndex].regions)
    {
        if (key < region.loKey || key > region.hiKey || midiVelocity < region.loVel || midiVelocity > region.hiVel)
            continue;

        SoundFontVoice* voice = nullptr;
        if (region.group != 0)
        {
            for (auto& v : voices)
            {
                if (v.playingPreset == presetIndex && v.region->group == region.group)
                    quickRelease (v);
                else if (v.playingPreset == -1 && voice == nullptr)
                    voice = &v;
            }
        }
        else
        {
            for (auto& v : voices)
                if (v.playingPreset == -1)
                {
                    voice = &v;
                    break;
                }
        }

        if (voice == nullptr)
        {
            // Steal the voice furthest into its release; with none releasing, this region stays silent.
            int bestDone = -999999999;
            for (auto& v : voices)
            {
                if (v.ampEnv.segment != SoundFontEnvelope::release)
                    continue;
                const float releaseTime = v.ampEnv.parameters.release <= 0 ? quickReleaseSeconds : v.ampEnv.parameters.release;
                const int done = (int) (releaseTime * outSampleRate) - v.ampEnv.samplesUntilNextSegment;
                if (done > bestDone)
                {
                    bestDone = done;
                    voice = &v;
                }
            }
            if (voice == nullptr)
                continue;
        }

        auto& v = *voice;
        v.region = &region;
        v.playingPreset = presetIndex;
        v.playingKey = key;
        v.playIndex = playIndex;
        v.heldBySustain = 0;
        v.noteGainDb = globalGainDb - region.attenuation - gainToDb (1.0f / velocity);
        setupVoiceForChannel (v);
        v.sourceSamplePosition = region.offset;

        const bool loops = region.loopMode != 0 && region.loopStart < region.loopEnd;
        v.loopStart = loops ? region.loopStart : 0;
        v.loopEnd = loops ? region.loopEnd : 0;

        startEnvelope (v.ampEnv, region.ampEnv, key, midiVelocity, true, outSampleRate);
        startEnvelope (v.modEnv, region.modEnv, key, midiVelocity, false, outSampleRate);

        const double cutoff = normalisedCutoff ((float) region.initialFilterFc, outSampleRate);
        v.lowpass.qInv = 1.0 / std::pow (10.0, (region.initialFilterQ / 10.0) / 20.0);
        v.lowpass.z1 = v.lowpass.z2 = 0;
        v.lowpass.active = cutoff < 0.499;
        if (v.lowpass.active)
            setupLowpass (v.lowpass, cutoff);

        startLfo (v.modLfo, region.delayModLFO, region.freqModLFO, outSampleRate);
        startLfo (v.vibLfo, region.delayVibLFO, region.freqVibLFO, outSampleRate);
    }
}

void SoundFontSynth::release (SoundFontVoice& v)
{
    nextSegment (v.ampEnv, SoundFontEnvelope::sustain, outSampleRate);
    nextSegment (v.modEnv, SoundFontEnvelope::sustain, outSampleRate);
    if (v.region->loopMode == 2)
        v.loopEnd = v.loopStart; // plays on past the loop to the sample's end
}

void SoundFontSynth::quickRelease (SoundFontVoice& v)
{
    v.ampEnv.parameters.release = 0;
    nextSegment (v.ampEnv, SoundFontEnvelope::sustain, outSampleRate);
    v.modEnv.parameters.release = 0;
    nextSegment (v.modEnv, SoundFontEnvelope::sustain, outSampleRate);
}

void SoundFontSynth::channelNoteOff (int key)
{
    SoundFontVoice* oldest = nullptr;
    auto candidate = [key] (const SoundFontVoice& v)
    {
        return isActive (v) && v.playingKey == key && ! isReleased (v) && v.heldBySustain == 0;
    };

    for (auto& v : voices)
        if (candidate (v) && (oldest == nullptr || v.playIndex < oldest->playIndex))
            oldest = &v;

    if (oldest == nullptr)
        return;

    const uint32_t playIndex = oldest->playIndex;
    const bool pedalDown = (channel.dataEntry & SoundFontChannel::sustainBit) != 0;

    for (auto& v : voices)
    {
        if (! candidate (v) || v.playIndex != playIndex)
            continue;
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
    const float db = gainToDb (gain), difference = db - c.gainDb;
    if (difference == 0)
        return;
    for (auto& v : voices)
        if (isActive (v))
            v.noteGainDb += difference;
    c.gainDb = db;
}

void SoundFontSynth::setChannelPan (float position)
{
    auto& c = getChannel();
    c.panOffset = position - 0.5f;
    for (auto& v : voices)
        if (isActive (v))
            setVoicePan (v, v.region->pan + c.panOffset);
}

void SoundFontSynth::setSustain (bool down)
{
    auto& c = getChannel();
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
        if (isActive (v) && v.heldBySustain != 0 && ! isReleased (v))
            release (v);
        v.heldBySustain = 0;
    }
}

void SoundFontSynth::applyRegisteredParameter (bool fromCoarse, int coarseValue)
{
    auto& c = getChannel();
    const int data = c.dataEntry & 0x3FFF;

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
        case 98:
        case 99:
            c.rpn = SoundFontChannel::noParameter;
            return;
        case 100:
            c.rpn = c.rpn == SoundFontChannel::noParameter ? (uint16_t) value : (uint16_t) ((c.rpn & 0x3F80) | value);
            return;
        case 101:
            c.rpn = c.rpn == SoundFontChannel::noParameter ? (uint16_t) (value << 7)
                                                            : (uint16_t) ((c.rpn & 0x7F) | (value << 7));
            return;
        case 120:
            for (auto& v : voices)
                if (isActive (v) && (! isReleased (v) || v.ampEnv.parameters.release != 0))
                    quickRelease (v);
            return;
        case 123:
            for (auto& v : voices)
                if (isActive (v) && ! isReleased (v))
                    release (v);
            return;
        default:
            return;
    }
}

void SoundFontSynth::renderStereo (float* buffer, int frames)
{
    std::memset (buffer, 0, sizeof (float) * 2 * (size_t) juce::jmax (0, frames));
    for (auto& v : voices)
        if (isActive (v))
            renderVoice (v, buffer, frames);
}

void SoundFontSynth::renderVoice (SoundFontVoice& v, float* output, int frames)
{
    const auto& r = *v.region;
    const float* input = fontSamples;
    const uint32_t lastIndex = fontSampleCount > 0 ? fontSampleCount - 1 : 0;

    const bool updateModEnv = r.modEnvToPitch != 0 || r.modEnvToFilterFc != 0;
    const bool updateModLfo = v.modLfo.delta != 0 && (r.modLfoToPitch != 0 || r.modLfoToFilterFc != 0 || r.modLfoToVolume != 0);
    const bool updateVibLfo = v.vibLfo.delta != 0 && r.vibLfoToPitch != 0;
    const bool looping = v.loopStart < v.loopEnd;
    const uint32_t loopStart = v.loopStart, loopEnd = v.loopEnd;
    const double sampleEnd = (double) juce::jmin (r.end, fontSampleCount);
    const double loopRestart = (double) loopEnd + 1.0, loopLength = (double) (loopEnd - loopStart) + 1.0;
    double position = v.sourceSamplePosition;
    auto lowpass = v.lowpass;

    const bool dynamicLowpass = r.modLfoToFilterFc != 0 || r.modEnvToFilterFc != 0;
    const bool dynamicPitch = r.modLfoToPitch != 0 || r.modEnvToPitch != 0 || r.vibLfoToPitch != 0;
    const bool dynamicGain = r.modLfoToVolume != 0;
    double pitchRatio = timecentsToRatio (v.pitchInputTimecents) * v.pitchOutputFactor;
    float noteGain = dbToGain (v.noteGainDb);

    while (frames > 0)
    {
        const int block = juce::jmin (frames, controlBlock);
        frames -= block;

        if (dynamicLowpass)
        {
            const float fc = (float) r.initialFilterFc + v.modLfo.level * (float) r.modLfoToFilterFc
                             + v.modEnv.level * (float) r.modEnvToFilterFc;
            const double cutoff = normalisedCutoff (fc, outSampleRate);
            lowpass.active = cutoff < 0.499;
            if (lowpass.active)
                setupLowpass (lowpass, cutoff);
        }
        if (dynamicPitch)
            pitchRatio = timecentsToRatio (v.pitchInputTimecents + v.modLfo.level * r.modLfoToPitch
                                           + v.vibLfo.level * r.vibLfoToPitch + v.modEnv.level * r.modEnvToPitch)
                         * v.pitchOutputFactor;
        if (dynamicGain)
            noteGain = dbToGain (v.noteGainDb + v.modLfo.level * (float) r.modLfoToVolume * 0.1f);

        // The envelope level steps once per control block, before the block's update.
        const float gain = noteGain * v.ampEnv.level;
        processEnvelope (v.ampEnv, block, outSampleRate);
        if (updateModEnv)
            processEnvelope (v.modEnv, block, outSampleRate);
        if (updateModLfo)
            processLfo (v.modLfo, block);
        if (updateVibLfo)
            processLfo (v.vibLfo, block);

        const float gainLeft = gain * v.panFactorLeft, gainRight = gain * v.panFactorRight;

        for (int i = 0; i < block && position < sampleEnd; ++i)
        {
            const auto index = (uint32_t) position;
            uint32_t partner = looping && index >= loopEnd ? loopStart : index + 1;
            if (partner > lastIndex)
                partner = index; // the pool's last sample has no right neighbour
            const float alpha = (float) (position - index);
            float s = input[index] * (1.0f - alpha) + input[partner] * alpha;

            if (lowpass.active)
            {
                const double y = s * lowpass.a0 + lowpass.z1;
                lowpass.z1 = s * lowpass.a1 + lowpass.z2 - lowpass.b1 * y;
                lowpass.z2 = s * lowpass.a0 - lowpass.b2 * y;
                s = (float) y;
            }

            *output++ += s * gainLeft;
            *output++ += s * gainRight;

            position += pitchRatio;
            if (looping && position >= loopRestart)
                position -= loopLength;
        }

        if (position >= sampleEnd || v.ampEnv.segment == SoundFontEnvelope::done)
        {
            v.playingPreset = -1;
            return;
        }
    }

    v.sourceSamplePosition = position;
    v.lowpass = lowpass;
}
} // namespace hxv
