/*
 * One table of notes drives the whole comparison: it is written to a temporary MIDI file that both
 * synthesizers read, and its start times then say where to look for each onset in the two renders.
 * Band energies are measured from each render's own onset, so a small timing difference is judged
 * by the onset check and does not distort the spectra. The test skips itself when the command or
 * the font is absent.
 */
#include "instruments/SoundFontMidiRender.h"
#include "instruments/SoundFontTestSignals.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

// Renders one MIDI file through the players and through the fluidsynth command (a reference only) with the
// same font, and compares when each note starts and how its energy spreads over octave bands.
namespace
{
// Returns the first match in PATH order, or an empty File, for which existsAsFile() is false.
// Splitting at colons assumes Unix-style paths.
juce::File findOnPath (const juce::String& program)
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    for (const auto& folder : folders)
    {
        // juce::File expects an absolute path, so entries such as "." are passed over.
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (program);
        if (candidate.existsAsFile())
            return candidate;
    }
    return {};
}

// Channels count from 1, as in juce::MidiMessage, and start is in seconds. Starts lie 0.8 s apart
// so that each note can be measured on its own.
struct Note
{
    int channel, program, key;
    double start;
};

// Separate notes on several channels and programs: piano, strings, bass, flute and two drums.
const Note notes[] = { { 1, 0, 60, 0.5 },  { 1, 0, 76, 1.3 },   { 2, 48, 67, 2.1 }, { 10, 0, 36, 2.9 },
                       { 10, 0, 38, 3.7 }, { 3, 33, 40, 4.5 }, { 4, 73, 72, 5.3 } };
// Leaves 0.45 s for a note to die away before the next start, and is longer than the 186 ms that
// bandEnergies analyses.
constexpr double noteLength = 0.35;

// Times become ticks at 960 per second, so the note at 0.5 s lands on tick 480. This holds only
// with 480 ticks per quarter note, and must change together with the tempo event.
juce::File writeMidi (const juce::File& file)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0); // 120 BPM: 960 ticks per second
    // Each channel gets the program of its first note in the table, so notes sharing a channel
    // must share a program. Channel 10 is outside the loop and stays on the default kit; a melodic
    // note on a channel above 4 would need a higher bound.
    for (int c = 1; c <= 4; ++c)
    {
        for (const auto& n : notes)
            if (n.channel == c)
            {
                track.addEvent (juce::MidiMessage::programChange (c, n.program), 0);
                break;
            }
    }
    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (n.channel, n.key, (juce::uint8) 127), n.start * 960.0);
        track.addEvent (juce::MidiMessage::noteOff (n.channel, n.key), (n.start + noteLength) * 960.0);
    }
    track.updateMatchedPairs();

    testsupport::writeMidiFile (file, { &track });
    return file;
}

// On failure the buffer is empty and rate keeps the caller's value, so the caller must check the
// sample count first.
juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

// Onset: the first sample, from 30 ms before the expected start, whose magnitude exceeds a fifth of the
// peak in the note's first 200 ms.
int findOnset (const juce::AudioBuffer<float>& b, double expected, double rate)
{
    // The 30 ms of lead let a note that starts too early be seen as early. There is no clamp at
    // zero, so expected must be at least 0.03 s.
    const int from = (int) ((expected - 0.03) * rate), to = std::min (b.getNumSamples(), (int) ((expected + 0.2) * rate));
    float peak = 0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        peak = std::max (peak, b.getMagnitude (c, from, to - from));
    // A threshold relative to the note's own peak makes onsets comparable between renders of
    // different loudness.
    return sf2test::onsetSample (b, from, peak * 0.2f);
}

// Energy in octave bands from 62.5 Hz up, of the mono sum over the window, with a Hann window.
std::vector<double> bandEnergies (const juce::AudioBuffer<float>& b, int start, double rate, double scale)
{
    // 8192 points give bins about 5.4 Hz wide at 44.1 kHz. The buffer is twice that size because
    // JUCE's frequency-only transform works in place and needs the room.
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size && start + i < b.getNumSamples(); ++i)
    {
        const float hann = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * i / size);
        float mono = 0;
        for (int c = 0; c < std::min (2, b.getNumChannels()); ++c)
            mono += b.getSample (c, start + i);
        data[(size_t) i] = (float) (mono * scale) * hann;
    }
    fft.performFrequencyOnlyForwardTransform (data.data());

    std::vector<double> bands;
    for (double lo = 62.5; lo < 16000.0; lo *= 2)
    {
        double e = 0;
        // Both limits truncate the same way, so neighbouring bands share no bin: at 44.1 kHz the
        // first band takes bins 11 to 22 and the second starts at 23.
        for (int k = (int) (lo * size / rate); k < (int) (2 * lo * size / rate) && k < size / 2; ++k)
            e += (double) data[(size_t) k] * data[(size_t) k];
        // The small constant keeps the logarithm finite for an empty band, which comes out as -120
        // dB.
        bands.push_back (10.0 * std::log10 (e + 1e-12));
    }
    return bands;
}
} // namespace

