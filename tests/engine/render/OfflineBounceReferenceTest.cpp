/*
 * Generates its songs and one of its fonts in code, renders them offline and measures how far the
 * result lies from a stored file. The waveforms come from formulas and a seeded generator, so the
 * input is the same on each run. The first test uses the generated font to reach many voice
 * features; the second plays sixteen parts on an installed General MIDI font. Both end in
 * expectSameAsReference, which renders, keeps a FLAC copy and then compares format, length, energy
 * and largest difference.
 */
#include "engine/EngineTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

// Bounces fixed MIDI files through SoundFont slots and compares the result with renderings kept in data/:
// a change to the voice engine or the offline path must leave the sound within -90 dB of them. Each
// bounce is also left in the test output folder as FLAC, next to what it was compared with.
namespace
{
// As a ratio this is about 0.0000316: against a reference peak of 0.5, a single sample may be off
// by about 0.000016.
constexpr double maxDifferenceDb = -90.0;

using testsupport::sf2Gen;
using testsupport::sf2Range;

// The path starts at the source folder set at build time, so the references are found whatever the
// working directory is.
juce::File referenceFile (const char* name)
{
    return juce::File (ORVANE_TEST_SOURCE_DIR).getChildFile ("engine/render/data").getChildFile (name);
}

// Opens WAV and FLAC alike, since the format is found among the registered ones. If the file
// cannot be read, the result is empty and rate keeps the caller's value.
juce::AudioBuffer<float> readAudio (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** Written with 20 significant bits: the kept files stay small, and the rounding (below -110 dB of the
    peaks here) leaves the comparison its margin. */
void writeFlac (juce::AudioBuffer<float> audio, double rate, const juce::File& file)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        // The buffer was passed by value, so the caller's audio is not rounded. Scaling by 2^19
        // makes one step equal to 1: 0.3 becomes 157286.4, is rounded to 157286 and returns as
        // 0.2999992.
        auto* samples = audio.getWritePointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            samples[i] = (float) std::ldexp (std::round (std::ldexp ((double) samples[i], 19)), -19);
    }
    // A file output stream on an existing file continues at its end, so an earlier copy has to go
    // first.
    file.deleteFile();
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        flac.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    // Without a writer no copy is left and the test goes on, because the comparison does not read
    // this file.
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Identical audio gives a ratio of 0, whose logarithm is minus infinity; -400 stands in as a
// finite value far below the limit.
double decibels (double ratio) { return ratio > 0.0 ? 20.0 * std::log10 (ratio) : -400.0; }

/** Bounces the engine's project and checks it against the kept rendering of that name. */
void expectSameAsReference (hxv::AudioEngine& engine, double rate, const char* name)
{
    testsupport::TempFolder temp;
    const auto wav = temp.getChildFile ("bounce.wav");
    ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (wav, rate));

    double bounceRate = 0.0, referenceRate = 0.0;
    const auto bounce = readAudio (wav, bounceRate);
    // Written before the checks below, so the copy is there to listen to when one of them fails.
    writeFlac (bounce, bounceRate, testsupport::testOutputFolder().getChildFile (name));

    const auto reference = readAudio (referenceFile (name), referenceRate);
    // An unreadable reference arrives as an empty buffer and is reported by name here. A failed
    // ASSERT leaves this helper, not the calling test, so nothing that depends on the result
    // should follow the call.
    ASSERT_GT (reference.getNumSamples(), 0) << "no kept rendering " << name;
    ASSERT_EQ (bounceRate, referenceRate);
    // Channels and lengths must agree before the loop, which reads both buffers with the
    // reference's indices.
    ASSERT_EQ (bounce.getNumChannels(), reference.getNumChannels());
    ASSERT_EQ (bounce.getNumSamples(), reference.getNumSamples());

