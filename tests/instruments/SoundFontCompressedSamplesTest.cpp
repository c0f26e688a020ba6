/*
 * Checks that Ogg Vorbis samples inside a SoundFont come out as the right audio in the right
 * place. The first tests build small fonts in memory from known sines, load them through
 * loadSoundFont and compare the sample pool with the source, or expect a refusal with its reason
 * when a stream is damaged. The last test takes installed fonts instead: RawFont finds the sample
 * data and headers without the loader, the streams are decoded in the pool, and each result is
 * compared with the same stream decoded alone.
 */
#include "instruments/SoundFontCompressedSamples.h"
#include "instruments/SoundFontSynth.h"
#include "support/Sf2Builder.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <iostream>

using namespace hxv;
using testsupport::sf2Gen;

namespace
{
// The generator numbers of the SoundFont format that link a preset's zone to an instrument and an
// instrument's zone to a sample.
constexpr int genInstrument = 41, genSampleId = 53;
constexpr double rate = 44100.0;

std::vector<float> sine (int frames, double hz, double amplitude = 0.5)
{
    std::vector<float> out ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        out[(size_t) i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return out;
}

struct Played
{
    std::vector<float> source; // what the sample holds, or empty for a plain 16-bit one
    // In frames from the sample's start, not in bytes of its stream. A loopEnd of 0 means that the
    // test checks no loop.
    uint32_t loopStart, loopEnd;
};

/** A font with one preset per sample, each playing its sample through one instrument. */
juce::MemoryBlock fontOf (const std::vector<Played>& samples, const std::vector<int16_t>& plainFirst = {})
{
    testsupport::Sf2Builder b;
    int program = 0;

    // The plain sample takes program 0 and moves the compressed ones up by one, which the test
    // allows for with first.
    if (! plainFirst.empty())
    {
        const int id = b.addSample (plainFirst, 22050, 60, 0, 0);
        b.addPreset ("plain", program++, 0, { { sf2Gen (genInstrument, b.addInstrument ("plain", { { sf2Gen (genSampleId, id) } })) } });
    }

    for (const auto& s : samples)
    {
        const auto ogg = testsupport::sf2OggVorbis (s.source, rate);
        const int id = b.addCompressedSample (ogg, (uint32_t) rate, 69, s.loopStart, s.loopEnd);
        const int inst = b.addInstrument ("i" + std::to_string (id), { { sf2Gen (genSampleId, id) } });
        b.addPreset ("p" + std::to_string (id), program++, 0, { { sf2Gen (genInstrument, inst) } });
    }

    return b.build();
}

// The stream ends with this call and the block may be a temporary, so a test that reads the
// returned synth's pool does so after both are gone.
std::unique_ptr<SoundFontSynth> load (const juce::MemoryBlock& block, juce::String& error)
{
    testsupport::Sf2MemoryStream stream (block);
    return loadSoundFont (stream.get(), &error);
}
} // namespace

// A compressed font's samples are Ogg Vorbis streams: read as 16-bit words they are loud noise.
// Decoded, each region plays its own sine at its level, with the loop where its header puts it.
TEST (SoundFontCompressedSamples, OggVorbisSamplesAreDecodedWithTheirLoopsInPlace)
{
    struct Case
    {
        const char* name;
        std::vector<Played> samples;
        std::vector<int16_t> plainFirst;
    };
    const Case cases[] = {
        { "one sample", { { sine (4410, 441.0), 1000, 3000 } }, {} },
        { "three samples packed, of odd and even sizes", { { sine (3000, 441.0, 0.3), 0, 0 }, { sine (5001, 882.0), 100, 4000 },
                                                           { sine (2205, 220.5, 0.7), 10, 2000 } }, {} },
        { "a plain sample before a compressed one", { { sine (4410, 441.0), 500, 4000 } }, { -16384, 16384, 8192, 0 } },
        // The decoder reads a stream in stretches; every stretch after the first must come from live bytes.
        { "samples far longer than one read", { { sine (90000, 441.0, 0.6), 2000, 88000 }, { sine (50001, 330.0, 0.4), 0, 0 } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        const auto font = load (fontOf (c.samples, c.plainFirst), error);
        ASSERT_NE (font, nullptr) << error;
        EXPECT_TRUE (error.isEmpty()) << error;

        const auto& bank = font->getBank();
        const auto& pool = bank.fontSamples;
        const size_t first = c.plainFirst.empty() ? 0 : 1;
        ASSERT_EQ (bank.presets.size(), c.samples.size() + first);

        if (first == 1)
        {
            const auto& plain = bank.presets[0].regions.at (0);
            ASSERT_EQ (plain.end - plain.offset, 5u); // a region ends one frame past its header's end
            // The second frame shows that 16-bit data next to a compressed sample is still read as
            // words, scaled by 1 / 32767.
            EXPECT_FLOAT_EQ (pool[plain.offset + 1], 16384.0f / 32767.0f);
        }

        for (size_t i = 0; i < c.samples.size(); ++i)
        {
            SCOPED_TRACE ("sample " + std::to_string (i));
            const auto& source = c.samples[i].source;
            ASSERT_EQ (bank.presets[i + first].regions.size(), 1u);
            const auto& region = bank.presets[i + first].regions[0];
            ASSERT_LE (region.end, pool.size());
            // The extra frame is the one past the end that a region includes: 4410 source frames
            // give 4411. A stream decoded short or with padding fails here.
            ASSERT_EQ (region.end - region.offset, source.size() + 1);
            EXPECT_EQ (region.sampleRate, (uint32_t) rate);

            if (c.samples[i].loopEnd != 0)
            {
                // The header's loop is relative to the sample, the region's to the pool. The
                // header's loop end is one past the last looped frame, the region's is that frame
                // itself: 1000 to 3000 becomes offset + 1000 to offset + 2999.
                EXPECT_EQ (region.loopStart, region.offset + c.samples[i].loopStart);
                EXPECT_EQ (region.loopEnd, region.offset + c.samples[i].loopEnd - 1);
            }

            double errorSquares = 0.0, peak = 0.0, sourcePeak = 0.0;
            for (size_t f = 0; f < source.size(); ++f)
            {
                const double played = pool[region.offset + f];
                ASSERT_TRUE (std::isfinite (played));
                errorSquares += (played - source[f]) * (played - source[f]);
                peak = std::max (peak, std::abs (played));
                sourcePeak = std::max (sourcePeak, (double) std::abs (source[f]));
            }

            // Vorbis is lossy, so frames are not compared one by one. A sine of amplitude 0.5 has
            // an RMS of 0.354; silence or a shifted sample would give an error of that order, far
            // above 0.02.
            EXPECT_LT (std::sqrt (errorSquares / (double) source.size()), 0.02);
            EXPECT_NEAR (peak, sourcePeak, 0.05);

            // Silence follows it, which interpolation reads past the end.
            for (uint32_t f = region.end - 1; f < region.end + 45 && f < pool.size(); ++f)
                ASSERT_EQ (pool[f], 0.0f);
        }
    }
}

TEST (SoundFontCompressedSamples, ACompressedSampleThatIsNoOggStreamRefusesTheFontWithItsReason)
{
    juce::MemoryBlock notOgg (600);
    notOgg.fillWith (0x5a);
    // An Ogg page header alone takes 27 bytes, so 20 bytes of a good stream start correctly but do
    // not hold even that. The other case is wrong from its first byte.
    auto good = testsupport::sf2OggVorbis (sine (2000, 441.0), rate);
    juce::MemoryBlock cut (good.getData(), 20); // the stream's first page, cut short

    for (const auto* damaged : { &notOgg, &cut })
    {
        testsupport::Sf2Builder font;
        const int id = font.addCompressedSample (*damaged, (uint32_t) rate, 60, 0, 0);
        font.addPreset ("p", 0, 0, { { sf2Gen (genInstrument, font.addInstrument ("i", { { sf2Gen (genSampleId, id) } })) } });
        juce::String error;
        EXPECT_EQ (load (font.build(), error), nullptr);
        EXPECT_EQ (error, "The SoundFont's compressed sample 0 is not an Ogg Vorbis stream that can be decoded");
    }
}

namespace
{
// SoundFont files store numbers with the low byte first: 01 02 00 00 is 513. Reading byte by byte
// works at any alignment, and the casts keep the top byte from being shifted into a sign bit.
uint32_t u32At (const uint8_t* p) { return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24; }

/** The sample data and sample headers of a SoundFont file, found by walking its chunks. */
struct RawFont
{
    juce::MemoryBlock file;
    // The byte position of the sample data in the file, and its length in bytes.
    size_t smplAt = 0, smplSize = 0;
    // As the headers give them. For compressed samples start and end are byte positions within the
    // sample data, which is how the test cuts out each stream.
    std::vector<SoundFontSampleSpan> spans;

    bool read (const juce::File& path)
    {
        // The file opens with 12 bytes, the RIFF tag, its size and the form type; the chunks begin
        // after them.
        if (! path.loadFileAsData (file) || file.getSize() < 12)
            return false;
        const auto* bytes = static_cast<const uint8_t*> (file.getData());
        walk (bytes, 12, file.getSize());
        return smplSize > 0 && ! spans.empty();
    }

    // Goes through the chunks between two positions, each an id of 4 bytes, a size of 4 bytes and
    // then the data. A LIST has a type of 4 more bytes before its own chunks, so the walk calls
    // itself from 12 bytes on.
    void walk (const uint8_t* bytes, size_t from, size_t to)
    {
        for (size_t at = from; at + 8 <= to;)
        {
            const auto size = (size_t) u32At (bytes + at + 4);
            const auto* id = bytes + at;
            if (std::memcmp (id, "LIST", 4) == 0)
                walk (bytes, at + 12, std::min (to, at + 8 + size));
            else if (std::memcmp (id, "smpl", 4) == 0)
                smplAt = at + 8, smplSize = size;
            else if (std::memcmp (id, "shdr", 4) == 0)
                for (size_t h = at + 8; h + 46 <= at + 8 + size - 46; h += 46) // the last header ends the list
                {
                    // A header has 46 bytes: the name takes the first 20, the four positions
                    // follow, and the type is the last word, at 44. A chunk of 138 bytes holds
                    // three headers and yields two spans.
                    const auto* p = bytes + h;
                    spans.push_back ({ u32At (p + 20), u32At (p + 24), u32At (p + 28), u32At (p + 32),
                                       (uint16_t) (p[44] | p[45] << 8) });
                }
            at += 8 + size;
        }
    }
};

/** The stream decoded on its own, from a copy of its bytes. */
std::vector<float> straightDecode (const juce::MemoryBlock& stream)
{
    // The reader takes over the input stream, which holds its own copy of the bytes. An empty
    // result stands for a stream that could not be read, and the test counts that as a difference.
    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (stream, true), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};
    std::vector<float> out ((size_t) reader->lengthInSamples);
    float* channels[] = { out.data() };
    if (! reader->read (channels, 1, 0, (int) out.size()))
        return {};
    // NaN is not equal to itself, so one left in would make the comparison fail even for identical
    // decodes.
    for (auto& f : out)
        if (! std::isfinite (f))
            f = 0.0f;
    return out;
}
} // namespace

// Every compressed sample of the fonts Debian ships decodes whole: frame for frame what its own Ogg
// stream gives when decoded alone, to its last frame.
TEST (SoundFontCompressedSamples, EverySampleOfARealCompressedFontDecodesWhole)
{
    int fontsRead = 0;
    for (const auto* path : { "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3",
                              "/usr/share/sounds/sf3/MuseScore_General_Full.sf3" })
    {
        RawFont font;
        if (! font.read (juce::File (path)))
            continue;
        SCOPED_TRACE (path);
        ++fontsRead;

        const auto* smpl = static_cast<const uint8_t*> (font.file.getData()) + font.smplAt;
        SoundFontSamplePool pool;
        // One float for each 16-bit word. The compressed bytes travel to the decoder in this form,
        // scaled like plain samples; a float holds every 16-bit value closely enough for the word
        // to be recovered.
        ASSERT_TRUE (pool.allocate (font.smplSize / 2));
        for (size_t w = 0; w < pool.size(); ++w)
            pool.data()[w] = (float) (int16_t) (uint16_t) (smpl[w * 2] | smpl[w * 2 + 1] << 8) / 32767.0f;
        // Halving an odd size loses the last byte, which may belong to the last stream, so it is
        // passed separately. For 1001 bytes there are 500 words and byte 1000 is left over; -1
        // says there is none.
        const int oddByte = (font.smplSize & 1) != 0 ? smpl[font.smplSize - 1] : -1;

        // Decoding rewrites the spans from byte positions to frames in the pool. The originals are
        // still needed below to find each stream's bytes, so it works on a copy.
        auto spans = font.spans;
        ASSERT_TRUE (hasCompressedSoundFontSamples (spans));
        const auto error = decodeCompressedSoundFontSamples (spans, pool, oddByte, nullptr);
        ASSERT_TRUE (error.isEmpty()) << error;

        int compressed = 0, whole = 0;
        for (size_t i = 0; i < spans.size(); ++i)
        {
            const auto& raw = font.spans[i];
            if ((raw.type & soundFontOggVorbisSample) == 0 || raw.end <= raw.start)
                continue;
            ++compressed;
            const auto expected = straightDecode (juce::MemoryBlock (smpl + raw.start, raw.end - raw.start));
            const auto& got = spans[i];
            const auto* decoded = pool.data() + got.start;
            // The lengths are compared first, so std::equal does not read beyond the sample. Both
            // sides decode the same bytes, so the frames must match exactly, with no tolerance.
            if (! expected.empty() && got.end - got.start == expected.size()
                && std::equal (expected.begin(), expected.end(), decoded))
                ++whole;
            else
                ADD_FAILURE() << "sample " << i << " differs from its stream (" << got.end - got.start << " of "
                              << expected.size() << " frames)";
        }
        // Without this a font in which no sample was recognised as compressed would pass with 0 of
        // 0.
        EXPECT_GT (compressed, 0);
        EXPECT_EQ (whole, compressed);
        std::cout << juce::File (path).getFileName() << ": " << whole << " of " << compressed << " compressed samples decode whole\n";
    }
    if (fontsRead == 0)
        GTEST_SKIP() << "no compressed font is installed";
}
