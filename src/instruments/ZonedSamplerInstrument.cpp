/*
 * Plays presets made of audio files, each mapped to a range of notes, through a JUCE synthesiser.
 * loadPreset decodes the zones into sounds held in memory and swaps them in once at least one is
 * usable. Voices then read those sounds at a speed set by the note and the two sample rates,
 * shaped by an envelope, and renderBlock applies gain and pan to the finished mix.
 */
#include "instruments/ZonedSamplerInstrument.h"

#include "instruments/InstrumentPresetRecord.h"
#include "util/RegularFile.h"

#include <cmath>

namespace hxv
{
//==============================================================================
ZonedSamplerSound::ZonedSamplerSound (const juce::String& soundName, juce::AudioFormatReader& reader,
                                      const juce::BigInteger& notes, int root, double attackSeconds,
                                      double releaseSeconds, double maxSeconds, bool tracksKeys)
    : name (soundName), keyTracking (tracksKeys), noteRange (notes)
{
    sourceRate = reader.sampleRate > 0.0 ? reader.sampleRate : 44100.0;
    rootNote = juce::jlimit (0, 127, root);

    // Caps the memory a zone can take: 10 seconds at 44100 Hz keep at most 441000 frames, and the
    // rest of a longer file is not read.
    const auto limit = (juce::int64) (maxSeconds * sourceRate);
    const auto frames = juce::jmin (limit, reader.lengthInSamples);
    lengthInSamples = frames < 1 ? 0 : (int) frames;

    // The four extra frames stay zero. Interpolation at the last frame reads the one after it,
    // which must exist and be silent.
    sampleData.setSize (juce::jlimit (1, 2, (int) reader.numChannels), lengthInSamples + 4);
    sampleData.clear();

    if (lengthInSamples > 0)
        reader.read (&sampleData, 0, lengthInSamples, 0, true, true);

    // A starting envelope with full sustain; loadPreset replaces it through setEnvelope.
    envelope.attack = (float) attackSeconds;
    envelope.decay = 0.0f;
    envelope.sustain = 1.0f;
    envelope.release = (float) releaseSeconds;
}

bool ZonedSamplerSound::appliesToNote (int note)
{
    // An empty range has a highest bit of -1, so it matches no note.
    return note >= 0 && note <= noteRange.getHighestBit() && noteRange[note];
}

//==============================================================================
bool ZonedSamplerVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<ZonedSamplerSound*> (sound) != nullptr;
}

void ZonedSamplerVoice::startNote (int note, float velocity, juce::SynthesiserSound* s, int)
{
    auto* sound = dynamic_cast<ZonedSamplerSound*> (s);
    if (sound == nullptr)
        return;

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    // Source frames to advance per output sample: a 22050 Hz file played at 44100 Hz gives 0.5,
    // and a key-tracked note 12 semitones above the root doubles that to 1.0.
    pitchRatio = (sound->sourceRate > 0.0 ? sound->sourceRate : rate) / rate;

    if (sound->keyTracking)
        pitchRatio *= std::pow (2.0, (note - sound->rootNote) / 12.0);

    position = 0.0;
    // Full velocity gives 0.65, which leaves headroom for several voices, and velocity 0.5 gives
    // about 0.36.
    gainLeft = gainRight = std::pow (juce::jlimit (0.0f, 1.0f, velocity), 0.85f) * 0.65f;

    // The rate goes in before the parameters, because the envelope turns its times into per-sample
    // steps when the parameters are set.
    envelope.setSampleRate (rate);
    envelope.setParameters (sound->envelope);
    envelope.noteOn();
}

void ZonedSamplerVoice::stopNote (float, bool allowTailOff)
{
    // With a tail the voice stays busy until renderNextBlock finds the envelope finished; without
    // one it is free for a new note at once.
    if (allowTailOff)
    {
        envelope.noteOff();
        return;
    }

    clearCurrentNote();
    envelope.reset();
}

void ZonedSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    auto* sound = dynamic_cast<ZonedSamplerSound*> (getCurrentlyPlayingSound().get());
    if (sound == nullptr)
        return;

    const float* inLeft = sound->sampleData.getReadPointer (0);
    const float* inRight = sound->sampleData.getNumChannels() >= 2 ? sound->sampleData.getReadPointer (1) : nullptr;
    float* outLeft = output.getWritePointer (0, startSample);
    float* outRight = output.getNumChannels() >= 2 ? output.getWritePointer (1, startSample) : nullptr;
    const auto length = sound->lengthInSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        if (length <= 0 || position >= length)
        {
            // Stopping drops the voice's hold on the sound, so nothing may be read from it
            // afterwards.
            stopNote (0.0f, false);
            return;
        }

        // Linear interpolation: position 10.25 gives three quarters of frame 10 and a quarter of
        // frame 11.
        const auto index = (int) position;
        const auto fraction = (float) (position - index);
        auto l = inLeft[index] * (1.0f - fraction) + inLeft[index + 1] * fraction;
        auto r = inRight != nullptr ? inRight[index] * (1.0f - fraction) + inRight[index + 1] * fraction : l;

        const auto e = envelope.getNextSample();
        l *= gainLeft * e;
        r *= gainRight * e;

        if (outRight != nullptr)
        {
            outLeft[i] += l;
            outRight[i] += r;
        }
        else
        {
            outLeft[i] += (l + r) * 0.5f;
        }

        position += pitchRatio;

        // Checked again after the step, so a voice whose sample ends on the block's last frame is
        // freed now and not in the next block.
        if (position >= length)
        {
            stopNote (0.0f, false);
            return;
        }
    }

    if (! envelope.isActive())
        clearCurrentNote();
}