    double signal = 0.0, error = 0.0, peakError = 0.0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const double r = reference.getSample (c, i), d = bounce.getSample (c, i) - r;
            signal += r * r;
            error += d * d;
            peakError = std::max (peakError, std::abs (d));
        }
    const double peak = reference.getMagnitude (0, reference.getNumSamples());

    // Keeps both divisors below away from zero. It also keeps the limit above the rounding of the
    // stored file: at a peak of 0.05 a difference of 0.0000016 is allowed, while rounding to 20
    // bits moves a sample by at most 0.00000095.
    ASSERT_GT (peak, 0.05);
    // The energy ratio catches small differences spread over the whole sound, such as a slightly
    // wrong pitch. A click of a few samples could vanish in that sum, which is why the largest
    // difference has its own check.
    EXPECT_LE (decibels (std::sqrt (error / signal)), maxDifferenceDb) << "difference energy against the signal";
    EXPECT_LE (decibels (peakError / peak), maxDifferenceDb) << "largest difference against the peak";
}

// Adds twelve harmonics at 1 / h, which gives a sawtooth-like wave with plenty for a low-pass to
// remove. The sum stays below 1.86, so scaling by 9000 peaks under 16800 and fits in 16 bits.
std::vector<int16_t> harmonicTone (int period, int periods)
{
    std::vector<int16_t> data ((size_t) (period * periods));
    for (size_t i = 0; i < data.size(); ++i)
    {
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * h * (double) i / period) / h;
        data[i] = (int16_t) std::lround (v * 9000.0);
    }
    return data;
}

std::vector<int16_t> noiseBurst (int length)
{
    std::vector<int16_t> data ((size_t) length);
    // The fixed start value makes the noise the same on each run. The unsigned arithmetic wraps at
    // 32 bits by definition, so it does not depend on the platform either.
    uint32_t state = 12345;
    for (int i = 0; i < length; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // The fade falls from 1 to about e^-6 = 0.0025 at the end, so the burst stops at roughly
        // 50 of its 20000 steps and leaves no audible edge.
        const double fade = std::exp (-6.0 * i / length);
        data[(size_t) i] = (int16_t) std::lround (((double) (state >> 16) / 32768.0 - 1.0) * 20000.0 * fade);
    }
    return data;
}

// A fundamental with its third harmonic, fading by 2 % per period. After 150 periods e^-3, about 5
// %, is left, and the highest possible value, 1.4 * 14000 = 19600, fits in 16 bits.
std::vector<int16_t> pluck (int period, int periods)
{
    std::vector<int16_t> data ((size_t) (period * periods));
    for (size_t i = 0; i < data.size(); ++i)
    {
        const double t = (double) i / period;
        const double v = std::sin (2.0 * juce::MathConstants<double>::pi * t) + 0.4 * std::sin (6.0 * juce::MathConstants<double>::pi * t);
        data[i] = (int16_t) std::lround (v * 14000.0 * std::exp (-0.02 * t));
    }
    return data;
}

/** A font whose presets between them use every part of a voice: the static and the moving low-pass,
    both envelopes and both LFOs on pitch, cutoff and volume, loops of each mode, key scaling, layers,
    an exclusive class, a resampled one-shot and tuning. */
