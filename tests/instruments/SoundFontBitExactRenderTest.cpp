#include "support/SampleHash.h"
#include "SoundFontMidiRender.h"
#include "SoundFontTestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

// The 64-track General MIDI song of the live benches (four tracks of eighth notes on each channel, each
// channel its own program, drums on 10), four bars of it and a second's tail, through sixteen players
// sharing one font. The render's bits must stay what they were when the hashes were taken: work on the
// voice loops for speed must not change one sample. A change here is a change of sound.
namespace
{
constexpr int programs[16] = { 0, 33, 48, 25, 81, 89, 56, 73, 11, 0, 19, 65, 40, 52, 4, 95 };
constexpr int bars = 4;

juce::MidiFile generalMidiSong()
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    for (int t = 0; t < 64; ++t)
    {
        const int channel = t / 4 + 1;
        juce::MidiMessageSequence seq;
        if (t == 0)
            seq.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        if (channel != 10)
            seq.addEvent (juce::MidiMessage::programChange (channel, programs[channel - 1]), 0);
        for (int s = 0; s < bars * 8; ++s)
        {
            const int key = channel == 10 ? (t % 4 == 0 ? 36 : t % 4 == 1 ? 38 : 42 + (t % 2) * 4)
                                          : 48 + ((s + t) * 7) % 24;
            seq.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 90), s * 240.0);
            seq.addEvent (juce::MidiMessage::noteOff (channel, key), s * 240.0 + 220.0);
        }
        seq.updateMatchedPairs();
        file.addTrack (seq);
    }
    return file;
}

using testsupport::sampleBitsHash;

// Taken from the renders before the voice loops were last reworked for speed.
const std::map<std::string, std::uint64_t>& expectedHashes()
{
    static const std::map<std::string, std::uint64_t> hashes {
        { "TimGM6mb.sf2", 0xb17afe4fd42d4b01ull },
        { "FluidR3_GM.sf2", 0x5f9dd5b42d590a8aull },
    };
    return hashes;
}
} // namespace

TEST (SoundFontBitExactRender, TheGeneralMidiSongRendersToTheBit)
{
    juce::Array<juce::File> fonts;
    if (sf2test::realFont().existsAsFile())
        fonts.add (sf2test::realFont());
    const juce::File fluid ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    if (fluid.existsAsFile() && ! fonts.contains (fluid))
        fonts.add (fluid);
    if (fonts.isEmpty())
        GTEST_SKIP() << "no General MIDI font is installed";

    const auto song = sf2test::GeneralMidiRenderer::flatten (generalMidiSong());
    for (const auto& font : fonts)
    {
        const auto name = font.getFileName().toStdString();
        SCOPED_TRACE (name);
        sf2test::GeneralMidiRenderer renderer;
        ASSERT_TRUE (renderer.load (font.getFullPathName(), 48000.0, 512));
        const auto render = renderer.render (song, 1.0);
        ASSERT_GT (render.getMagnitude (0, render.getNumSamples()), 0.01f) << "the song did not sound";

        const auto hash = sampleBitsHash (render);
        const auto found = expectedHashes().find (name);
        if (found == expectedHashes().end())
            ADD_FAILURE() << "no hash for " << name << ": { \"" << name << "\", 0x"
                          << juce::String::toHexString ((juce::int64) hash) << "ull },";
        else
            EXPECT_EQ (hash, found->second) << "now 0x" << juce::String::toHexString ((juce::int64) hash);
    }
}