TEST (SoundFontFluidSynth, SameNotesAtTheSameTimesWithSimilarSpectra)
{
    const auto fluidsynth = findOnPath ("fluidsynth");
    if (! fluidsynth.existsAsFile())
        GTEST_SKIP() << "fluidsynth is not installed";
    const auto fontPath = juce::SystemStats::getEnvironmentVariable ("ORVANE_SOUNDFONT_PATH", {});
    if (fontPath.isEmpty() || ! juce::File::isAbsolutePath (fontPath) || ! juce::File (fontPath).existsAsFile())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH is not set";

    testsupport::TempFolder temp;
    const auto midiFile = writeMidi (temp.getChildFile ("notes.mid"));
    const auto wavFile = temp.getChildFile ("fluidsynth.wav");

    juce::ChildProcess process;
    // Reverb and chorus are switched off (-R 0, -C 0), since their tails would alter the band
    // energies, and -ni stops the command from opening a MIDI input or waiting at its shell.
    ASSERT_TRUE (process.start (juce::StringArray { fluidsynth.getFullPathName(), "-ni", "-q", "-R", "0", "-C", "0",
                                                    "-T", "wav", "-F", wavFile.getFullPathName(), "-r", "44100",
                                                    fontPath, midiFile.getFullPathName() }));
    // Output is drained before the wait, because a child process can stall on a full pipe.
    process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    double referenceRate = 0;
    const auto reference = readWav (wavFile, referenceRate);
    ASSERT_GT (reference.getNumSamples(), 0) << "fluidsynth wrote no audio";
    ASSERT_EQ (referenceRate, 44100.0);

    sf2test::GeneralMidiRenderer renderer;
    ASSERT_TRUE (renderer.load (fontPath, 44100.0, 512));
    juce::MidiFile midi;
    juce::FileInputStream in (midiFile);
    ASSERT_TRUE (midi.readFrom (in));
    const auto ours = renderer.render (sf2test::GeneralMidiRenderer::flatten (midi), 1.0);

    // Overall levels differ (fluidsynth's own gain and default controllers), so each render is scaled to
    // the same RMS over the whole piece before bands are compared.
    const int common = std::min (ours.getNumSamples(), reference.getNumSamples());
    // Uses channel 0 over the length both renders have, so that a longer silent tail cannot lower
    // one side's RMS.
    auto wholeRms = [common] (const juce::AudioBuffer<float>& b) { return sf2test::rms (b.getReadPointer (0), common); };
    const double oursScale = 1.0 / wholeRms (ours), referenceScale = 1.0 / wholeRms (reference);

    for (const auto& n : notes)
    {
        SCOPED_TRACE (juce::String::formatted ("channel %d program %d key %d at %.1f s", n.channel, n.program, n.key, n.start).toStdString());
        const int ourOnset = findOnset (ours, n.start, 44100.0);
        const int referenceOnset = findOnset (reference, n.start, 44100.0);
        ASSERT_GE (ourOnset, 0);
        ASSERT_GE (referenceOnset, 0);
        EXPECT_GE (ourOnset / 44100.0, n.start - 0.001);
        EXPECT_NEAR ((ourOnset - referenceOnset) / 44100.0, 0.0, 0.005);

        const auto a = bandEnergies (ours, ourOnset, 44100.0, oursScale);
        const auto b = bandEnergies (reference, referenceOnset, 44100.0, referenceScale);
        // The reference alone decides which bands count: with its loudest band at 40 dB, those
        // above 10 dB are compared and the rest are only listed in the trace.
        const double loudest = *std::max_element (b.begin(), b.end());
        juce::String differences ("band differences in dB (* = compared):");
        for (size_t i = 0; i < a.size(); ++i)
            differences << " " << juce::String (a[i] - b[i], 1) << (b[i] > loudest - 30.0 ? "*" : "");
        SCOPED_TRACE (differences.toStdString());

        for (size_t i = 0; i < a.size(); ++i)
        {
            if (b[i] <= loudest - 30.0)
                continue; // only the bands that hold the note's sound
            // 6 dB allows about a fourfold difference in energy either way.
            EXPECT_NEAR (a[i], b[i], 6.0) << "band " << i;
        }
    }
}