//==============================================================================
ZonedSamplerInstrument::ZonedSamplerInstrument()
{
    rebuildVoices (voiceCount);
}

ZonedSamplerInstrument::~ZonedSamplerInstrument()
{
    clear();
}

// Zero, negative and unchanged counts are ignored. Any other count replaces every voice, which
// cuts off the notes still sounding.
void ZonedSamplerInstrument::setVoiceCount (int count)
{
    if (count == voiceCount || count <= 0)
        return;

    voiceCount = count;
    rebuildVoices (count);
}

void ZonedSamplerInstrument::rebuildVoices (int count)
{
    // The synthesiser takes its own lock around every change of its lists.
    synthesiser.clearVoices();

    // The synthesiser owns the voices it is given and deletes them in clearVoices.
    for (int i = 0; i < count; ++i)
        synthesiser.addVoice (new ZonedSamplerVoice());
}

// Zones that cannot be read are skipped. If none is left it returns false and the previous preset
// stays as it was. It reads whole samples from disk, so it does not belong on the audio thread.
bool ZonedSamplerInstrument::loadPreset (const InstrumentPresetRecord& preset, juce::AudioFormatManager& formats)
{
    juce::ReferenceCountedArray<ZonedSamplerSound> sounds;
    sounds.ensureStorageAllocated ((int) preset.zones.size());

    for (const auto& zone : preset.zones)
    {
        if (zone.samplePath.isEmpty() || ! juce::File::isAbsolutePath (zone.samplePath))
            continue;

        const juce::File file (zone.samplePath);
        if (util::notARegularFile (file).isNotEmpty())
            continue;

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0 || reader->sampleRate <= 0.0)
            continue;

        // The upper note is never below the lower one: 60 to 40 becomes the single note 60, while
        // 60 to 72 sets 13 bits.
        const auto low = juce::jlimit (0, 127, zone.lowNote);
        const auto high = juce::jlimit (low, 127, zone.highNote);
        juce::BigInteger notes;
        notes.setRange (low, high - low + 1, true);

        auto sound = juce::ReferenceCountedObjectPtr<ZonedSamplerSound> (
            new ZonedSamplerSound (zone.name.isNotEmpty() ? zone.name : file.getFileNameWithoutExtension(), *reader,
                                   notes, zone.rootNote, preset.attackSeconds, preset.releaseSeconds, 10.0,
                                   preset.keyTracking));
        sound->setEnvelope ({ preset.attackSeconds, preset.decaySeconds, preset.sustainLevel, preset.releaseSeconds });
        sounds.add (sound);
    }

    if (sounds.isEmpty())
        return false;

    // Must come before the assignments below, since it wipes the id and name as well as the old
    // sounds.
    clear();
    presetId = preset.id;
    name = preset.displayName;
    envelope = { preset.attackSeconds, preset.decaySeconds, preset.sustainLevel, preset.releaseSeconds };
    setVoiceCount (preset.voiceCount);

    for (auto* sound : sounds)
        synthesiser.addSound (sound);

    loaded = true;
    return true;
}

void ZonedSamplerInstrument::clear()
{
    // A voice still playing keeps its own reference, so its sound lives until that note ends.
    synthesiser.clearSounds();

    loaded = false;
    presetId.clear();
    name.clear();
}

void ZonedSamplerInstrument::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples)
{
    // The synthesiser adds to the buffer, and gain and pan then scale all of it, including
    // whatever it held before.
    synthesiser.renderNextBlock (buffer, midi, 0, numSamples);

    if (gain != 1.0f)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGain (c, 0, numSamples, gain);

    if (buffer.getNumChannels() >= 2 && pan != 0.5f && ! buffer.hasBeenCleared())
    {
        // Pan runs from 0 (left) to 1 (right) and only turns down the far side: 0.25 keeps left at
        // 1 and halves right, 0.75 does the reverse.
        buffer.applyGain (0, 0, numSamples, pan <= 0.5f ? 1.0f : (1.0f - pan) * 2.0f);
        buffer.applyGain (1, 0, numSamples, pan >= 0.5f ? 1.0f : pan * 2.0f);
    }
}

void ZonedSamplerInstrument::allNotesOff (bool allowTailOff)
{
    // Channel 0 stands for all channels.
    synthesiser.allNotesOff (0, allowTailOff);
}

void ZonedSamplerInstrument::setSampleRate (double rate)
{
    synthesiser.setCurrentPlaybackSampleRate (rate);
}
} // namespace hxv
