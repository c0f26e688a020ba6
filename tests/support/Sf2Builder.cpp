/*
 * Builds SoundFont 2 images in memory and serves such blocks to a reader through callback streams.
 * The add calls collect sample data in one 16-bit pool, with lists of instruments and presets
 * beside it; build() turns them into little-endian chunks, nested from the inside out so that a
 * size is known when its header is written. A sample's id goes into an instrument zone and an
 * instrument's id into a preset zone, so fonts are put together in that order. The streams find
 * their state through a user pointer, and the scoped font redirects an environment variable.
 */
#include "support/Sf2Builder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace testsupport
{
namespace
{
// A growing little-endian byte buffer. The wider writers go through u8, so the result does not
// depend on the machine's byte order.
class Bytes
{
public:
    void u8 (uint8_t v) { data.push_back (v); }
    // Keeps only the low 16 bits: 0x12345 is written as 45 23.
    void u16 (uint32_t v) { u8 ((uint8_t) v); u8 ((uint8_t) (v >> 8)); }
    void u32 (uint32_t v) { u16 (v & 0xFFFF); u16 (v >> 16); }
    // A shorter id is filled up with spaces, a longer one is cut to four characters.
    void fourcc (const std::string& id) { for (int i = 0; i < 4; ++i) u8 ((uint8_t) (i < (int) id.size() ? id[(size_t) i] : ' ')); }
    // At most 19 characters are kept, so the fixed 20-byte field always ends in a zero.
    void name20 (const std::string& s) { for (size_t i = 0; i < 20; ++i) u8 (i < s.size() && i < 19 ? (uint8_t) s[i] : 0); }
    void append (const Bytes& other) { data.insert (data.end(), other.data.begin(), other.data.end()); }

    void chunk (const std::string& id, const Bytes& body)
    {
        fourcc (id);
        u32 ((uint32_t) body.data.size());
        append (body);
    }

    void list (const std::string& kind, const std::string& type, const Bytes& body)
    {
        fourcc (kind);
        // The size of a list counts its four type bytes as well: a 10-byte body is announced as
        // 14.
        u32 ((uint32_t) body.data.size() + 4);
        fourcc (type);
        append (body);
    }

    std::vector<uint8_t> data;
};
} // namespace

// Start, end and loop points are stored as positions in the whole pool. After a first sample of
// 100 values and its 46 zeros, a second one starts at 146, and its loop start of 10 is stored as
// 156.
int Sf2Builder::addSample (const std::vector<int16_t>& data, uint32_t sampleRate, int originalPitch, uint32_t loopStart,
                           uint32_t loopEnd, int pitchCorrection)
{
    const auto start = (uint32_t) pool.size();
    pool.insert (pool.end(), data.begin(), data.end());
    const auto end = (uint32_t) pool.size();
    pool.insert (pool.end(), 46, 0);
    // The zeros just added are whole words, so the pool no longer ends in a half-used one.
    poolEndsInHalfWord = false;
    samples.push_back ({ "sample" + std::to_string (samples.size()), start, end, start + loopStart, start + loopEnd,
                         sampleRate, originalPitch, pitchCorrection });
    return (int) samples.size() - 1;
}

// Packs a byte stream into the 16-bit pool. If the last word is only half used, its low byte is
// taken back and the new stream goes on from there. A 5-byte stream in an empty pool fills three
// words and leaves the flag set; the next stream then starts at byte 3 * 2 - 1 = 5.
int Sf2Builder::addCompressedSample (const juce::MemoryBlock& oggVorbis, uint32_t sampleRate, int originalPitch,
                                     uint32_t loopStart, uint32_t loopEnd)
{
    // Compressed samples follow one another with no gap, as a font's writer packs them.
    const auto startByte = (uint32_t) pool.size() * 2 - (poolEndsInHalfWord ? 1 : 0);
    std::vector<uint8_t> bytes (poolEndsInHalfWord ? 1 : 0, poolEndsInHalfWord ? (uint8_t) (pool.back() & 0xff) : 0);

    // Its used byte now leads the new bytes; leaving the word in place would store that byte
    // twice.
    if (poolEndsInHalfWord)
        pool.pop_back();

    const auto* data = static_cast<const uint8_t*> (oggVorbis.getData());
    bytes.insert (bytes.end(), data, data + oggVorbis.getSize());
    // Counts the carried byte too: one carried byte and a 3-byte stream make two full words, so
    // the flag is cleared.
    poolEndsInHalfWord = bytes.size() % 2 != 0;

    if (poolEndsInHalfWord)
        bytes.push_back (0);

    // Low byte first, matching u16, so that build() writes the stream's bytes in their original
    // order.
    for (size_t i = 0; i < bytes.size(); i += 2)
        pool.push_back ((int16_t) (uint16_t) (bytes[i] | (bytes[i + 1] << 8)));

    samples.push_back ({ "sample" + std::to_string (samples.size()), startByte, startByte + (uint32_t) oggVorbis.getSize(),
                         loopStart, loopEnd, sampleRate, originalPitch, 0, 0x11 });
    return (int) samples.size() - 1;
}

// Encodes one channel into the block, or returns an empty block when the format refuses to make a
// writer.
juce::MemoryBlock sf2OggVorbis (const std::vector<float>& samples, double sampleRate)
{
    juce::MemoryBlock block;
    juce::OggVorbisAudioFormat format;
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, sampleRate, 1, 16, {}, 5));

    if (writer == nullptr)
    {
        // The writer takes over the stream only when it is created, so here it still has to be
        // deleted.
        delete stream;
        return {};
    }

    const float* channels[] = { samples.data() };
    writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    writer.reset(); // the last pages are written as it closes
    return block;
}

