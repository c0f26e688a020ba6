/*
 * Plays constant-level WAV files through a zoned sampler, so an expected output sample is simply
 * file level times voice gain. Each test writes its files to a temporary folder, builds a preset
 * record with ZonedRig and loads it, then inspects sounds and voices directly or renders MIDI into
 * a buffer. Instrument state carries over within a test, so notes are cut between checks to let
 * the next one start on voice 0.
 */
#include "SampleFiles.h"
#include "instruments/InstrumentPresetRecord.h"
#include "instruments/ZonedSamplerInstrument.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace hxv;

namespace
{
struct ZonedRig
{
    testsupport::TempFolder temp;
    juce::AudioFormatManager formats;
    ZonedSamplerInstrument instrument;

    // A format manager starts out with no formats; without this call no WAV file could be opened
    // and every load would fail.
    ZonedRig() { formats.registerBasicFormats(); }

    // Zero attack, decay and release with full sustain hold the envelope at 1, so it cannot
    // disturb the level checks. The voice count keeps the record's default unless a test sets it
    // afterwards.
    InstrumentPresetRecord record (std::initializer_list<InstrumentSampleZone> zones, bool keyTracking = true)
    {
        InstrumentPresetRecord r;
        r.id = "lib:test";
        r.displayName = "Test Keys";
        r.zones = zones;
        r.keyTracking = keyTracking;
        r.attackSeconds = 0.0f;
        r.decaySeconds = 0.0f;
        r.sustainLevel = 1.0f;
        r.releaseSeconds = 0.0f;
        return r;
    }

    // Only composes the path, so a test can name a file that does not exist. The range is passed
    // on unchecked, which allows a high note below the low one.
    InstrumentSampleZone zone (const juce::String& file, int low, int high, int root = 60)
    {
        InstrumentSampleZone z;
        z.samplePath = temp.getChildFile (file).getFullPathName();
        z.lowNote = low;
        z.highNote = high;
        z.rootNote = root;
        return z;
    }

    juce::AudioBuffer<float> render (int channels, int samples, const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        // A new AudioBuffer holds undefined samples, so it is cleared before anything is rendered
        // into it.
        buffer.clear();
        // renderBlock takes a buffer it may change; the copy lets a caller render the same events
        // twice.
        auto copy = midi;
        instrument.renderBlock (buffer, copy, samples);
        return buffer;
    }

    ZonedSamplerVoice& voice (int index)
    {
        return *dynamic_cast<ZonedSamplerVoice*> (instrument.getSynthesiser().getVoice (index));
    }
};
} // namespace

TEST (ZonedSamplerInstrument, VelocityGainAndPitchRatio)
{
    ZonedRig rig;
    instrumenttest::writeConstantWav (rig.temp.getChildFile ("a.wav"), { 0.5f }, 48000, 48000.0);
    ASSERT_TRUE (rig.instrument.loadPreset (rig.record ({ rig.zone ("a.wav", 0, 127) }, false), rig.formats));
    rig.instrument.setSampleRate (44100.0);

    // Velocity 3 expects the same gain as 1, so velocity is limited at full scale. Velocity 0.5
    // gives 0.5^0.85 = 0.555, times 0.65 = 0.361.
    struct Case { float velocity; float gain; };
    for (const auto& c : { Case { 1.0f, 0.65f }, Case { 3.0f, 0.65f }, Case { 0.5f, std::pow (0.5f, 0.85f) * 0.65f } })
    {
        SCOPED_TRACE (c.velocity);
        // Without a tail the previous note ends at once, which frees voice 0 for the next note.
        rig.instrument.allNotesOff (false);
        // Note 72 is an octave above the root of 60, so key tracking would double the ratio of
        // 1.088 expected here.
        rig.instrument.getSynthesiser().noteOn (1, 72, c.velocity);
        EXPECT_NEAR (rig.voice (0).getGainLeft(), c.gain, 1e-5);
        EXPECT_NEAR (rig.voice (0).getPitchRatio(), 48000.0 / 44100.0, 1e-6) << "no key tracking: only the rate applies";
    }

    rig.instrument.allNotesOff (false);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    const auto out = rig.render (2, 64, midi);
    EXPECT_NEAR (out.getSample (0, 10), 0.5f * 0.65f, 1e-5) << "a mono zone writes both sides";
    EXPECT_NEAR (out.getSample (1, 10), 0.5f * 0.65f, 1e-5);

    rig.instrument.allNotesOff (false);
    // Both sides carry 0.325. Their mean is 0.325 again, while a plain sum would give 0.65.
    const auto mono = rig.render (1, 64, midi);
    EXPECT_NEAR (mono.getSample (0, 10), 0.5f * 0.65f, 1e-5) << "a mono output adds the mean of both sides";
}

