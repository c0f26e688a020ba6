/*
 * Plays an SFZ file from memory with a fixed pool of voices. loadFromFile parses the definition
 * and reads the samples into a cache keyed by path; noteOn then picks the regions that match key
 * and velocity and starts voices for them, and render mixes the active voices into the caller's
 * buffer. Voices hold plain pointers to the regions and the cached buffers, not copies. Until a
 * load succeeds, noteOn and render do nothing.
 */
#include "instruments/SfzInstrument.h"

#include "dsp/AudioFileChecks.h"
#include "instruments/SfzParser.h"
#include "util/RegularFile.h"

#include <cmath>
#include <limits>

namespace hxv
{
//==============================================================================
void SfzVoice::start (int newNote, float newVelocity, const SfzRegion* newRegion, const juce::AudioBuffer<float>* buffer,
                      double output, double source) noexcept
{
    if (newRegion == nullptr || buffer == nullptr || buffer->getNumSamples() <= 0 || buffer->getNumChannels() <= 0)
        return;

    active = true;
    note = newNote;
    velocity = juce::jlimit (0.0f, 1.0f, newVelocity);
    region = newRegion;
    sample = buffer;
    sourceRate = source > 0.0 ? source : (region->sampleRate > 0.0 ? region->sampleRate : 44100.0);
    outputRate = output > 0.0 ? output : 44100.0;
    position = (double) region->offset;

    // Keytrack is in percent and tune in cents. Note 72 on centre 60 with keytrack 100 is 12
    // semitones, a ratio of 2; a 44100 Hz sample on a 48000 Hz output then advances 1.8375 frames
    // per output sample.
    const auto semitones = (double) (note - region->pitch_keycenter) * region->pitch_keytrack / 100.0
                           + region->transpose + region->tune / 100.0;
    pitchRatio = std::pow (2.0, semitones / 12.0) * sourceRate / outputRate;

    // A step that is no number, or none at all, would play for ever.
    if (! std::isfinite (pitchRatio) || pitchRatio <= 0.0)
    {
        active = false;
        stage = off;
        return;
    }

    const auto r = (float) outputRate;
    // Level change per output sample for a full sweep between 0 and 1. The 0.001 s floor keeps a
    // zero time from dividing by zero: at 48000 Hz it gives a step of 1/48. A partial sweep takes
    // proportionally less time, so a decay to a sustain of 50 lasts half of ampeg_decay.
    attackRate = 1.0f / (juce::jmax (region->ampeg_attack, 0.001f) * r);
    decayRate = 1.0f / (r * juce::jmax (region->ampeg_decay, 0.001f));
    releaseRate = 1.0f / (r * juce::jmax (region->ampeg_release, 0.001f));
    sustainLevel = region->ampeg_sustain / 100.0f;
    stage = attack;
    level = 0.0f;

    const auto amp = std::pow (10.0f, juce::jlimit (-48.0f, 12.0f, region->volume) / 20.0f);
    const auto a = amp * 0.55f * std::pow (velocity, 0.6f);
    // Equal-power pan: the squares of the two gains add up to a squared. Pan 0 gives each side
    // about 0.707 of a; pan -100 gives the left all of a and the right none.
    const auto p = juce::jlimit (-1.0f, 1.0f, region->pan / 100.0f);
    gainLeft = std::sqrt ((1.0f - p) / 2.0f) * a;
    gainRight = std::sqrt ((1.0f + p) / 2.0f) * a;
}

void SfzVoice::stop (bool allowTailOff) noexcept
{
    // The tail starts from the current level, whichever stage the voice was in. A release at or
    // below 0.001 s counts as no tail and cuts at once, which leaves the voice free for the next
    // note.
    if (allowTailOff && region != nullptr && region->ampeg_release > 0.001f)
    {
        stage = release;
        return;
    }

    active = false;
    stage = off;
    level = 0.0f;
}

void SfzVoice::renderInto (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (! active || sample == nullptr || region == nullptr)
        return;

    const auto sampleLength = sample->getNumSamples();
    const float* left = sample->getReadPointer (0);
    const float* right = sample->getNumChannels() >= 2 && buffer.getNumChannels() >= 2 ? sample->getReadPointer (1) : left;
    float* outLeft = buffer.getWritePointer (0, startSample);
    float* outRight = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1, startSample) : nullptr;

    // An end of 0 means the whole sample, and a loop_end of 0 means the play end. In a sample of
    // 48000 frames with both at 0, playEnd and loopEnd are 48000 and loopLimit is 47999.
    const auto playEnd = region->end > 0 && region->end <= sampleLength ? region->end : sampleLength;
    const auto loopEnd = region->loop_end > 0 ? region->loop_end : playEnd;
    const auto loopStart = region->loop_start;
    // A loop without length would divide by zero; such a region plays without looping.
    const bool loopUsable = loopEnd > loopStart;
    const bool loopContinuous = loopUsable && region->loop_mode == "loop_continuous";
    const bool loopSustain = loopUsable && region->loop_mode == "loop_sustain";
    const auto loopLength = (double) (loopEnd - loopStart);
    const auto loopLimit = juce::jmin (loopEnd, playEnd) - 1;