int Sf2Builder::addInstrument (const std::string& name, const std::vector<std::vector<Sf2Gen>>& zones,
                               const std::vector<std::vector<Sf2Mod>>& mods)
{
    // Program and bank stay 0 and are not written for instruments. The returned index is what a
    // preset zone's generator 41 refers to.
    instruments.push_back ({ name, 0, 0, zones, mods });
    return (int) instruments.size() - 1;
}

void Sf2Builder::addPreset (const std::string& name, int program, int bank, const std::vector<std::vector<Sf2Gen>>& zones,
                            const std::vector<std::vector<Sf2Mod>>& mods)
{
    presets.push_back ({ name, program, bank, zones, mods });
}

// Leaves the builder unchanged, so it can be called again after adding more or changing the public
// switches.
juce::MemoryBlock Sf2Builder::build() const
{
    Bytes info, ifil, inam;
    ifil.u16 (2);
    ifil.u16 (1);
    inam.name20 ("Test font");
    info.chunk ("ifil", ifil);
    info.chunk ("INAM", inam);

    Bytes sdta, smpl;
    for (auto s : pool)
        smpl.u16 ((uint16_t) s);
    // The last word's high byte is only filler: a single 5-byte stream occupies three words but is
    // written as 5 bytes.
    if (poolEndsInHalfWord)
        smpl.data.pop_back();
    sdta.chunk ("smpl", smpl);
    if (! secondSmpl.empty())
    {
        Bytes more;
        for (auto s : secondSmpl)
            more.u16 ((uint16_t) s);
        sdta.chunk ("smpl", more);
    }
    if (withSm24)
    {
        Bytes sm24;
        // One byte for each 16-bit word of the pool, then a zero if that makes an odd count: 3
        // words give 4 bytes.
        for (size_t i = 0; i < pool.size(); ++i)
            sm24.u8 (0x7F);
        if (pool.size() % 2 != 0)
            sm24.u8 (0);
        sdta.chunk ("sm24", sm24);
    }

    // Bags, generators and modulators of presets (or instruments), each list closed by its terminator.
    auto writeEntries = [] (const std::vector<Entry>& entries, Bytes& headers, Bytes& bags, Bytes& mods, Bytes& gens,
                            bool isPreset)
    {
        // The terminator is a header like any other, pointing one past the last bag.
        auto writeHeader = [&headers, isPreset] (const std::string& name, int program, int bank, uint32_t bagIndex)
        {
            headers.name20 (name);
            if (isPreset)
            {
                headers.u16 ((uint32_t) program);
                headers.u16 ((uint32_t) bank);
                headers.u16 (bagIndex);
                headers.u32 (0);
                headers.u32 (0);
                headers.u32 (0);
            }
            else
            {
                headers.u16 (bagIndex);
            }
        };

        // Running totals over all entries. Headers and bags store only where their part begins; it
        // ends where the next record's begins, which is why each list needs a closing record.
        // Entries with 1 and 2 zones get bag indices 0 and 1, and the terminator gets 3.
        uint32_t bagIndex = 0, genIndex = 0, modIndex = 0;
        for (const auto& e : entries)
        {
            writeHeader (e.name, e.program, e.bank, bagIndex);
            for (size_t z = 0; z < e.zones.size(); ++z)
            {
                const auto& zone = e.zones[z];
                // Written before the zone's own generators and modulators are counted, so both
                // indices point at its first ones.
                bags.u16 (genIndex);
                bags.u16 (modIndex);
                ++bagIndex;
                // The modulator lists may be fewer than the zones; the zones left over get none.
                if (z < e.mods.size())
                    for (const auto& m : e.mods[z])
                    {
                        mods.u16 (m.source);
                        mods.u16 (m.destination);
                        mods.u16 ((uint16_t) m.amount);
                        mods.u16 (m.amountSource);
                        mods.u16 (m.transform);
                        ++modIndex;
                    }
                for (const auto& g : zone)
                {
                    gens.u16 (g.oper);
                    gens.u16 (g.amount);
                    ++genIndex;
                }
            }
        }
        writeHeader (isPreset ? "EOP" : "EOI", 0, 0, bagIndex);
        // The closing bag holds the final totals, which bound the last zone; the blank 4-byte
        // generator and 10-byte modulator after it close their own lists.
        bags.u16 (genIndex);
        bags.u16 (modIndex);
        gens.u32 (0);
        for (int i = 0; i < 10; ++i)
            mods.u8 (0);
    };

    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    writeEntries (presets, phdr, pbag, pmod, pgen, true);
    writeEntries (instruments, inst, ibag, imod, igen, false);

    for (const auto& s : samples)
    {
        shdr.name20 (s.name);
        shdr.u32 (s.start);
        shdr.u32 (s.end);
        shdr.u32 (s.loopStart);
        shdr.u32 (s.loopEnd);
        shdr.u32 (s.rate);
        shdr.u8 ((uint8_t) s.pitch);
        // Goes through int8_t so that a negative correction is stored in two's complement: -5
        // becomes 0xFB.
        shdr.u8 ((uint8_t) (int8_t) s.correction);
        shdr.u16 (0);
        shdr.u16 (s.type);
    }
    shdr.name20 ("EOS");
    // With the 20-byte name this makes 46 bytes, the size of the sample records above.
    for (int i = 0; i < 26; ++i)
        shdr.u8 (0);

    // Done before the chunk is wrapped, so its size field agrees with the bytes that follow even
    // when a record is cut short. A negative value leaves the list whole.
    if (phdrBytes >= 0)
        phdr.data.resize ((size_t) phdrBytes, 0);

    Bytes pdta;
    pdta.chunk ("phdr", phdr);
    pdta.chunk ("pbag", pbag);
    pdta.chunk ("pmod", pmod);
    pdta.chunk ("pgen", pgen);
    pdta.chunk ("inst", inst);
    pdta.chunk ("ibag", ibag);
    pdta.chunk ("imod", imod);
    pdta.chunk ("igen", igen);
    pdta.chunk ("shdr", shdr);

    Bytes body, file;
    body.list ("LIST", "INFO", info);
    body.list ("LIST", "sdta", sdta);
    body.list ("LIST", "pdta", pdta);
    file.list ("RIFF", formType, body);
    return juce::MemoryBlock (file.data.data(), file.data.size());
}