juce::File writeReferenceFont (const juce::File& file)
{
    testsupport::Sf2Builder b;
    // Samples come first, then instruments, then presets, because each level refers to the one
    // below by the index it was given. The loop from 1000 to 39000 spans 380 whole periods of 100
    // samples, so it joins without a click.
    const auto tone = b.addSample (harmonicTone (100, 400), 44100, 69, 1000, 39000, -2);
    const auto noise = b.addSample (noiseBurst (9000), 32000, 60, 0, 0);
    // The loop covers periods 50 to 100 of the decaying wave: 50 * 147 = 7350 and 100 * 147 =
    // 14700.
    const auto plucked = b.addSample (pluck (147, 150), 48000, 57, 7350, 14700);

    // Lead sets a cutoff (generator 8) and nothing that moves it, so the filter stays static.
    // Sweep below adds an envelope and an LFO amount on the cutoff (generators 11 and 10) and
    // thereby takes the moving path.
    const auto lead = b.addInstrument (
        "Lead", { { sf2Gen (54, 1), sf2Gen (8, 8000), sf2Gen (9, 100), sf2Gen (23, -4000), sf2Gen (24, 300),
                    sf2Gen (6, 30), sf2Gen (34, -4000), sf2Gen (35, -5000), sf2Gen (36, -1000), sf2Gen (37, 60),
                    sf2Gen (38, -1500), sf2Gen (17, -300), sf2Gen (53, tone) } });
    const auto sweep = b.addInstrument (
        "Sweep", { { sf2Gen (54, 1), sf2Gen (8, 6000), sf2Gen (9, 40), sf2Gen (11, 3600), sf2Gen (7, 50),
                     sf2Gen (26, -3000), sf2Gen (28, -600), sf2Gen (29, 500), sf2Gen (30, -2000), sf2Gen (13, 40),
                     sf2Gen (10, 700), sf2Gen (5, 15), sf2Gen (21, -5000), sf2Gen (22, 200), sf2Gen (38, -1000),
                     sf2Gen (53, tone) } });
    // The first two zones split the velocities at 89 and 90, and the third has no range, so it
    // sounds with either. A note on this preset therefore starts two voices.
    const auto pluckZones = b.addInstrument (
        "Pluck", { { sf2Range (44, 0, 89), sf2Gen (54, 3), sf2Gen (36, 0), sf2Gen (40, 40), sf2Gen (37, 200),
                     sf2Gen (38, -800), sf2Gen (17, -200), sf2Gen (53, plucked) },
                   { sf2Range (44, 90, 127), sf2Gen (54, 3), sf2Gen (36, 0), sf2Gen (40, 40), sf2Gen (37, 100),
                     sf2Gen (38, -600), sf2Gen (8, 9500), sf2Gen (53, plucked) },
                   { sf2Gen (54, 1), sf2Gen (48, 120), sf2Gen (17, 400), sf2Gen (52, 7), sf2Gen (56, 90),
                     sf2Gen (38, -2000), sf2Gen (53, tone) } });
    const auto bass = b.addInstrument (
        "Bass", { { sf2Gen (54, 1), sf2Gen (8, 4000), sf2Gen (9, 120), sf2Gen (51, -12), sf2Gen (38, -2500),
                    sf2Gen (53, tone) } });
    // Keys 42 and 46 share exclusive class 1, so a hit on one cuts off the other. Each zone
    // overrides the root key, which makes the same noise play at a different speed for each drum.
    const auto kit = b.addInstrument (
        "Kit", { { sf2Range (43, 36, 36), sf2Gen (51, -10), sf2Gen (58, 60), sf2Gen (53, noise) },
                 { sf2Range (43, 42, 42), sf2Gen (57, 1), sf2Gen (8, 10000), sf2Gen (58, 50), sf2Gen (53, noise) },
                 { sf2Range (43, 46, 46), sf2Gen (57, 1), sf2Gen (35, 3000), sf2Gen (58, 52), sf2Gen (38, 0),
                   sf2Gen (53, noise) } });

    // The two numbers are program and bank. The song selects programs 0 to 3 on channels 1 to 4,
    // and the kit sits in bank 128, the percussion bank that channel 10 uses.
    b.addPreset ("Lead", 0, 0, { { sf2Gen (41, lead) } });
    b.addPreset ("Sweep", 1, 0, { { sf2Gen (41, sweep) } });
    b.addPreset ("Pluck", 2, 0, { { sf2Gen (41, pluckZones) } });
    b.addPreset ("Bass", 3, 0, { { sf2Gen (41, bass) } });
    b.addPreset ("Kit", 0, 128, { { sf2Gen (41, kit) } });
    return b.writeTo (file);
}

/** Two bars at 240 BPM on five channels, with bends, modulation, pan, volume, brightness, the sustain
    pedal, portamento and enough notes at once to steal voices. */