    for (int i = 0; i < numSamples; ++i)
    {
        switch (stage)
        {
            case attack:
                level += attackRate;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = decay;
                }
                break;
            case decay:
                level -= decayRate;
                // With a sustain of 100 the first decay step already falls below it, so the level
                // is put back to 1 and held.
                if (sustainLevel >= level)
                {
                    level = sustainLevel;
                    stage = sustain;
                }
                break;
            case sustain:
                break;
            case release:
                level -= releaseRate;
                if (level <= 0.0f)
                {
                    level = 0.0f;
                    stage = off;
                }
                break;
            default:
                level = 0.0f;
                break;
        }

        if (stage == off)
        {
            stop (false);
            return;
        }

        // loop_sustain stops looping once the note is released, and the voice then runs on towards
        // playEnd while it fades.
        const bool loops = loopContinuous || (loopSustain && stage != release);

        // Compared as doubles: a position far past the end is no int.
        if (loops && position >= (double) loopLimit)
            position = loopStart + std::fmod (position - loopStart, loopLength);
        else if (position >= (double) (playEnd - 1))
        {
            // Without a loop the voice ends one frame before playEnd, as interpolation needs a
            // following frame.
            stop (false);
            return;
        }

        const auto index = position < 0.0 ? (int) std::floor (position) : (int) position;
        const auto fraction = (float) (position - index);

        // Linear interpolation between two neighbours: position 10.25 takes frame 10 plus a
        // quarter of the step to frame 11, so index + 1 must exist as well.
        if (index >= 0 && index < sampleLength - 1)
        {
            outLeft[i] += (left[index] + (left[index + 1] - left[index]) * fraction) * level * gainLeft;
            if (outRight != nullptr)
                outRight[i] += (right[index] + (right[index + 1] - right[index]) * fraction) * level * gainRight;
        }

        position += pitchRatio;
    }
}

//==============================================================================
SfzInstrument::SfzInstrument()
{
    dsp::registerCheckedFormats (formats);
}

SfzInstrument::~SfzInstrument()
{
    allNotesOff();
}

bool SfzInstrument::loadFromFile (const juce::String& path, const std::atomic<bool>* cancel)
{
    // Cleared first, so a load that fails or is cancelled leaves new notes and rendering switched
    // off rather than running on half the samples.
    loaded = false;
    lastError.clear();
    sampleCache.clear();
    sampleRates.clear();
    definition = SfzDefinition();

    // A relative or empty path becomes an empty File, since the JUCE constructor expects an
    // absolute path; the error below then names the path as given in place of the parser's text.
    const auto file = path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (! SfzParser::parseFile (lastError, file, definition))
    {
        if (file == juce::File())
            lastError = "SFZ file not found: " + path;
        return false;
    }

    if (! loadSamples (cancel))
        return false;

    loaded = true;
    return true;
}

namespace
{
// Loop points, offset and end stay inside the sample, so no length or position overflows.
void keepInsideSample (SfzRegion& region, int frames)
{
    // In a sample of 48000 frames a loop_end of 500000 becomes 48000 and an offset of -5 becomes
    // 0.
    for (auto* position : { &region.loop_start, &region.loop_end, &region.offset, &region.end })
        *position = juce::jlimit (0, frames, *position);
}
} // namespace

