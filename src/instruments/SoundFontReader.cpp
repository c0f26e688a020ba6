/*
 * Parses a SoundFont 2 stream into a bank and wraps it in a synth. loadSoundFont drives
 * loadOrThrow, which walks the RIFF chunks through a Reader, gathers the pdta records in a Hydra
 * and widens the 16-bit samples into the bank's float pool. Compressed samples are decoded next,
 * because that can change the pool and the sample headers that PresetBuilder then links into
 * regions. Lookup tables by preset and by key are built last, from the finished regions. The
 * cancel flag is polled along the way, and a failure comes back as a null synth with a reason.
 */
#include "instruments/SoundFontReader.h"
#include "instruments/SoundFontCompressedSamples.h"
#include "instruments/SoundFontSynth.h"
#include "util/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace hxv
{
// Drops the old pool before asking for the new one, so the two never occupy memory together. On
// failure the pool is left empty with a count of zero. The new floats are uninitialised; the
// caller must write them before they are read.
bool SoundFontSamplePool::allocate (size_t count)
{
    samples.reset();
    sampleCount = 0;
    // Leaves headroom as well as guarding the multiplication: neither count * sizeof (float) nor
    // the later rounding up to a huge page can wrap round.
    if (count > (size_t) -1 / sizeof (float) - hugePageBytes)
        return false;

    // A request for zero floats still takes one, so a null pointer can mean failure alone.
    const size_t bytes = (count > 0 ? count : 1) * sizeof (float);
    void* pool = nullptr;
#if defined(__linux__)
    if (bytes >= hugePageBytes)
    {
        // Aligned so that the system may later gather it into huge pages. Not advised to: the
        // kernel then compacts memory on the first touch of every 2 MiB, which cost a large font
        // more set-up time than the render saved.
        const size_t rounded = (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
        // posix_memalign need not leave the pointer null when it fails, so it is cleared here; the
        // plain malloc below is then tried instead.
        if (posix_memalign (&pool, hugePageBytes, rounded) != 0)
            pool = nullptr;
    }
#endif
    if (pool == nullptr)
        pool = std::malloc (bytes);
    samples.reset (static_cast<float*> (pool));
    sampleCount = pool != nullptr ? count : 0;
    return pool != nullptr;
}

// Memory from both malloc and posix_memalign is given back with free, so one deleter serves either
// route through allocate.
void SoundFontSamplePool::Release::operator() (float* pool) const noexcept
{
    std::free (pool);
}

namespace
{
// A chunk header that doubles as a budget: once it is passed to readChunk as the parent, its size
// counts down to the bytes not yet claimed by children.
struct Chunk
{
    // Four characters without a terminator, hence the memcmp in is() and not a string compare.
    char id[4] {};
    uint32_t size = 0;

    bool is (const char* name) const noexcept { return std::memcmp (id, name, 4) == 0; }
};

// Builds the value from single bytes, so neither the host's byte order nor the alignment of p
// matters: bytes 34 12 (hex) give 0x1234.
uint16_t readU16 (const uint8_t* p) noexcept { return (uint16_t) (p[0] | (p[1] << 8)); }
int16_t readS16 (const uint8_t* p) noexcept { return (int16_t) readU16 (p); }
uint32_t readU32 (const uint8_t* p) noexcept
{
    // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more shifted by 24
    // as a signed int would overflow.
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

// Accepts '!' to 'y'. readChunk tests just the first character, so a run of zero padding is not
// taken for a chunk and ends the walk.
bool validId (char c) noexcept { return (unsigned char) c > ' ' && (unsigned char) c < 'z'; }

// Byte source for the whole parse. It keeps a running count of what is left, so a declared size
// can be checked before anything is read or allocated for it. It holds a reference to the stream,
// which must outlive it.
class Reader
{
public:
    explicit Reader (const SoundFontStream& s) : stream (s), bytesLeft (s.bytesLeft) {}

    // Relaxed order is enough because the flag carries nothing but the wish to stop; no other data
    // is published through it.
    bool cancelled() const noexcept
    {
        return stream.cancel != nullptr && stream.cancel->load (std::memory_order_relaxed);
    }

    // All or nothing: a short read counts as failure. A false result can mean cancellation, the
    // end of the data or a stream error, so callers that need to tell them apart ask cancelled()
    // as well.
    bool read (void* destination, unsigned int count)
    {
        // Empty chunks succeed without touching the stream, even after a cancel.
        if (count == 0)
            return true;

        if (cancelled() || ! holds (count) || stream.read (stream.user, destination, count) != (int) count)
            return false;

        consume (count);
        return true;
    }

    // Does not look at the cancel flag; the chunk loops test it between chunks.
    bool skip (unsigned int count)
    {
        if (count == 0)
            return true;

        if (! holds (count) || stream.skip (stream.user, count) == 0)
            return false;

        consume (count);
        return true;
    }

    /** True when the stream's length is unknown or it still holds this many bytes. */
    bool holds (uint64_t count) const noexcept { return bytesLeft < 0 || count <= (uint64_t) bytesLeft; }

    /** Set when a chunk declared more bytes than the file has left. */
    bool truncated = false;

    // Reads a chunk header (and the form type of a RIFF or LIST chunk) and takes its length from the parent.
    bool readChunk (Chunk* parent, Chunk& chunk)
    {
        // Fewer than eight bytes cannot hold another header. This is the normal way a chunk loop
        // ends, so truncated stays false.
        if (parent != nullptr && parent->size < 8)
            return false;

        uint8_t header[8];
        if (! read (header, 8))
            return false;

        std::memcpy (chunk.id, header, 4);
        chunk.size = readU32 (header + 4);

        if (! validId (chunk.id[0]))
            return false;

        // The outer form may claim more than the file holds; every chunk inside must fit what is left.
        if (parent == nullptr && ! holds (chunk.size))
            chunk.size = (uint32_t) bytesLeft;

        // Recorded apart from the plain false result, since the loops would otherwise take a
        // cut-off chunk for the end of the list.
        if (! holds (chunk.size))
        {
            truncated = true;
            return false;
        }

        if (parent != nullptr)
        {
            // The sum is made in 64 bits: a size of 0xFFFFFFFC plus 8 would wrap to 4 in 32 bits
            // and pass the test.
            if ((uint64_t) chunk.size + 8 > parent->size)
                return false;

            // The child's header and payload are charged to the parent at once, before the payload
            // is read. With 100 bytes left in the parent, a child of 20 leaves 72. The caller must
            // therefore read or skip the child's whole payload to stay in step.
            parent->size -= 8 + chunk.size;
        }

        const bool isRiff = chunk.is ("RIFF"), isList = chunk.is ("LIST");

        // RIFF is accepted as the outermost form and nowhere else.
        if (isRiff && parent != nullptr)
            return false;

        if (! isRiff && ! isList)
            return true;

        // The form type replaces the container's id, so callers compare with "sfbk" or "pdta" and
        // never see "RIFF" or "LIST". Its four bytes come off the size, which then covers the
        // children alone.
        if (chunk.size < 4 || ! read (chunk.id, 4) || ! validId (chunk.id[0]))
            return false;

        chunk.size -= 4;
        return true;
    }

private:
    // A negative count stands for an unknown length and has to stay negative, so it is not
    // reduced.
    void consume (unsigned int count) noexcept
    {
        if (bytesLeft >= 0)
            bytesLeft -= count;
    }

    const SoundFontStream& stream;
    int64_t bytesLeft;
};

// These records are the parsed form, not the file layout: they drop fields the loader has no use
// for, and the compiler may pad them. They are filled field by field from byte offsets and must
// not be copied straight from the file.
struct Phdr { char name[20]; uint16_t preset, bank, bagIndex; };
struct Bag { uint16_t genIndex, modIndex; };
struct Gen { uint16_t oper; uint16_t amount; };
struct Inst { char name[20]; uint16_t bagIndex; };
struct Shdr { uint32_t start, end, loopStart, loopEnd, sampleRate; uint8_t originalPitch; int8_t pitchCorrection; uint16_t type; };

// The nine record lists of the pdta chunk, linked by index: a header names its first bag, a bag
// its first generator and modulator, and the next entry's index marks the end of each range. The
// indices come unchecked from the file, so PresetBuilder tests each range before using it.
struct Hydra
{
    std::vector<Phdr> phdrs;
    std::vector<Bag> pbags, ibags;
    std::vector<Gen> pgens, igens;
    std::vector<SoundFontModulatorRecord> pmods, imods;
    std::vector<Inst> insts;
    std::vector<Shdr> shdrs;
    // Marks chunks that were met with a fitting size, in the order of the names table in
    // loadOrThrow. A flag can be set while its list is empty, because a zero-length chunk also
    // fits.
    bool has[9] {};
};

// Read in pieces, so a size the stream cannot back costs no more memory than the bytes that came.
constexpr uint32_t readPieceBytes = 1u << 20;

// Collects the whole chunk as bytes, then parses it record by record. The size must be a multiple
// of recordSize, which the callers check first. A repeated chunk replaces the earlier records.
template <typename Record, typename Parse>
bool readRecords (Reader& reader, uint32_t size, uint32_t recordSize, std::vector<Record>& out, Parse parse)
{
    std::vector<uint8_t> bytes;

    while (bytes.size() < size)
    {
        const auto at = bytes.size();
        // The last piece is whatever remains: 2.5 MiB is read as 1, 1 and 0.5 MiB.
        const auto piece = std::min (readPieceBytes, (uint32_t) (size - at));
        bytes.resize (at + piece);

        if (! reader.read (bytes.data() + at, piece))
            return false;
    }

    out.resize (size / recordSize);
    for (size_t i = 0; i < out.size(); ++i)
        parse (bytes.data() + i * recordSize, out[i]);
    return true;
}

// Copies all 20 bytes as they stand, so the result may lack a terminating zero.
void copyName (char (&dest)[20], const uint8_t* src)
{
    std::memcpy (dest, src, 20);
}

// Reads one pdta record chunk when its size fits its record; returns false only on a failed read.
bool readPdtaChunk (Reader& reader, const Chunk& chunk, Hydra& hydra)
{
    // A chunk whose size is not a whole number of records matches no branch and is skipped at the
    // end. Its flag then stays false, which loadOrThrow reports as a missing chunk.
    auto fits = [&chunk] (uint32_t recordSize) { return chunk.size % recordSize == 0; };

    if (chunk.is ("phdr") && fits (38))
    {
        hydra.has[0] = true;
        return readRecords (reader, chunk.size, 38, hydra.phdrs, [] (const uint8_t* p, Phdr& r)
        {
            copyName (r.name, p);
            r.preset = readU16 (p + 20);
            r.bank = readU16 (p + 22);
            r.bagIndex = readU16 (p + 24);
        });
    }

    auto readBags = [&] (std::vector<Bag>& bags, int flag)
    {
        hydra.has[flag] = true;
        return readRecords (reader, chunk.size, 4, bags, [] (const uint8_t* p, Bag& r)
        {
            r.genIndex = readU16 (p);
            r.modIndex = readU16 (p + 2);
        });
    };
    auto readGens = [&] (std::vector<Gen>& gens, int flag)
    {
        hydra.has[flag] = true;
        return readRecords (reader, chunk.size, 4, gens, [] (const uint8_t* p, Gen& r)
        {
            r.oper = readU16 (p);
            r.amount = readU16 (p + 2);
        });
    };
    auto readMods = [&] (std::vector<SoundFontModulatorRecord>& mods, int flag)
    {
        hydra.has[flag] = true;
        return readRecords (reader, chunk.size, 10, mods, [] (const uint8_t* p, SoundFontModulatorRecord& r)
        {
            r.source = readU16 (p);
            r.destination = readU16 (p + 2);
            r.amount = (int16_t) readU16 (p + 4);
            r.amountSource = readU16 (p + 6);
            r.transform = readU16 (p + 8);
        });
    };

    if (chunk.is ("pbag") && fits (4)) return readBags (hydra.pbags, 1);
    if (chunk.is ("pmod") && fits (10)) return readMods (hydra.pmods, 2);
    if (chunk.is ("pgen") && fits (4)) return readGens (hydra.pgens, 3);
    if (chunk.is ("ibag") && fits (4)) return readBags (hydra.ibags, 5);
    if (chunk.is ("imod") && fits (10)) return readMods (hydra.imods, 6);
    if (chunk.is ("igen") && fits (4)) return readGens (hydra.igens, 7);

    if (chunk.is ("inst") && fits (22))
    {
        hydra.has[4] = true;
        return readRecords (reader, chunk.size, 22, hydra.insts, [] (const uint8_t* p, Inst& r)
        {
            copyName (r.name, p);
            r.bagIndex = readU16 (p + 20);
        });
    }

    if (chunk.is ("shdr") && fits (46))
    {
        hydra.has[8] = true;
        return readRecords (reader, chunk.size, 46, hydra.shdrs, [] (const uint8_t* p, Shdr& r)
        {
            // The first 20 bytes hold the sample's name, which is not kept.
            r.start = readU32 (p + 20);
            r.end = readU32 (p + 24);
            r.loopStart = readU32 (p + 28);
            r.loopEnd = readU32 (p + 32);
            r.sampleRate = readU32 (p + 36);
            r.originalPitch = p[40];
            r.pitchCorrection = (int8_t) p[41];
            r.type = readU16 (p + 44);
        });
    }

    return reader.skip (chunk.size);
}

// The sample pool is read into the upper half of its float buffer and widened in place, front to back:
// float i never reaches a 16-bit sample that is still unread, so one allocation holds the whole pool.
// It is read in pieces, so a cancelled load stops within one piece of a large font.
// An odd-sized pool's last byte is kept in oddByte (else -1): a compressed sample may end there.
bool readSamples (Reader& reader, uint32_t size, SoundFontSamplePool& pool, int& oddByte, juce::String& error)
{
    constexpr uint32_t pieceBytes = 1u << 18;
    const uint32_t count = size / 2;
    // Checked before allocating, so a false size in a stream of known length does not reserve
    // memory for it.
    if (! reader.holds (size))
    {
        error = "The SoundFont file is truncated";
        return false;
    }

    if (! pool.allocate (count))
    {
        error = "Out of memory while reading the SoundFont";
        return false;
    }

    auto* bytes = reinterpret_cast<uint8_t*> (pool.data());
    // The floats need four bytes each and the raw samples two, so the raw data starts halfway.
    // Four samples take a 16-byte buffer with the raw data in bytes 8 to 15.
    uint8_t* source = bytes + (size_t) count * 2;

    for (uint32_t done = 0; done < count * 2;)
    {
        // Asked here because a cancelled read also returns false and would be reported as
        // truncation.
        if (reader.cancelled())
        {
            error = soundFontLoadCancelled;
            return false;
        }

        const auto piece = std::min (pieceBytes, count * 2 - done);
        if (! reader.read (source + done, piece))
        {
            error = "The SoundFont file is truncated";
            return false;
        }
        done += piece;
    }

    oddByte = -1;

    if (size > count * 2)
    {
        uint8_t last = 0;

        if (! reader.read (&last, 1))
        {
            error = "The SoundFont file is truncated";
            return false;
        }

        oddByte = last;
    }

    // The order must be ascending. With four samples, float 2 covers bytes 8 to 11, where raw
    // samples 0 and 1 have already been used, and float 3 covers 12 to 15, whose own sample at 14
    // was read just before. Going backwards would overwrite unread samples.
    for (uint32_t i = 0; i < count; ++i)
    {
        // Full positive scale maps to exactly 1.0; the lowest value, -32768, lands just below
        // -1.0.
        const float value = (float) readS16 (source + (size_t) i * 2) / 32767.0f;
        std::memcpy (bytes + (size_t) i * 4, &value, 4);
    }
    return true;
}

//==============================================================================
enum Gens
{
    // The values are the generator numbers stored in the file. Names without a number continue
    // from the one before, so inserting or reordering an entry renumbers those after it. The
    // explicit numbers jump over gaps.
    startAddrsOffset = 0, endAddrsOffset, startloopAddrsOffset, endloopAddrsOffset, startAddrsCoarseOffset,
    modLfoToPitch, vibLfoToPitch, modEnvToPitch, initialFilterFc, initialFilterQ, modLfoToFilterFc,
    modEnvToFilterFc, endAddrsCoarseOffset, modLfoToVolume, pan = 17, delayModLFO = 21, freqModLFO,
    delayVibLFO, freqVibLFO, delayModEnv, attackModEnv, holdModEnv, decayModEnv, sustainModEnv,
    releaseModEnv, keynumToModEnvHold, keynumToModEnvDecay, delayVolEnv, attackVolEnv, holdVolEnv,
    decayVolEnv, sustainVolEnv, releaseVolEnv, keynumToVolEnvHold, keynumToVolEnvDecay, instrument,
    keyRange = 43, velRange, startloopAddrsCoarseOffset, initialAttenuation = 48, endloopAddrsCoarseOffset = 50,
    coarseTune, fineTune, sampleID, sampleModes, scaleTuning = 56, exclusiveClass, overridingRootKey
};

// The array order must match the envelope generators in the enum, since callers pass the distance
// from the delay generator. releaseModEnv is 30 and delayModEnv 25, so index 5 selects release.
// The index must lie in 0 to 7.
float* envelopeField (SoundFontEnvelopeParameters& e, int index)
{
    float* fields[] = { &e.delay, &e.attack, &e.hold, &e.decay, &e.sustain, &e.release, &e.keynumToHold, &e.keynumToDecay };
    return fields[index];
}

// Stores one generator in a zone. Most replace the earlier value, which lets a local zone override
// what it copied from its global zone. The address generators add instead, so the fine and coarse
// parts build up one offset.
void applyGenerator (SoundFontRegion& r, uint16_t oper, uint16_t amountWord)
{
    // The same 16 bits are read three ways: as a signed amount, as an unsigned word, and as a low
    // and high byte for ranges. The word 0x7F3C as a key range means keys 60 to 127.
    const int amount = (int16_t) amountWord;
    // An amount of -1 becomes 0xFFFF8000, and adding that in 32 bits moves a position back by
    // 32768.
    const uint32_t coarse = (uint32_t) amount * 32768u; // wraps like the unsigned pool positions it moves
    const uint8_t lo = (uint8_t) (amountWord & 0xFF), hi = (uint8_t) (amountWord >> 8);

    if (oper >= delayModEnv && oper <= keynumToModEnvDecay)
    {
        *envelopeField (r.modEnv, oper - delayModEnv) = (float) amount;
        return;
    }
    if (oper >= delayVolEnv && oper <= keynumToVolEnvDecay)
    {
        *envelopeField (r.ampEnv, oper - delayVolEnv) = (float) amount;
        return;
    }

    switch (oper)
    {
        case startAddrsOffset:           r.offset += (uint32_t) amount; break;
        case endAddrsOffset:             r.end += (uint32_t) amount; break;
        case startloopAddrsOffset:       r.loopStart += (uint32_t) amount; break;
        case endloopAddrsOffset:         r.loopEnd += (uint32_t) amount; break;
        case startAddrsCoarseOffset:     r.offset += coarse; break;
        case endAddrsCoarseOffset:       r.end += coarse; break;
        case startloopAddrsCoarseOffset: r.loopStart += coarse; break;
        case endloopAddrsCoarseOffset:   r.loopEnd += coarse; break;
        case modLfoToPitch:              r.modLfoToPitch = amount; break;
        case vibLfoToPitch:              r.vibLfoToPitch = amount; break;
        case modEnvToPitch:              r.modEnvToPitch = amount; break;
        case initialFilterFc:            r.initialFilterFc = amount; break;
        case initialFilterQ:             r.initialFilterQ = amount; break;
        case modLfoToFilterFc:           r.modLfoToFilterFc = amount; break;
        case modEnvToFilterFc:           r.modEnvToFilterFc = amount; break;
        case modLfoToVolume:             r.modLfoToVolume = amount; break;
        case pan:                        r.pan = (float) amount; break;
        case delayModLFO:                r.delayModLFO = (float) amount; break;
        case freqModLFO:                 r.freqModLFO = amount; break;
        case delayVibLFO:                r.delayVibLFO = (float) amount; break;
        case freqVibLFO:                 r.freqVibLFO = amount; break;
        case keyRange:                   r.loKey = lo; r.hiKey = hi; break;
        case velRange:                   r.loVel = lo; r.hiVel = hi; break;
        case initialAttenuation:         r.attenuation = (float) amount; break;
        case coarseTune:                 r.transpose = amount; break;
        case fineTune:                   r.tune = amount; break;
        // Bits 0 and 1 choose the mode: 1 stays 1, 3 becomes 2, and both 0 and 2 become 0, no
        // loop.
        case sampleModes:                r.loopMode = (amountWord & 3) == 1 ? 1 : ((amountWord & 3) == 3 ? 2 : 0); break;
        case scaleTuning:                r.pitchKeytrack = amount; break;
        case exclusiveClass:             r.group = amountWord; break;
        case overridingRootKey:          r.pitchKeycenter = amount; break;
        default: break;
    }
}

float clampScaled (float value, float scale, float lo, float hi) { return juce::jlimit (lo, hi, value * scale); }

// Adds the preset zone into the instrument zone and clamps the summed generators to their ranges.
void combine (SoundFontRegion& z, const SoundFontRegion& p)
{
    // Runs while times are still in timecents, where adding means multiplying durations: 1200 plus
    // 1200 gives 2400, or 2 s times 2 is 4 s. Root key, loop mode and exclusive group are not
    // merged and stay as the instrument zone set them; key and velocity ranges are intersected by
    // addInstrument.
    z.offset += p.offset;
    z.end += p.end;
    z.loopStart += p.loopStart;
    z.loopEnd += p.loopEnd;

    auto addInt = [] (int& field, int add, int lo, int hi) { field = juce::jlimit (lo, hi, field + add); };
    addInt (z.modLfoToPitch, p.modLfoToPitch, -12000, 12000);
    addInt (z.vibLfoToPitch, p.vibLfoToPitch, -12000, 12000);
    addInt (z.modEnvToPitch, p.modEnvToPitch, -12000, 12000);
    addInt (z.modLfoToFilterFc, p.modLfoToFilterFc, -12000, 12000);
    addInt (z.modEnvToFilterFc, p.modEnvToFilterFc, -12000, 12000);
    addInt (z.initialFilterFc, p.initialFilterFc, 1500, 13500);
    addInt (z.initialFilterQ, p.initialFilterQ, 0, 960);
    addInt (z.modLfoToVolume, p.modLfoToVolume, -960, 960);
    addInt (z.freqModLFO, p.freqModLFO, -16000, 4500);
    addInt (z.freqVibLFO, p.freqVibLFO, -16000, 4500);
    z.transpose += p.transpose;
    z.tune += p.tune;
    z.pitchKeytrack += p.pitchKeytrack;

    // The clamp follows the scaling, so the limits are in the new unit: a summed pan of 700
    // becomes 0.7 and is held at 0.5.
    z.pan = clampScaled (z.pan + p.pan, 0.001f, -0.5f, 0.5f);
    // A summed attenuation of 1440 reaches the upper limit of 14.4, and a negative sum is raised
    // to 0.
    z.attenuation = clampScaled (z.attenuation + p.attenuation, 0.01f, 0.0f, 14.4f);
    // A scale of 1 leaves the LFO delays in timecents; addInstrument converts them after this.
    z.delayModLFO = clampScaled (z.delayModLFO + p.delayModLFO, 1.0f, -12000.0f, 5000.0f);
    z.delayVibLFO = clampScaled (z.delayVibLFO + p.delayVibLFO, 1.0f, -12000.0f, 5000.0f);

    auto addEnvelope = [] (SoundFontEnvelopeParameters& e, const SoundFontEnvelopeParameters& a, float sustainMax)
    {
        e.delay = juce::jlimit (-12000.0f, 5000.0f, e.delay + a.delay);
        e.attack = juce::jlimit (-12000.0f, 8000.0f, e.attack + a.attack);
        e.hold = juce::jlimit (-12000.0f, SoundFontEnvelopeParameters::maxHoldTimecents, e.hold + a.hold);
        e.decay = juce::jlimit (-12000.0f, SoundFontEnvelopeParameters::maxDecayTimecents, e.decay + a.decay);
        e.sustain = juce::jlimit (0.0f, sustainMax, e.sustain + a.sustain);
        e.release = juce::jlimit (-12000.0f, 8000.0f, e.release + a.release);
        e.keynumToHold = juce::jlimit (-1200.0f, 1200.0f, e.keynumToHold + a.keynumToHold);
        e.keynumToDecay = juce::jlimit (-1200.0f, 1200.0f, e.keynumToDecay + a.keynumToDecay);
    };
    // The sustain limits differ because the units do: envelopeToSeconds reads the modulation
    // sustain in thousandths and the volume sustain in tenths of a decibel.
    addEnvelope (z.modEnv, p.modEnv, 1000.0f);
    addEnvelope (z.ampEnv, p.ampEnv, 1440.0f);
}

// 0 gives 1 s and -1200 gives 0.5 s. Values under -11950 count as no time at all, so the default
// of -12000 means an instant stage and not about a millisecond.
float timecentsToSeconds (float timecents) { return timecents < -11950.0f ? 0.0f : std::pow (2.0f, timecents / 1200.0f); }

void envelopeToSeconds (SoundFontEnvelopeParameters& e, bool sustainIsGain)
{
    e.delay = timecentsToSeconds (e.delay);
    e.attack = timecentsToSeconds (e.attack);
    e.release = timecentsToSeconds (e.release);
    // When hold or decay varies with the key, its length is unknown until a note is played, so the
    // field stays in timecents. Code that uses it must look at the matching keynum field to know
    // the unit.
    if (e.keynumToHold == 0)
        e.hold = timecentsToSeconds (e.hold);
    if (e.keynumToDecay == 0)
        e.decay = timecentsToSeconds (e.decay);

    // As a gain, 200 means -20 dB and becomes 0.1, and anything from 1000 up becomes exactly 0.
    // Otherwise the value is a drop from full level, so 250 becomes 0.75.
    if (e.sustain < 0.0f)
        e.sustain = 0.0f;
    else if (sustainIsGain)
        e.sustain = -e.sustain / 10.0f <= -100.0f ? 0.0f : std::pow (10.0f, (-e.sustain / 10.0f) / 20.0f);
    else
        e.sustain = 1.0f - e.sustain / 1000.0f;
}

// Preset values are added to the instrument's by combine, so a preset zone starts from the
// region's own initial values and not from the absolute defaults set below.
SoundFontRegion presetDefaults()
{
    return {};
}

SoundFontRegion instrumentDefaults()
{
    SoundFontRegion r;
    // -1 marks a root key that no generator has set; link then takes the sample header's pitch.
    r.pitchKeycenter = -1;
    r.pitchKeytrack = 100;
    for (auto* e : { &r.ampEnv, &r.modEnv })
        e->delay = e->attack = e->hold = e->decay = e->release = -12000.0f;
    r.initialFilterFc = 13500;
    r.delayModLFO = r.delayVibLFO = -12000.0f;
    return r;
}

// A [first, next) range of a list whose entry "next" must exist too, as the list's terminator does.
bool validRange (size_t first, size_t next, size_t count) { return first <= next && next < count; }

// Turns the linked record lists into regions: build walks a preset's zones, and addInstrument
// crosses each with the zones of the instrument it names. It refers to the Hydra without owning
// it, and sampleCount must be the pool's size after any decoding.
struct PresetBuilder
{
    const Hydra& h;
    uint32_t sampleCount;

    // Until now the region's positions were offsets, possibly negative ones held as wrapped
    // unsigned values. Adding the header's positions makes them places in the pool: a start of
    // 1000 with an offset of -10 gives 990.
    void link (SoundFontRegion& r, const Shdr& s) const
    {
        r.offset += s.start;
        r.loopStart += s.loopStart;
        r.loopEnd += s.loopEnd;
        // Moves the loop end back by one, so a header value of 1000 gives 999 before offsets. A
        // header value of 0 is left alone, as subtracting would wrap it.
        if (s.loopEnd != 0)
            r.loopEnd -= 1;
        r.loopEnd = std::min (r.loopEnd, sampleCount);

        r.end += s.end;
        // An end of 0, or one at or past the pool's size, falls back to the end of the pool; other
        // ends move on by one.
        if (r.end != 0 && r.end < sampleCount)
            r.end += 1;
        else
            r.end = sampleCount;

        if (r.pitchKeycenter == -1)
            r.pitchKeycenter = s.originalPitch;
        r.tune += s.pitchCorrection;
        r.sampleRate = s.sampleRate;
    }

    using Modulators = std::vector<SoundFontModulatorRecord>;

    // A zone's modulators over its global zone's; a bag whose range the list cannot back adds none.
    static Modulators zoneModulators (const Modulators& global, const std::vector<Bag>& bags, size_t bag,
                                      const Modulators& records)
    {
        auto list = global;
        const size_t first = bags[bag].modIndex, next = bags[bag + 1].modIndex;
        if (first <= next && next <= records.size())
            overrideSoundFontModulators (list, records.data() + first, records.data() + next);
        return list;
    }

    // Appends one region for each sample generator whose key and velocity ranges overlap the
    // preset zone's. instIndex must not be the last record, because the following record's bag
    // index closes the range.
    void addInstrument (SoundFontPreset& preset, const SoundFontRegion& presetRegion, const Modulators& presetModulators,
                        size_t instIndex) const
    {
        const size_t bagFirst = h.insts[instIndex].bagIndex, bagNext = h.insts[instIndex + 1].bagIndex;
        if (! validRange (bagFirst, bagNext, h.ibags.size()))
            return;

        auto global = instrumentDefaults();
        Modulators globalModulators;

        for (size_t bag = bagFirst; bag < bagNext; ++bag)
        {
            const size_t genFirst = h.ibags[bag].genIndex, genNext = h.ibags[bag + 1].genIndex;
            // The extra one lets a zone end exactly at the end of the generator list; the loop
            // below stops before genNext, so that index is not read.
            if (! validRange (genFirst, genNext, h.igens.size() + 1))
                continue;

            // Each zone starts as a copy of the global one, so its own generators override the
            // shared values without changing them for the next zone.
            auto zone = global;
            bool hadSample = false;
            const auto modulators = zoneModulators (globalModulators, h.ibags, bag, h.imods);

            for (size_t g = genFirst; g < genNext; ++g)
            {
                const auto& gen = h.igens[g];
                if (gen.oper != sampleID)
                {
                    applyGenerator (zone, gen.oper, gen.amount);
                    continue;
                }

                hadSample = true;
                if (gen.amount >= h.shdrs.size())
                    continue;
                if (zone.hiKey < presetRegion.loKey || zone.loKey > presetRegion.hiKey
                    || zone.hiVel < presetRegion.loVel || zone.loVel > presetRegion.hiVel)
                    continue;

                // Works on a copy because the conversions below cannot be repeated on the same
                // data. Generators after the sample generator do not reach this region.
                auto region = zone;
                // Keeps the intersection: instrument keys 0 to 60 within preset keys 48 to 72
                // leave 48 to 60.
                region.loKey = std::max (region.loKey, presetRegion.loKey);
                region.hiKey = std::min (region.hiKey, presetRegion.hiKey);
                region.loVel = std::max (region.loVel, presetRegion.loVel);
                region.hiVel = std::min (region.hiVel, presetRegion.hiVel);
                // The order matters: combine sums raw file units, the envelope and delay
                // conversions then turn the sums into seconds and levels, and link places the
                // result in the pool.
                combine (region, presetRegion);
                envelopeToSeconds (region.ampEnv, true);
                envelopeToSeconds (region.modEnv, false);
                region.delayModLFO = timecentsToSeconds (region.delayModLFO);
                region.delayVibLFO = timecentsToSeconds (region.delayVibLFO);
                link (region, h.shdrs[gen.amount]);
                region.noteModulators = resolveSoundFontNoteModulators (modulators, presetModulators);
                preset.regions.push_back (region);
            }

            // A first zone that names no sample is the global zone. A later zone without one has
            // no effect.
            if (bag == bagFirst && ! hadSample)
            {
                global = zone;
                globalModulators = modulators;
            }
        }
    }

    void build (SoundFontPreset& preset, const Phdr& header, const Phdr& next) const
    {
        const size_t bagFirst = header.bagIndex, bagNext = next.bagIndex;
        if (! validRange (bagFirst, bagNext, h.pbags.size()))
            return;

        auto global = presetDefaults();
        Modulators globalModulators;
        // The last instrument record is a terminator that closes the range of the one before it,
        // so it is not playable itself. An empty list is handled apart, since size() - 1 would
        // wrap.
        const size_t instrumentCount = h.insts.empty() ? 0 : h.insts.size() - 1;

        for (size_t bag = bagFirst; bag < bagNext; ++bag)
        {
            const size_t genFirst = h.pbags[bag].genIndex, genNext = h.pbags[bag + 1].genIndex;
            if (! validRange (genFirst, genNext, h.pgens.size() + 1))
                continue;

            auto zone = global;
            bool hadInstrument = false;
            const auto modulators = zoneModulators (globalModulators, h.pbags, bag, h.pmods);

            for (size_t g = genFirst; g < genNext; ++g)
            {
                const auto& gen = h.pgens[g];
                if (gen.oper != instrument)
                {
                    applyGenerator (zone, gen.oper, gen.amount);
                    continue;
                }

                hadInstrument = true;
                if (gen.amount < instrumentCount)
                    addInstrument (preset, zone, modulators, gen.amount);
            }

            // The same rule as for instruments: a first zone without an instrument supplies the
            // starting values and modulators of the zones that follow.
            if (bag == bagFirst && ! hadInstrument)
            {
                global = zone;
                globalModulators = modulators;
            }
        }
    }
};

// Samples stored as Ogg Vorbis streams are decoded into the float pool, and their headers moved with them.
bool decodeCompressed (Hydra& hydra, SoundFontSamplePool& pool, int oddByte, const std::atomic<bool>* cancel,
                       juce::String& error)
{
    // The decoder works on spans, which carry just the positions and the type of each sample, in
    // header order so that the results can be copied back by index.
    std::vector<SoundFontSampleSpan> spans;
    spans.reserve (hydra.shdrs.size());

    for (const auto& s : hydra.shdrs)
        spans.push_back ({ s.start, s.end, s.loopStart, s.loopEnd, s.type });

    // A font without compressed samples leaves here with pool and headers untouched.
    if (! hasCompressedSoundFontSamples (spans))
        return true;

    error = decodeCompressedSoundFontSamples (spans, pool, oddByte, cancel);

    if (error.isNotEmpty())
        return false;

    // Every header is written back, as the positions refer to the pool as it stands after
    // decoding.
    for (size_t i = 0; i < spans.size(); ++i)
    {
        auto& s = hydra.shdrs[i];
        s.start = spans[i].start;
        s.end = spans[i].end;
        s.loopStart = spans[i].loopStart;
        s.loopEnd = spans[i].loopEnd;
        s.type = spans[i].type;
    }

    return true;
}

// Does the whole load and returns null with a reason when the data is unusable. Vector and string
// allocations may throw, so it has to be called through loadSoundFont, which catches that.
std::unique_ptr<SoundFontSynth> loadOrThrow (const SoundFontStream& stream, juce::String& error)
{
    Reader reader (stream);
    Chunk head;

    if (! reader.readChunk (nullptr, head) || ! head.is ("sfbk"))
    {
        error = "Not a SoundFont 2 file (no RIFF \"sfbk\" form)";
        return nullptr;
    }

    Hydra hydra;
    auto bank = std::make_shared<SoundFontBank>();
    bool haveSamples = false;
    int oddSampleByte = -1;
    Chunk list;

    while (! reader.cancelled() && reader.readChunk (&head, list))
    {
        if (list.is ("pdta") || list.is ("sdta"))
        {
            const bool isPdta = list.is ("pdta");
            Chunk chunk;
            while (! reader.cancelled() && reader.readChunk (&list, chunk))
            {
                bool ok;
                if (isPdta)
                    ok = readPdtaChunk (reader, chunk, hydra);
                else if (chunk.is ("smpl") && ! haveSamples && chunk.size >= 2)
                    ok = haveSamples = readSamples (reader, chunk.size, bank->fontSamples, oddSampleByte, error);
                else
                    ok = reader.skip (chunk.size);

                if (! ok)
                {
                    if (error.isEmpty())
                        error = "The SoundFont file is truncated";
                    return nullptr;
                }
            }

            // The inner loop ends the same way for a finished list and a cut-off chunk, so the
            // flag is needed to leave the outer loop too.
            if (reader.truncated)
                break;
        }
        else if (! reader.skip (list.size))
        {
            error = "The SoundFont file is truncated";
            return nullptr;
        }
    }

    // Tested before the missing-chunk checks, because a walk that stopped early would otherwise be
    // blamed on the font.
    if (reader.cancelled())
    {
        error = soundFontLoadCancelled;
        return nullptr;
    }

    if (reader.truncated)
    {
        error = "The SoundFont file is truncated";
        return nullptr;
    }

    static const char* const names[] = { "phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr" };
    // The names must stay in the order of the flag numbers that readPdtaChunk uses.
    for (int i = 0; i < 9; ++i)
    {
        if (! hydra.has[i])
        {
            error = juce::String ("The SoundFont has no valid \"") + names[i] + "\" chunk";
            return nullptr;
        }
    }
    if (! haveSamples)
    {
        error = "The SoundFont has no sample data";
        return nullptr;
    }
    // A zero-length chunk passes the test above but yields no records, and the count below would
    // then wrap.
    if (hydra.phdrs.empty() || hydra.insts.empty())
    {
        error = "The SoundFont has no preset or instrument list";
        return nullptr;
    }

    if (! decodeCompressed (hydra, bank->fontSamples, oddSampleByte, stream.cancel, error))
        return nullptr;

    // The last preset header is a terminator that supplies the final bag index, so a list of one
    // record gives a bank without presets.
    const size_t presetCount = hydra.phdrs.size() - 1;
    std::vector<size_t> order (presetCount);
    for (size_t i = 0; i < presetCount; ++i)
        order[i] = i;
    // Sorts indices and leaves the headers in place, because a preset's range ends at its
    // neighbour in file order. Presets with equal bank and number keep their file order.
    std::stable_sort (order.begin(), order.end(), [&hydra] (size_t a, size_t b)
    {
        const auto& pa = hydra.phdrs[a];
        const auto& pb = hydra.phdrs[b];
        return pa.bank != pb.bank ? pa.bank < pb.bank : pa.preset < pb.preset;
    });

    const PresetBuilder builder { hydra, (uint32_t) bank->fontSamples.size() };
    bank->presets.resize (presetCount);

    for (size_t i = 0; i < presetCount; ++i)
    {
        if (reader.cancelled())
        {
            error = soundFontLoadCancelled;
            return nullptr;
        }

        const auto& header = hydra.phdrs[order[i]];
        auto& preset = bank->presets[i];
        // The file's name may fill all 20 bytes, so 19 are copied and the last is set to zero.
        std::memcpy (preset.presetName, header.name, 19);
        preset.presetName[19] = 0;
        preset.presetNumber = header.preset;
        preset.bank = header.bank;
        // order[i] + 1 is the next header in the file, not in sorted order; the terminator makes
        // it exist for the last preset as well.
        builder.build (preset, header, hydra.phdrs[order[i] + 1]);
        preset.regions.shrink_to_fit();
        preset.regionCount = (int) preset.regions.size();
    }

    bank->presetRangeStart.reserve (bank->presets.size());
    for (const auto& preset : bank->presets)
    {
        // Records where each preset begins in one flat list: presets with 3 and 5 regions start at
        // 0 and 3.
        bank->presetRangeStart.push_back ((uint32_t) bank->regionRanges.size());
        for (const auto& r : preset.regions)
            bank->regionRanges.push_back ({ r.loKey, r.hiKey, r.loVel, r.hiVel });
    }

    // The regions listed by key; a font of very many wide regions keeps no lists, which would outgrow the
    // regions themselves, and its note-ons scan.
    size_t listed = 0;
    // Estimates the entries needed before building anything. A region over keys 0 to 127 counts
    // 128, and an inverted range counts none.
    for (const auto& preset : bank->presets)
        for (const auto& r : preset.regions)
            listed += r.hiKey >= r.loKey ? (size_t) std::min<int> (r.hiKey, 127) - std::min<int> (r.loKey, 127) + 1 : 0;
    // The limit is 4194304 entries, reached by 32768 regions that each span the full keyboard.
    // Beyond it both key tables stay empty.
    if (listed <= ((size_t) 1 << 22))
    {
        bank->keyRegions.reserve (listed);
        bank->keyRegionStart.reserve (bank->presets.size() * 128 + 1);
        for (const auto& preset : bank->presets)
            for (int key = 0; key < 128; ++key)
            {
                // The list for preset p and key k starts at entry p * 128 + k and ends where the
                // next entry starts. The stored numbers count from the preset's first region, not
                // from the bank's.
                bank->keyRegionStart.push_back ((uint32_t) bank->keyRegions.size());
                for (size_t r = 0; r < preset.regions.size(); ++r)
                    if (key >= preset.regions[r].loKey && key <= preset.regions[r].hiKey)
                        bank->keyRegions.push_back ((uint32_t) r);
            }
        // One closing entry, so the last key of the last preset has an end as well.
        bank->keyRegionStart.push_back ((uint32_t) bank->keyRegions.size());
    }

    return std::make_unique<SoundFontSynth> (std::move (bank));
}

// At the end of the file fread returns fewer bytes than asked, which Reader::read treats as
// failure.
int fileRead (void* user, void* destination, unsigned int count)
{
    return (int) std::fread (destination, 1, count, static_cast<std::FILE*> (user));
}

// Returns nonzero for success. fseek can move past the end of a file without an error, so a skip
// that is too long is caught by the Reader's byte count, not here.
int fileSkip (void* user, unsigned int count)
{
    return std::fseek (static_cast<std::FILE*> (user), (long) count, SEEK_CUR) == 0;
}
} // namespace

const char* const soundFontLoadCancelled = "The SoundFont load was cancelled";

// Measures what lies between the current position and the end, then returns to that position. If a
// seek or tell fails, bytesLeft keeps its initial value. The stream borrows both the file and the
// flag: the caller closes the file, after the load is done.
SoundFontStream makeFileStream (std::FILE* file, const std::atomic<bool>* cancel)
{
    SoundFontStream stream { file, fileRead, fileSkip };
    stream.cancel = cancel;
    const auto start = std::ftell (file);

    if (start >= 0 && std::fseek (file, 0, SEEK_END) == 0)
    {
        const auto end = std::ftell (file);

        if (std::fseek (file, start, SEEK_SET) == 0 && end >= start)
            stream.bytesLeft = (int64_t) end - start;
    }

    return stream;
}

// Turns running out of memory into an ordinary failure with a reason. error may be null; otherwise
// it is always written, and ends up empty after a success.
std::unique_ptr<SoundFontSynth> loadSoundFont (const SoundFontStream& stream, juce::String* error)
{
    juce::String reason;
    std::unique_ptr<SoundFontSynth> font;

    try
    {
        font = loadOrThrow (stream, reason);
    }
    catch (const std::bad_alloc&)
    {
        reason = "Out of memory while reading the SoundFont";
        font.reset();
    }
    catch (const std::length_error&)
    {
        reason = "Out of memory while reading the SoundFont";
        font.reset();
    }

    // A read that the flag stopped looks like a short file to the parser.
    if (font == nullptr && stream.cancel != nullptr && stream.cancel->load())
        reason = soundFontLoadCancelled;

    if (error != nullptr)
        *error = reason;
    return font;
}

// Takes ownership by value, so the caller's pointer is empty afterwards and the font is destroyed
// before the call returns.
void freeSoundFont (std::unique_ptr<SoundFontSynth> font)
{
    font.reset();
}

std::unique_ptr<SoundFontSynth> loadSoundFontFile (const juce::File& file, juce::String* error,
                                                   const std::atomic<bool>* cancel)
{
    juce::String reason;
    const int fd = util::openRegularFileToRead (file, reason);
    std::FILE* handle = fd >= 0 ? ::fdopen (fd, "rb") : nullptr;
    if (handle == nullptr)
    {
        // fdopen takes over the descriptor only when it succeeds, so after a failure it must be
        // closed here. After a success fclose closes both.
        if (fd >= 0)
            ::close (fd);
        if (error != nullptr)
            *error = "Could not open " + file.getFullPathName() + (reason.isNotEmpty() ? ": " + reason : juce::String());
        return nullptr;
    }

    auto font = loadSoundFont (makeFileStream (handle, cancel), error);
    // The samples and presets are in memory by now and the synth is built from the bank alone, so
    // the file can be closed whether or not the load worked.
    std::fclose (handle);
    return font;
}
} // namespace hxv