juce::File Sf2Builder::writeTo (const juce::File& file) const
{
    const auto block = build();
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

// An amplitude of 1 peaks at 32767; more would not fit into 16 bits.
std::vector<int16_t> sf2Sine (int periodSamples, int periods, double amplitude)
{
    std::vector<int16_t> out ((size_t) (periodSamples * periods));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (int16_t) std::lround (amplitude * 32767.0
                                        * std::sin (juce::MathConstants<double>::twoPi * (double) i / periodSamples));
    return out;
}

// Looks at each byte offset, not only at chunk boundaries, so equal bytes inside earlier data
// match as well. The id must have at least four characters.
int findFourCC (const juce::MemoryBlock& block, const char* id)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    // Adding to i rather than subtracting from the size keeps blocks shorter than four bytes from
    // wrapping around.
    for (size_t i = 0; i + 4 <= block.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return (int) i;
    return -1;
}

// Little-endian like the rest of the file. A chunk's size field lies 4 bytes after the offset
// findFourCC gives; all four bytes must lie inside the block.
void patchU32 (juce::MemoryBlock& block, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[offset + i] = (char) (uint8_t) (value >> (8 * i));
}

Sf2MemoryStream::Sf2MemoryStream (const juce::MemoryBlock& block) : data (block)
{
    // The callbacks come back to this very object, so it must stay where it is while the stream is
    // in use; a copy's stream would still point here.
    stream.user = this;
    stream.read = [] (void* user, void* destination, unsigned int count) -> int
    {
        auto& self = *static_cast<Sf2MemoryStream*> (user);
        // Reads past the end are shortened: with 3 bytes left, a request for 8 copies 3 and
        // returns 3, and the next one returns 0.
        const size_t n = std::min ((size_t) count, self.data.getSize() - self.position);
        if (n > 0)
            std::memcpy (destination, static_cast<const char*> (self.data.getData()) + self.position, n);
        self.position += n;
        return (int) n;
    };
    stream.skip = [] (void* user, unsigned int count) -> int
    {
        auto& self = *static_cast<Sf2MemoryStream*> (user);
        // A skip beyond the end fails as a whole and leaves the position alone, whereas a read
        // takes what is left.
        if (self.position + count > self.data.getSize())
            return 0;
        self.position += count;
        return 1;
    };
}

Sf2SlowStream::Sf2SlowStream (const juce::MemoryBlock& block, int milliseconds, std::atomic<int>& readCount,
                              const std::atomic<bool>* cancel)
    : memory (block), millisecondsPerRead (milliseconds), reads (readCount)
{
    stream.user = this;
    stream.cancel = cancel;
    stream.read = [] (void* user, void* destination, unsigned int count) -> int
    {
        auto& self = *static_cast<Sf2SlowStream*> (user);
        // Counted before the sleep, so a watching thread can tell that a read has begun while it
        // is still blocked.
        self.reads.fetch_add (1);
        std::this_thread::sleep_for (std::chrono::milliseconds (self.millisecondsPerRead));
        return self.memory.get().read (self.memory.get().user, destination, count);
    };
    // Skips are neither delayed nor counted.
    stream.skip = [] (void* user, unsigned int count) -> int
    {
        auto& self = *static_cast<Sf2SlowStream*> (user);
        return self.memory.get().skip (self.memory.get().user, count);
    };
}

// The sample is whole periods of 100 values, so the size is rounded down: 1 megabyte gives 5242
// periods, or 1048400 bytes. The product is an int, so megabytes must stay below 2048.
juce::MemoryBlock sf2LargeFont (int program, int megabytes)
{
    Sf2Builder b;
    const auto periods = megabytes * 1024 * 1024 / 2 / 100;
    // The loop from 100 to 1900 spans 18 full periods and so joins without a step.
    const int sample = b.addSample (sf2Sine (100, periods), 44100, 69, 100, 1900);
    const int inst = b.addInstrument ("inst", { { sf2Gen (54, 1), sf2Gen (53, sample) } });
    b.addPreset ("large", program, 0, { { sf2Gen (41, inst) } });
    return b.build();
}

ScopedSmallSoundFont::ScopedSmallSoundFont (const juce::File& folder)
{
    Sf2Builder builder;
    const auto sample = builder.addSample (sf2Sine (100, 200), 44100, 60, 100, 19100);
    const auto instrument = builder.addInstrument ("Sine", { { sf2Gen (53, sample) } });
    builder.addPreset ("Sine", 0, 0, { { sf2Gen (41, instrument) } });
    // The file is written before the variable names it, and it stays in the folder afterwards.
    font = builder.writeTo (folder.getChildFile ("Small.sf2"));

    // The flag tells a variable that was set but empty from one that was not set, so the
    // destructor can restore either.
    if (const char* old = std::getenv (variable))
        previous = old, hadPrevious = true;
    ::setenv (variable, font.getFullPathName().toRawUTF8(), 1);
}

ScopedSmallSoundFont::~ScopedSmallSoundFont()
{
    if (hadPrevious)
        ::setenv (variable, previous.c_str(), 1);
    else
        ::unsetenv (variable);
}
} // namespace testsupport