juce::MidiFile referenceSong()
{
    juce::MidiMessageSequence t;
    // Converts beats to ticks. The 960 must match the resolution set on the file below. Events may
    // be added in any order, since the sequence sorts them by time, which lets the song be written
    // channel by channel.
    const auto at = [&t] (const juce::MidiMessage& m, double beat) { t.addEvent (m, beat * 960.0); };
    const auto note = [&at] (int channel, int key, int velocity, double beat, double length)
    {
        at (juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity), beat);
        at (juce::MidiMessage::noteOff (channel, key), beat + length);
    };

    // 250000 microseconds per quarter note make a beat last 0.25 s, so the eight beats take 2 s.
    at (juce::MidiMessage::tempoMetaEvent (250000), 0);
    for (const auto& [channel, program] : { std::pair { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 10, 0 } })
        at (juce::MidiMessage::programChange (channel, program), 0);

    for (int i = 0; i < 8; ++i)
        note (1, 64 + (i * 5) % 12, 100, i * 1.0, 0.8);
    // Bends from beat 4 to just before beat 8. The swing of 3000 around the centre of 8192 stays
    // between 5192 and 11192, inside the 14-bit range.
    for (int i = 0; i < 32; ++i)
        at (juce::MidiMessage::pitchWheel (1, 8192 + (int) (3000 * std::sin (i * 0.7))), 4.0 + i * 0.125);
    at (juce::MidiMessage::controllerEvent (1, 1, 90), 2.0);
    at (juce::MidiMessage::controllerEvent (1, 10, 20), 3.0);

    // The chord is held for 7.5 beats, so the volume change at beat 3 and the brightness changes
    // at beats 4 and 6 act on voices that are already sounding.
    for (const int key : { 48, 55, 60, 64 })
        note (2, key, 90, 0.0, 7.5);
    at (juce::MidiMessage::controllerEvent (2, 7, 70), 3.0);
    at (juce::MidiMessage::controllerEvent (2, 74, 30), 4.0);
    at (juce::MidiMessage::controllerEvent (2, 74, 110), 6.0);

    // The pedal goes down before the first note and up at beat 6. The 48 short notes in between
    // are held by it, and at two voices each they pile up. Their velocities run from 60 to 126, so
    // they use both velocity zones of the preset.
    at (juce::MidiMessage::controllerEvent (3, 64, 127), 0.0);
    for (int i = 0; i < 48; ++i)
        note (3, 52 + (i * 7) % 30, 60 + (i * 13) % 67, i * 0.125, 0.1);
    at (juce::MidiMessage::controllerEvent (3, 64, 0), 6.0);
    for (int i = 0; i < 8; ++i)
        note (3, 72 - i, 120, 6.0 + i * 0.2, 0.15);

    // Portamento is switched on ahead of the notes. Each bass note lasts exactly until the next
    // one starts, so there is a previous pitch to glide from.
    at (juce::MidiMessage::controllerEvent (4, 5, 60), 0.0);
    at (juce::MidiMessage::controllerEvent (4, 65, 127), 0.0);
    for (int i = 0; i < 8; ++i)
        note (4, 36 + (i % 4) * 5, 110, i * 1.0, 1.0);

    for (int s = 0; s < 32; ++s)
    {
        // Steps 0, 4, 8 and so on play key 36; step 6 of every eight plays key 46, and the 42
        // right after it cuts that sound through the shared exclusive class.
        note (10, s % 4 == 0 ? 36 : (s % 8 == 6 ? 46 : 42), 70 + (s * 11) % 50, s * 0.25, 0.2);
    }

    // Links each note-on to its note-off, which can be done once the events are in place.
    t.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (t);
    return file;
}