bool SfzInstrument::loadSamples (const std::atomic<bool>* cancel)
{
    int loadedCount = 0, failures = 0;
    juce::String firstFailure;

    const auto fail = [&] (const juce::String& why)
    {
        if (failures++ == 0)
            firstFailure = why;
    };

    for (auto& group : definition.groups)
        for (auto& region : group.regions)
        {
            if (cancel != nullptr && cancel->load())
            {
                lastError = "The SFZ load was cancelled";
                return false;
            }

            const auto& path = region.resolvedPath;

            // Several regions may share a sample, yet each needs its own rate and clamped
            // positions, so a cached path still updates the region. A path that failed is not in
            // the cache, so it is tried and counted again for each region.
            if (sampleCache.count (path) > 0)
            {
                if (const auto rate = sampleRates[path]; rate > 0.0)
                    region.sampleRate = rate;
                if (const auto& cached = sampleCache[path]; cached != nullptr)
                    keepInsideSample (region, cached->getNumSamples());
                continue;
            }

            const juce::File file = path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
            std::unique_ptr<juce::AudioFormatReader> reader;

            const auto notFile = file.existsAsFile() ? util::notARegularFile (file) : juce::String();

            if (file.existsAsFile() && notFile.isEmpty())
                reader.reset (formats.createReaderFor (file));

            if (reader == nullptr)
            {
                fail (notFile.isNotEmpty() ? "sample is " + notFile + ": " + path
                                           : (file.existsAsFile() ? "not a readable audio file: " : "sample not found: ") + path);
                continue;
            }

            const auto frames = reader->lengthInSamples;
            const auto channels = (int) reader->numChannels;

            // The same checks as an audio clip's: a header that claims more audio than the file holds,
            // or more than fits a buffer, is a bad sample.
            if (frames <= 0 || channels <= 0)
            {
                fail ("the sample holds no audio: " + path);
                continue;
            }

            // AudioBuffer counts samples in int, so a longer length has to be refused before the
            // casts below.
            if (! dsp::declaredLengthFitsFile (*reader, file.getSize()) || frames > std::numeric_limits<int>::max())
            {
                fail ("the sample's header claims more audio than the file holds: " + path);
                continue;
            }

            std::unique_ptr<juce::AudioBuffer<float>> buffer;

            try
            {
                buffer = std::make_unique<juce::AudioBuffer<float>> (channels, (int) frames);
            }
            catch (const std::bad_alloc&)
            {
                fail ("not enough memory for " + path);
                continue;
            }

            buffer->clear();
            reader->read (buffer.get(), 0, (int) frames, 0, true, true);

            const auto rate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
            sampleRates[path] = rate;
            region.sampleRate = rate;
            keepInsideSample (region, (int) frames);
            sampleCache[path] = std::move (buffer);
            ++loadedCount;
        }

    // Some failures are accepted as long as one sample loaded; noteOn skips regions without a
    // buffer. A definition with no regions has no failures and loads as well.
    if (loadedCount == 0 && failures > 0)
    {
        lastError = "Failed to load any samples (" + juce::String (failures) + " failures; the first: " + firstFailure + ")";
        return false;
    }

    return true;
}

int SfzInstrument::regionCount() const noexcept
{
    int count = 0;
    for (const auto& group : definition.groups)
        count += (int) group.regions.size();
    return count;
}

void SfzInstrument::setSampleRate (double rate) noexcept
{
    if (rate > 0.0)
        sampleRate = rate;
}

void SfzInstrument::noteOn (int note, float velocity) noexcept
{
    // Written as a negation so that a velocity that is NaN is refused along with zero and below.
    if (! loaded || ! (velocity > 0.0f))
        return;

    // Velocity 0.5 gives 63 and 1.0 gives 127, the scale of lovel and hivel.
    const auto v = (int) (velocity * 127.0f);
    // At most one voice per matching region can sound, so the list never needs more than the pool.
    std::array<const SfzRegion*, numVoices> matches {};
    size_t count = 0;

    for (const auto& group : definition.groups)
        for (const auto& region : group.regions)
            if (count < matches.size() && region.lokey <= note && note <= region.hikey && region.lovel <= v
                && v <= region.hivel)
                matches[count++] = &region;

    for (size_t m = 0; m < count; ++m)
    {
        const auto& region = *matches[m];

        if (region.trigger == "release")
            continue;

        // Cuts the group before a voice is looked for, so one it frees can be taken at once.
        if (region.group > 0)
            stopGroup (region.group);

        const auto found = sampleCache.find (region.resolvedPath);
        if (found == sampleCache.end() || found->second == nullptr)
            continue;

        double sourceRate = 0.0;
        if (region.sampleRate > 0.0)
            sourceRate = region.sampleRate;
        else if (const auto rate = sampleRates.find (region.resolvedPath); rate != sampleRates.end() && rate->second > 0.0)
            sourceRate = rate->second;

        findFreeVoice().start (note, velocity, &region, found->second.get(), sampleRate, sourceRate);
    }
}

void SfzInstrument::noteOff (int note) noexcept
{
    // One noteOn may have started several voices, so the search goes on after the first match. A
    // voice already in release just continues its tail.
    for (auto& voice : voices)
        if (voice.active && voice.note == note)
            voice.stop (true);
}

void SfzInstrument::allNotesOff() noexcept
{
    for (auto& voice : voices)
        voice.stop (false);
}

void SfzInstrument::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (! loaded || buffer.getNumChannels() < 1 || numSamples <= 0 || startSample < 0
        || startSample + numSamples > buffer.getNumSamples())
        return;

    for (auto& voice : voices)
        if (voice.active)
            voice.renderInto (buffer, startSample, numSamples);

    if (std::abs (outputGain - 1.0f) > 0.001f)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGain (c, startSample, numSamples, outputGain);
}

int SfzInstrument::getNumActiveVoices() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.active ? 1 : 0;
    return count;
}

void SfzInstrument::stopGroup (int group) noexcept
{
    // No tail here: voices of the group are cut at once, even with a long ampeg_release.
    for (auto& voice : voices)
        if (voice.active && voice.region != nullptr && voice.region->group == group)
            voice.stop (false);
}

SfzVoice& SfzInstrument::findFreeVoice() noexcept
{
    for (auto& voice : voices)
        if (! voice.active)
            return voice;

    // With the pool full the first voice is taken, whatever its age, and its sound is cut, so the
    // caller gets a voice in every case.
    voices[0].stop (false);
    return voices[0];
}
} // namespace hxv