TEST (ZonedSamplerInstrument, NoteRangesKeyTrackingAndTheEndOfTheAudio)
{
    ZonedRig rig;
    // Different levels per channel show up swapped or mixed sides. The file has only 100 frames,
    // so a 256-sample render runs past its end.
    instrumenttest::writeConstantWav (rig.temp.getChildFile ("low.wav"), { 0.25f, 0.75f }, 100);
    instrumenttest::writeConstantWav (rig.temp.getChildFile ("high.wav"), { 0.5f }, 44100);
    ASSERT_TRUE (rig.instrument.loadPreset (rig.record ({ rig.zone ("low.wav", 40, 30, 40), rig.zone ("high.wav", 60, 72) }),
                                            rig.formats));
    rig.instrument.setSampleRate (44100.0);
    ASSERT_EQ (rig.instrument.getNumSounds(), 2);

    auto* reversed = dynamic_cast<ZonedSamplerSound*> (rig.instrument.getSynthesiser().getSound (0).get());
    // Notes 30 and 39 would match if the bounds were put in order; 29 and 41 lie just outside
    // them.
    for (int note : { 29, 30, 39, 41 })
        EXPECT_FALSE (reversed->appliesToNote (note)) << note;
    EXPECT_TRUE (reversed->appliesToNote (40)) << "a zone with hi < lo answers only lo";

    rig.instrument.getSynthesiser().noteOn (1, 72, 1.0f);
    EXPECT_NEAR (rig.voice (0).getPitchRatio(), 2.0, 1e-9) << "an octave above the root";

    rig.instrument.allNotesOff (false);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, 1.0f), 0);
    const auto out = rig.render (2, 256, midi);
    EXPECT_NEAR (out.getSample (0, 50), 0.25f * 0.65f, 1e-5);
    EXPECT_NEAR (out.getSample (1, 50), 0.75f * 0.65f, 1e-5);
    EXPECT_EQ (out.getSample (0, 150), 0.0f) << "the note stops at the end of its audio";
    // No note-off was sent, so the voice must have freed itself when the audio ran out.
    EXPECT_FALSE (rig.voice (0).isVoiceActive());
}

TEST (ZonedSamplerInstrument, FailedLoadsKeepTheOldSoundsAndVoiceCounts)
{
    ZonedRig rig;
    instrumenttest::writeConstantWav (rig.temp.getChildFile ("a.wav"), { 0.5f }, 4410);
    auto good = rig.record ({ rig.zone ("a.wav", 0, 127) });
    good.voiceCount = 16;
    ASSERT_TRUE (rig.instrument.loadPreset (good, rig.formats));
    EXPECT_EQ (rig.instrument.getSynthesiser().getNumVoices(), 16);
    EXPECT_EQ (rig.instrument.getPresetId(), "lib:test");
    EXPECT_EQ (rig.instrument.getName(), "Test Keys");

    // Three ways for a zone to fail: a path with nothing there, a folder with an audio extension,
    // and a file without audio in it. With no zone left the load must return false and change
    // nothing.
    rig.temp.getChildFile ("folder.wav").createDirectory();
    rig.temp.getChildFile ("junk.wav").replaceWithText ("not audio");
    auto bad = rig.record ({ rig.zone ("missing.wav", 0, 127), rig.zone ("folder.wav", 0, 127),
                             rig.zone ("junk.wav", 0, 127) });
    bad.id = "lib:bad";
    EXPECT_FALSE (rig.instrument.loadPreset (bad, rig.formats));
    EXPECT_TRUE (rig.instrument.isLoaded());
    EXPECT_EQ (rig.instrument.getPresetId(), "lib:test") << "the old sounds keep playing";
    EXPECT_EQ (rig.instrument.getNumSounds(), 1);

    auto noCount = rig.record ({ rig.zone ("a.wav", 0, 127) });
    noCount.voiceCount = 0;
    ASSERT_TRUE (rig.instrument.loadPreset (noCount, rig.formats));
    EXPECT_EQ (rig.instrument.getSynthesiser().getNumVoices(), 16) << "a voice count of 0 keeps the voices";

    rig.instrument.clear();
    EXPECT_FALSE (rig.instrument.isLoaded());
    EXPECT_EQ (rig.instrument.getNumSounds(), 0);
    // Clearing drops the sounds but not the voices.
    EXPECT_EQ (rig.instrument.getSynthesiser().getNumVoices(), 16);
}

TEST (ZonedSamplerInstrument, LongFilesAreCutToTenSecondsAndRenderAllocatesNothing)
{
    ZonedRig rig;
    // Twelve seconds at 8000 Hz are 96000 frames, and the ten-second limit keeps 80000 of them.
    // The buffer holds four frames beyond the playable length.
    instrumenttest::writeConstantWav (rig.temp.getChildFile ("long.wav"), { 0.1f }, 8000 * 12, 8000.0);
    ASSERT_TRUE (rig.instrument.loadPreset (rig.record ({ rig.zone ("long.wav", 0, 127) }), rig.formats));
    auto* sound = dynamic_cast<ZonedSamplerSound*> (rig.instrument.getSynthesiser().getSound (0).get());
    EXPECT_EQ (sound->lengthInSamples, 80000);
    EXPECT_EQ (sound->sampleData.getNumSamples(), 80004);

    rig.instrument.setSampleRate (48000.0);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    // Eight notes start at samples 40 to 47 of a first block, before the counter exists, so
    // starting them is not part of the measurement.
    for (int note = 40; note < 48; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), note);
    juce::AudioBuffer<float> buffer (2, 512);
    rig.instrument.renderBlock (buffer, midi, 512);

    testsupport::AllocationCounter counter;
    // Emptied so the note-ons are not sent again. The 20 blocks cover 10240 samples, about 0.2
    // seconds, so the held notes are still sounding throughout.
    midi.clear();
    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        rig.instrument.renderBlock (buffer, midi, 512);
    }
    EXPECT_EQ (counter.getTotal(), 0u);
}