/** Points ORVANE_SOUNDFONT_PATH at a font for one test and puts the old value back. */
struct ScopedSoundFontPath
{
    explicit ScopedSoundFontPath (const juce::File& font)
    {
        // The old value is copied into a string before setenv, because the pointer from getenv may
        // no longer be valid once the environment changes.
        if (const char* old = std::getenv (name))
            previous = old, hadPrevious = true;
        ::setenv (name, font.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSoundFontPath()
    {
        if (hadPrevious)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

    static constexpr const char* name = "ORVANE_SOUNDFONT_PATH";
    std::string previous;
    // Tells a variable that was not set from one that was set to an empty text, so the destructor
    // knows whether to restore or to remove it.
    bool hadPrevious = false;
};

/** One bar at 240 BPM of sixteen General MIDI parts (drums on channel 10), each track on its own program. */
juce::MidiFile generalMidiSong()
{
    // Indexed by channel - 1. The scale below has seven steps, hence the % 7 where it is read.
    const int programs[16] = { 0, 4, 24, 32, 33, 40, 48, 52, 56, 61, 65, 73, 80, 88, 89, 0 };
    const int scale[7] = { 0, 2, 3, 5, 7, 8, 10 };
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);

    for (int channel = 1; channel <= 16; ++channel)
    {
        juce::MidiMessageSequence t;
        // The tempo goes into the first track alone and applies to the whole file. Sixteen steps
        // of 240 ticks make four beats, or 1 s.
        if (channel == 1)
            t.addEvent (juce::MidiMessage::tempoMetaEvent (250000), 0);
        t.addEvent (juce::MidiMessage::programChange (channel, programs[channel - 1]), 0);
        for (int step = 0; step < 16; ++step)
        {
            const double tick = step * 240.0;
            if (channel == 10)
            {
                // -1 marks a drum that rests on this step: key 36 plays on steps 0 and 8, key 38
                // on steps 4 and 12, and key 42 on each step.
                for (const int key : { step % 8 == 0 ? 36 : -1, step % 8 == 4 ? 38 : -1, 42 })
                    if (key > 0)
                    {
                        t.addEvent (juce::MidiMessage::noteOn (10, key, (juce::uint8) 100), tick);
                        t.addEvent (juce::MidiMessage::noteOff (10, key), tick + 120.0);
                    }
                continue;
            }
            // Notes last 2, 4 or 6 steps depending on the channel, and a new one starts when the
            // last has run its length. Channel 1 gets (1 + 1) * 2 = 4 steps, so it plays on steps
            // 0, 4, 8 and 12.
            const int length = (channel % 3 + 1) * 2;
            if (step % length != 0)
                continue;
            // For channel 1 at step 4: 36 + 12 for the channel, scale[1] = 2, and 12 more because
            // this is an odd note of the part, which gives key 62.
            const int key = 36 + 12 * (channel % 4) + scale[(step * channel / length) % 7] + 12 * (step / length % 2);
            t.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) (70 + (channel * 7 + step) % 40)), tick);
            // Ending 10 ticks early puts the note-off before the next note-on, also when the same
            // key comes twice.
            t.addEvent (juce::MidiMessage::noteOff (channel, key), tick + length * 240.0 - 10.0);
        }
        t.updateMatchedPairs();
        file.addTrack (t);
    }
    return file;
}
} // namespace

TEST (OfflineBounceReferenceTest, AFontUsingEveryVoiceFeatureBouncesAsItsKeptRendering)
{
    testsupport::TempFolder temp;
    const auto font = writeReferenceFont (temp.getChildFile ("Reference.sf2"));

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 32000.0, 512);
    engine.getPlayback().setMidiFile (referenceSong());
    // Tracks count from 0, so these are channels 1 to 4 and 10, the five the song uses. A font
    // that fails to load stops the test before it compares the wrong sound.
    for (const int track : { 0, 1, 2, 3, 9 })
        ASSERT_TRUE (engine.getSlots().getTrackSlot (track)->loadSoundFontFile (font.getFullPathName(), {}));

    expectSameAsReference (engine, 32000.0, "soundfont-features-bounce.flac");
}

TEST (OfflineBounceReferenceTest, AGeneralMidiSongOnTimGM6mbBouncesAsItsKeptRendering)
{
    // The kept rendering belongs to this exact font file.
    const juce::File font ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    // The size tells this font from another one of the same name. The test is skipped then, since
    // a different font would differ from the reference without any fault in the engine.
    if (! font.existsAsFile() || font.getSize() != 5969788)
        GTEST_SKIP() << "TimGM6mb.sf2 (5969788 bytes) is not installed";

    // Set before the engine is constructed and, being declared first, put back after the engine is
    // destroyed.
    ScopedSoundFontPath path (font);
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 48000.0, 512);
    engine.getPlayback().setMidiFile (generalMidiSong());
    engine.getInstruments().applyGmProgramsToTracks (true, false);
    // Without the default font the parts would sound through something else, and the comparison
    // would fail for a misleading reason.
    ASSERT_TRUE (engine.getInstruments().isDefaultSoundFontLoaded());

    expectSameAsReference (engine, 48000.0, "timgm6mb-song-bounce.flac");
}
