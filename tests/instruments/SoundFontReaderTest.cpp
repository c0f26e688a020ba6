/*
 * Builds small fonts in memory, reads them with loadSoundFont and checks the resulting bank:
 * presets, regions and the pool of float samples. Other cases damage the bytes, cut them short or
 * raise a cancel flag, and expect no font and an error text. Some fonts are also played through
 * the synth to see that the output stays finite. Cases that need a real font skip without one. A
 * font is made by adding samples first, then instruments, then presets, because each later part
 * refers to the earlier one by its index.
 */
#include "instruments/SoundFontSynth.h"
#include "instruments/SoundFontTestSignals.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>

using namespace hxv;
using testsupport::sf2Gen;
using testsupport::sf2Range;

namespace
{
// These are the generator numbers of the SoundFont 2 format. Instrument (41) and sample (53) link
// a zone to what it plays and must come last in their zone, which is why the helpers append them.
enum
{
    genPan = 17, genDecayVolEnv = 36, genSustainVolEnv = 37, genInstrument = 41, genKeyRange = 43, genVelRange = 44,
    genAttenuation = 48, genCoarseTune = 51, genFineTune = 52, genSampleId = 53, genSampleModes = 54,
    genExclusiveClass = 57, genRootKey = 58, genFilterFc = 8
};

// The stream lives only as long as this call, so a returned font must already hold all it needs.
std::unique_ptr<SoundFontSynth> load (const juce::MemoryBlock& block, juce::String* error = nullptr)
{
    testsupport::Sf2MemoryStream stream (block);
    return loadSoundFont (stream.get(), error);
}

// One sample, one instrument made of the given zones, one preset made of the given zones (the last
// generator of each instrument-playing preset zone is added here).
testsupport::Sf2Builder oneVoiceFont (std::vector<std::vector<testsupport::Sf2Gen>> instrumentZones,
                                      std::vector<std::vector<testsupport::Sf2Gen>> presetZones = { {} })
{
    testsupport::Sf2Builder b;
    // The sample has 20 periods of 100 values, 2000 in all, with root key 69, a loop from 100 to
    // 1900 and a pitch correction of -5 cents. The expected tunings and positions further down
    // rest on these numbers.
    b.addSample (testsupport::sf2Sine (100, 20), 44100, 69, 100, 1900, -5);
    const int inst = b.addInstrument ("inst", instrumentZones);
    // The zones were passed by value, so adding the instrument link changes only this function's
    // copy.
    for (auto& z : presetZones)
        z.push_back (sf2Gen (genInstrument, inst));
    b.addPreset ("preset", 0, 0, presetZones);
    return b;
}

} // namespace

TEST (SoundFontReader, ReadsRealFontsWithSampleRangesInsideThePool)
{
    // The configured font, and the large General MIDI font when it is installed beside it.
    const auto configured = sf2test::realFont();
    const juce::File fonts[] = { configured, configured == juce::File() ? juce::File()
                                                                       : configured.getSiblingFile ("FluidR3_GM.sf2") };
    int checked = 0;

    for (const auto& file : fonts)
    {
        // When the configured font is itself the large one, both entries name the same file, and
        // the second is skipped so that it is not read twice.
        if (file == juce::File() || ! file.existsAsFile() || (checked > 0 && file == configured))
            continue;
        SCOPED_TRACE (file.getFullPathName().toStdString());
        juce::String error;
        auto font = loadSoundFontFile (file, &error);
        ASSERT_NE (font, nullptr) << error;
        EXPECT_TRUE (error.isEmpty());
        ++checked;

        const auto& bank = font->getBank();
        EXPECT_GT (bank.presets.size(), 100u);
        const auto poolSize = (uint32_t) bank.fontSamples.size();
        bool hasPiano = false, hasDrums = false;
        for (const auto& p : bank.presets)
        {
            hasPiano |= p.bank == 0 && p.presetNumber == 0 && p.regionCount > 0;
            hasDrums |= p.bank == 128 && p.regionCount > 0;
            EXPECT_EQ (p.regionCount, (int) p.regions.size());
            for (const auto& r : p.regions)
            {
                // The ends may equal the pool size but not pass it. ASSERT stops at the first bad
                // region, where EXPECT could print thousands of failures for a large font.
                ASSERT_LE (r.end, poolSize);
                ASSERT_LE (r.loopEnd, poolSize);
                ASSERT_LE (r.loKey, r.hiKey);
                ASSERT_GE (r.attenuation, 0.0f);
                ASSERT_LE (std::abs (r.pan), 0.5f);
            }
        }
        EXPECT_TRUE (hasPiano);
        EXPECT_TRUE (hasDrums);
        // Comparing each preset with the one before it is enough to prove the whole list sorted by
        // bank and then by program.
        for (size_t i = 1; i < bank.presets.size(); ++i)
        {
            const auto& a = bank.presets[i - 1];
            const auto& b = bank.presets[i];
            ASSERT_TRUE (a.bank < b.bank || (a.bank == b.bank && a.presetNumber <= b.presetNumber));
        }
    }

    if (checked == 0)
        GTEST_SKIP() << "no real SoundFont (ORVANE_SOUNDFONT_PATH) on this machine";
}

TEST (SoundFontReader, TheSamplePoolHoldsEverySampleItIsSizedForAndNoneOfAnOldOne)
{
    // Below, at and above the size that goes to huge pages, and an empty pool.
    const size_t page = hxv::SoundFontSamplePool::hugePageBytes / sizeof (float);
    for (const size_t count : { (size_t) 0, (size_t) 1000, page, 3 * page + 5 })
    {
        SCOPED_TRACE (juce::String ((juce::int64) count) + " samples");
        hxv::SoundFontSamplePool pool;
        ASSERT_TRUE (pool.allocate (count));
        ASSERT_EQ (pool.size(), count);
        ASSERT_NE (pool.data(), nullptr);
        for (size_t i = 0; i < count; ++i)
            pool.data()[i] = (float) (i % 1000) * 0.001f;
        // Checking each 997th sample keeps large pools quick. As 997 and the pattern's length of
        // 1000 share no factor, the checks meet different values of the pattern.
        for (size_t i = 0; i < count; i += 997)
            ASSERT_EQ (pool[i], (float) (i % 1000) * 0.001f) << "sample " << i;
        if (count > 0)
        {
            // The stride can miss the end: with 1000 samples it visits 0 and 997, but not 999. The
            // last sample is the one a pool that is too short would lose.
            ASSERT_EQ (pool[count - 1], (float) ((count - 1) % 1000) * 0.001f);
        }

        ASSERT_TRUE (pool.allocate (16)) << "a pool sized again lets the old samples go";
        EXPECT_EQ (pool.size(), 16u);
    }
    hxv::SoundFontSamplePool tooLarge;
    // The count is half the range of size_t, and at four bytes a sample the byte size no longer
    // fits in a size_t. The pool must report failure and stay empty.
    EXPECT_FALSE (tooLarge.allocate ((size_t) -1 / 2)) << "a count no allocation can hold fails";
    EXPECT_EQ (tooLarge.size(), 0u);
}

TEST (SoundFontReader, RejectsDamagedFilesWithAnError)
{
    const auto good = oneVoiceFont ({ { sf2Gen (genSampleId, 0) } }).build();
    // The undamaged font must load first, so that a rejection below can be put down to the damage
    // alone.
    ASSERT_NE (load (good), nullptr);

    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock()> make;
    };

    const std::vector<Case> cases {
        { "empty file", [] { return juce::MemoryBlock(); } },
        { "another RIFF form type", []
          {
              auto b = oneVoiceFont ({ { sf2Gen (genSampleId, 0) } });
              b.formType = "WAVE";
              return b.build();
          } },
        { "short phdr of 39 bytes", []
          {
              auto b = oneVoiceFont ({ { sf2Gen (genSampleId, 0) } });
              b.phdrBytes = 39;
              return b.build();
          } },
        { "pdta list runs past the end", [good]
          {
              auto b = good;
              // A list is stored as "LIST", its size and then its type, so the size lies 4 bytes
              // before "pdta". For a plain chunk such as smpl the size follows the name, hence + 4
              // there.
              testsupport::patchU32 (b, testsupport::findFourCC (b, "pdta") - 4, 0x7FFFFFF0);
              return b;
          } },
        { "smpl chunk runs past the end", [good]
          {
              auto b = good;
              testsupport::patchU32 (b, testsupport::findFourCC (b, "smpl") + 4, 0x7FFFFFF0);
              return b;
          } },
        { "shdr chunk runs past its list", [good]
          {
              auto b = good;
              // A sample header takes 46 bytes, so the claimed size is still a whole number of
              // records. Only the check against the enclosing list can refuse it.
              testsupport::patchU32 (b, testsupport::findFourCC (b, "shdr") + 4, 46 * 1000);
              return b;
          } },
        { "RIFF size beyond the file", [good]
          {
              auto b = good;
              // The size of the whole RIFF form is stored at byte 4. The claim is made too large
              // and the file is also cut by 60 bytes, so the data really does run out.
              testsupport::patchU32 (b, 4, 0xFFFFFFF0);
              b.setSize (b.getSize() - 60);
              return b;
          } },
        { "sample data claims a gigabyte the file does not hold", [good]
          {
              auto b = good;
              // The three claims are nested and agree with one another: the form is larger than
              // the sdta list, which is larger than the smpl chunk of 1 GiB. Only the real length
              // of the data shows that they are false.
              testsupport::patchU32 (b, 4, 0x7FFFFF00);
              testsupport::patchU32 (b, testsupport::findFourCC (b, "sdta") - 4, 0x50000000);
              testsupport::patchU32 (b, testsupport::findFourCC (b, "smpl") + 4, 0x40000000);
              return b;
          } },
        { "bad chunk id", [good]
          {
              auto b = good;
              // The list's own name starts 8 bytes before its type, so this replaces the L of
              // "LIST" with an unprintable byte.
              b[testsupport::findFourCC (b, "pdta") - 8] = 0x01;
              return b;
          } },
    };

    std::vector<Case> all = cases;
    // The cuts fall after the first four-letter name, one byte short of the 12-byte RIFF header,
    // just after that header and at points further in. Cutting 47 bytes takes one more than a
    // whole 46-byte sample header, and the last cut drops a single byte.
    for (size_t cut : { (size_t) 4, (size_t) 11, (size_t) 12, (size_t) 40, good.getSize() / 3, good.getSize() / 2,
                        good.getSize() - 47, good.getSize() - 1 })
        all.push_back ({ "truncated", [good, cut]
                         {
                             return juce::MemoryBlock (good.getData(), cut);
                         } });

    for (const auto& c : all)
    {
        const auto block = c.make();
        SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (block.getSize()) + " bytes");
        juce::String error;
        EXPECT_EQ (load (block, &error), nullptr);
        EXPECT_TRUE (error.isNotEmpty());
    }
}

TEST (SoundFontReader, ChunkSizesAreCheckedAgainstTheFileBeforeAnythingIsAllocated)
{
    // A "phdr" chunk that claims about 1.7 GB in a file of a few hundred bytes, inside forms that claim
    // even more; its records would be allocated and zero-filled before the read found the file short.
    auto b = oneVoiceFont ({ { sf2Gen (genSampleId, 0) } }).build();
    // The claim is a multiple of the 38-byte preset record, so a check for whole records lets it
    // pass. The product, 1,710,000,000, still fits in 32 bits.
    const uint32_t claimed = 38u * 45000000u;
    testsupport::patchU32 (b, 4, 0xFFFFFF00u);
    // The list claims 1000 bytes more than the chunk inside it, so the chunk does not look too
    // large for its parent and only the file's length can show it up.
    testsupport::patchU32 (b, testsupport::findFourCC (b, "pdta") - 4, claimed + 1000u);
    testsupport::patchU32 (b, testsupport::findFourCC (b, "phdr") + 4, claimed);

    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("claims.sf2");
    ASSERT_TRUE (file.replaceWithData (b.getData(), b.getSize()));

    // Returns the highest memory use of the process so far, which Linux gives in kilobytes. It
    // never falls, so the difference around a call shows how far that call pushed it up.
    const auto peakKb = []
    {
        rusage usage {};
        ::getrusage (RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };

    // From a file the size is known, so the chunk is refused at its header; from a stream of unknown
    // length it is read in pieces, which end at the first short one.
    const std::pair<const char*, std::function<std::unique_ptr<SoundFontSynth> (juce::String&)>> sources[] = {
        { "file", [&] (juce::String& error) { return loadSoundFontFile (file, &error); } },
        { "stream of unknown length", [&] (juce::String& error) { return load (b, &error); } },
    };

    for (const auto& [name, read] : sources)
    {
        SCOPED_TRACE (name);
        const auto before = peakKb();
        juce::String error;
        EXPECT_EQ (read (error), nullptr);
        EXPECT_EQ (error, "The SoundFont file is truncated");
        // The limit is 64 MB, while filling the claimed records would touch about 1.7 GB, so noise
        // from other allocations cannot blur the result.
        EXPECT_LT (peakKb() - before, 64 * 1024) << "kilobytes touched";
    }
}

TEST (SoundFontReader, RejectsATruncatedRealFont)
{
    const auto file = sf2test::realFont();
    if (! file.existsAsFile())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH is not set";

    juce::MemoryBlock whole;
    ASSERT_TRUE (file.loadFileAsData (whole));
    for (double fraction : { 0.001, 0.5, 0.999 })
    {
        SCOPED_TRACE (fraction);
        const juce::MemoryBlock cut (whole.getData(), (size_t) (whole.getSize() * fraction));
        juce::String error;
        EXPECT_EQ (load (cut, &error), nullptr);
        EXPECT_TRUE (error.isNotEmpty());
    }
}

TEST (SoundFontReader, CombinesPresetAndInstrumentGenerators)
{
    struct Case
    {
        const char* name;
        std::vector<testsupport::Sf2Gen> presetGens, instrumentGens;
        std::function<void (const SoundFontRegion&)> check;
    };

    // Worked values: attenuation 100 + 200 = 300, times 0.01, is 3.0. Pan is in thousandths, so
    // 300 + 400 = 700 stops at 500, or 0.5. A decay of 1200 timecents is 2^(1200/1200) = 2
    // seconds. A sustain of 60 centibels is 10^(-60/200) = 0.5012. The cutoffs add up to 15000 and
    // are held at 13500.
    const std::vector<Case> cases {
        { "attenuation adds in centibels scaled by 0.01", { sf2Gen (genAttenuation, 100) }, { sf2Gen (genAttenuation, 200) },
          [] (const SoundFontRegion& r) { EXPECT_FLOAT_EQ (r.attenuation, 3.0f); } },
        { "pan is clamped", { sf2Gen (genPan, 300) }, { sf2Gen (genPan, 400) },
          [] (const SoundFontRegion& r) { EXPECT_FLOAT_EQ (r.pan, 0.5f); } },
        { "pan adds", { sf2Gen (genPan, -100) }, { sf2Gen (genPan, -150) },
          [] (const SoundFontRegion& r) { EXPECT_FLOAT_EQ (r.pan, -0.25f); } },
        { "key ranges intersect", { sf2Range (genKeyRange, 70, 100) }, { sf2Range (genKeyRange, 60, 72) },
          [] (const SoundFontRegion& r)
          {
              // The higher of the two lower limits and the lower of the two upper limits remain:
              // keys 70 to 72.
              EXPECT_EQ (r.loKey, 70);
              EXPECT_EQ (r.hiKey, 72);
          } },
        { "velocity ranges intersect", { sf2Range (genVelRange, 0, 64) }, { sf2Range (genVelRange, 32, 127) },
          [] (const SoundFontRegion& r)
          {
              EXPECT_EQ (r.loVel, 32);
              EXPECT_EQ (r.hiVel, 64);
          } },
        { "tunings add, with the sample's correction", { sf2Gen (genCoarseTune, 2), sf2Gen (genFineTune, 7) },
          { sf2Gen (genCoarseTune, 3), sf2Gen (genFineTune, 10) },
          [] (const SoundFontRegion& r)
          {
              EXPECT_EQ (r.transpose, 5);
              // The fine tunings 7 + 10 and the sample's correction of -5 make 12 cents.
              EXPECT_EQ (r.tune, 12);
          } },
        { "decay times add in timecents", { sf2Gen (genDecayVolEnv, 1200) }, { sf2Gen (genDecayVolEnv, 0) },
          [] (const SoundFontRegion& r) { EXPECT_NEAR (r.ampEnv.decay, 2.0f, 1e-4); } },
        { "amplitude sustain becomes a gain", {}, { sf2Gen (genSustainVolEnv, 60) },
          [] (const SoundFontRegion& r) { EXPECT_NEAR (r.ampEnv.sustain, 0.5012f, 1e-3); } },
        { "default times are zero seconds", {}, {},
          [] (const SoundFontRegion& r)
          {
              // The format's default time of -12000 timecents is 2^-10 seconds, about 1 ms. The
              // reader has to turn it into exactly 0, so these checks allow no tolerance.
              EXPECT_EQ (r.ampEnv.attack, 0.0f);
              EXPECT_EQ (r.ampEnv.release, 0.0f);
              EXPECT_EQ (r.delayVibLFO, 0.0f);
              EXPECT_EQ (r.initialFilterFc, 13500);
              EXPECT_EQ (r.pitchKeytrack, 100);
          } },
        { "filter cutoff is clamped", { sf2Gen (genFilterFc, 2000) }, { sf2Gen (genFilterFc, 13000) },
          [] (const SoundFontRegion& r) { EXPECT_EQ (r.initialFilterFc, 13500); } },
        { "root key from the sample unless overridden", {}, {},
          [] (const SoundFontRegion& r) { EXPECT_EQ (r.pitchKeycenter, 69); } },
        { "overriding root key", {}, { sf2Gen (genRootKey, 57) },
          [] (const SoundFontRegion& r) { EXPECT_EQ (r.pitchKeycenter, 57); } },
        { "sample modes 1 loops", {}, { sf2Gen (genSampleModes, 1) },
          [] (const SoundFontRegion& r) { EXPECT_EQ (r.loopMode, 1); } },
        { "sample modes 3 loops until release", {}, { sf2Gen (genSampleModes, 3) },
          [] (const SoundFontRegion& r) { EXPECT_EQ (r.loopMode, 2); } },
        { "sample modes 2 does not loop", {}, { sf2Gen (genSampleModes, 2) },
          [] (const SoundFontRegion& r) { EXPECT_EQ (r.loopMode, 0); } },
        { "exclusive class", {}, { sf2Gen (genExclusiveClass, 3) },
          [] (const SoundFontRegion& r) { EXPECT_EQ (r.group, 3); } },
        { "sample positions are linked", {}, {},
          [] (const SoundFontRegion& r)
          {
              EXPECT_EQ (r.offset, 0u);
              // The sample has 2000 values, and the region's end is stored one higher. The loop
              // end goes the other way: 1900 in the file is the first position after the loop, and
              // 1899 is the last one inside it.
              EXPECT_EQ (r.end, 2001u);
              EXPECT_EQ (r.loopStart, 100u);
              EXPECT_EQ (r.loopEnd, 1899u);
              EXPECT_EQ (r.sampleRate, 44100u);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instrumentGens = c.instrumentGens;
        // The sample link goes in last, after the case's own generators, since it closes the zone.
        instrumentGens.push_back (sf2Gen (genSampleId, 0));
        auto font = load (oneVoiceFont ({ instrumentGens }, { c.presetGens }).build());
        ASSERT_NE (font, nullptr);
        ASSERT_EQ (font->getBank().presets.size(), 1u);
        // Checked with ASSERT because the next line reads region 0, which would be out of bounds
        // if the zones had made no region.
        ASSERT_EQ (font->getBank().presets[0].regionCount, 1);
        c.check (font->getBank().presets[0].regions[0]);
    }
}

TEST (SoundFontReader, GlobalZonesLendTheirValuesAndDisjointRangesMakeNoRegion)
{
    // Instrument: a global zone (no sample) with attenuation and key range, then three sample zones;
    // preset: a global zone with pan, then one zone for keys 0..85.
    testsupport::Sf2Builder b;
    b.addSample (testsupport::sf2Sine (100, 20), 44100, 69, 100, 1900);
    // The first zone has no sample, so it only supplies defaults. The second brings its own keys
    // and takes the attenuation, the third brings its own attenuation and takes the keys, and the
    // last has keys 90..100, which do not meet the preset's 0..85 and so make no region.
    const int inst = b.addInstrument ("inst", { { sf2Gen (genAttenuation, 50), sf2Range (genKeyRange, 40, 80) },
                                                { sf2Range (genKeyRange, 0, 50), sf2Gen (genSampleId, 0) },
                                                { sf2Gen (genAttenuation, 300), sf2Gen (genSampleId, 0) },
                                                { sf2Range (genKeyRange, 90, 100), sf2Gen (genSampleId, 0) } });
    b.addPreset ("p", 0, 0, { { sf2Gen (genPan, 200) }, { sf2Range (genKeyRange, 0, 85), sf2Gen (genInstrument, inst) } });
    auto font = load (b.build());
    ASSERT_NE (font, nullptr);

    const auto& regions = font->getBank().presets[0].regions;
    ASSERT_EQ (regions.size(), 2u);
    // A zone's own key range replaces the global one. If the two were intersected, the lowest key
    // would be 40 instead of 0.
    EXPECT_EQ (regions[0].loKey, 0);
    EXPECT_EQ (regions[0].hiKey, 50);
    EXPECT_FLOAT_EQ (regions[0].attenuation, 0.5f);
    EXPECT_FLOAT_EQ (regions[0].pan, 0.2f);
    EXPECT_EQ (regions[1].loKey, 40);
    EXPECT_EQ (regions[1].hiKey, 80);
    // The zone's own 300 replaces the global 50. Adding them would give 3.5.
    EXPECT_FLOAT_EQ (regions[1].attenuation, 3.0f);
    EXPECT_FLOAT_EQ (regions[1].pan, 0.2f);
}

TEST (SoundFontReader, OrdersPresetsByBankAndProgramKeepingFileOrderForEqualOnes)
{
    testsupport::Sf2Builder b;
    b.addSample (testsupport::sf2Sine (100, 4), 44100, 60, 0, 0);
    const int inst = b.addInstrument ("i", { { sf2Gen (genSampleId, 0) } });
    const std::vector<std::vector<testsupport::Sf2Gen>> zone { { sf2Gen (genInstrument, inst) } };
    b.addPreset ("drums", 0, 128, zone);
    // Both of these have program 5 in bank 0, and the one named "second" is written first. It must
    // stay first, which a sort by name or an unstable sort would not ensure.
    b.addPreset ("second", 5, 0, zone);
    b.addPreset ("first", 5, 0, zone);
    b.addPreset ("piano", 0, 0, zone);
    b.addPreset ("a name longer than nineteen", 1, 0, zone);

    auto font = load (b.build());
    ASSERT_NE (font, nullptr);
    const auto& p = font->getBank().presets;
    ASSERT_EQ (p.size(), 5u);
    // The name field has 20 bytes including its terminator, so 19 characters are left and the long
    // name ends in the space after "than".
    const char* expected[] = { "piano", "a name longer than ", "second", "first", "drums" };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_STREQ (p[i].presetName, expected[i]) << i;
}

TEST (SoundFontReader, ConvertsTheFirstSmplChunkOnly)
{
    testsupport::Sf2Builder b;
    // The two extremes, a middle value and zero show the scale. Four values also keep the expected
    // pool size easy to count.
    b.addSample ({ -32768, 32767, 16384, 0 }, 22050, 60, 0, 0);
    b.addPreset ("p", 0, 0, { { sf2Gen (genInstrument, b.addInstrument ("i", { { sf2Gen (genSampleId, 0) } })) } });

    auto plain = b.build();
    // The second build adds another smpl chunk and 24-bit data to the same font. Both blocks must
    // give the same four values, so neither addition may reach the pool.
    b.secondSmpl = { 1000, 1000, 1000, 1000 };
    b.withSm24 = true;
    auto extended = b.build();

    for (const auto* block : { &plain, &extended })
    {
        auto font = load (*block);
        ASSERT_NE (font, nullptr);
        const auto& s = font->getBank().fontSamples;
        // The format asks for 46 zero samples after each sample, and the pool keeps them: 4 + 46 =
        // 50.
        ASSERT_EQ (s.size(), 4u + 46u);
        // Values are divided by 32767, so the positive peak is exactly 1 and the negative one
        // about -1.00003. The result is not clamped, and code that uses the pool must accept
        // values just below -1.
        EXPECT_LT (s[0], -1.0f);
        EXPECT_FLOAT_EQ (s[0], -32768.0f / 32767.0f);
        EXPECT_FLOAT_EQ (s[1], 1.0f);
        EXPECT_FLOAT_EQ (s[2], 16384.0f / 32767.0f);
        EXPECT_EQ (s[3], 0.0f);
    }
}

TEST (SoundFontReader, CrossReferencesOutsideTheirListsAreIgnored)
{
    testsupport::Sf2Builder b;
    b.addSample (testsupport::sf2Sine (100, 4), 44100, 60, 0, 0);
    // The font has a single sample, number 0, so the zone that asks for sample 7 is dropped while
    // its neighbour stays. The preset below does the same with instrument 9.
    const int inst = b.addInstrument ("i", { { sf2Gen (genSampleId, 7) }, { sf2Gen (genSampleId, 0) } });
    b.addPreset ("p", 0, 0, { { sf2Gen (genInstrument, 9) }, { sf2Gen (genInstrument, inst) } });
    auto block = b.build();

    auto font = load (block);
    ASSERT_NE (font, nullptr);
    EXPECT_EQ (font->getBank().presets[0].regionCount, 1);

    // A preset header whose bag index runs past the bag list loads, with no regions for that preset.
    const int phdr = testsupport::findFourCC (block, "phdr");
    // The first 8 bytes are the chunk's name and size. In the record, 20 bytes of name, 2 of
    // program and 2 of bank come before the bag index, whose low byte becomes 112, far more than
    // this small font has.
    block[phdr + 8 + 24] = (char) 0x70;
    font = load (block);
    ASSERT_NE (font, nullptr);
    EXPECT_EQ (font->getBank().presets[0].regionCount, 0);
}

TEST (SoundFontReader, CorruptedBytesNeverCrashTheReaderOrTheVoices)
{
    // A font with loops, offsets and layers, then many copies with a few bytes overwritten at random.
    testsupport::Sf2Builder b;
    b.addSample (testsupport::sf2Sine (50, 40), 44100, 60, 10, 1900);
    b.addSample (testsupport::sf2Sine (80, 10), 22050, 72, 0, 0);
    // Generators 0 and 1 shift the start and end of the sample, here by 5 and -3, so the damaged
    // copies also exercise the sums on sample positions.
    const int inst = b.addInstrument ("i", { { sf2Gen (genAttenuation, 30) },
                                             { sf2Range (genKeyRange, 0, 70), sf2Gen (genSampleModes, 1), sf2Gen (genSampleId, 0) },
                                             { sf2Gen (0, 5), sf2Gen (1, -3), sf2Gen (genSampleModes, 3), sf2Gen (genSampleId, 1) } });
    b.addPreset ("p", 0, 0, { { sf2Gen (genInstrument, inst) } });
    b.addPreset ("q", 1, 0, { { sf2Gen (genPan, 100) }, { sf2Range (genKeyRange, 50, 90), sf2Gen (genInstrument, inst) } });
    const auto good = b.build();

    // The fixed seed gives the same damage on each run, so a failure can be repeated from the
    // round number in its message.
    juce::Random random (20240601);
    std::vector<float> out (2 * 256);
    int loaded = 0;
    for (int round = 0; round < 400; ++round)
    {
        auto block = good;
        // The start value is drawn once, so one to four bytes are overwritten. One round in five
        // is then also cut to a random length.
        for (int n = 1 + random.nextInt (4); n > 0; --n)
            block[random.nextInt ((int) block.getSize())] = (char) random.nextInt (256);
        if (random.nextInt (5) == 0)
            block.setSize ((size_t) random.nextInt ((int) block.getSize()));

        juce::String error;
        auto font = load (block, &error);
        if (font == nullptr)
        {
            EXPECT_TRUE (error.isNotEmpty()) << round;
            continue;
        }
        ++loaded;
        font->setOutput (44100.0f, 0.0f);
        font->setMaxVoices (64);
        // Keys 0 and 127 give the most extreme playback speeds, where a damaged loop or sample end
        // is most likely to be overrun.
        for (int p = 0; p < font->getPresetCount(); ++p)
            for (int key : { 0, 60, 127 })
                font->noteOn (p, key, 1.0f);
        for (int i = 0; i < 20; ++i)
        {
            font->renderStereo (out.data(), 256);
            ASSERT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); })) << round;
        }
    }
    // If each damaged copy were refused, the playing part would never run and the test would prove
    // nothing about the voices.
    EXPECT_GT (loaded, 0);
}

TEST (SoundFontReader, EveryPresetOfARealFontPlaysFiniteAudio)
{
    const auto file = sf2test::realFont();
    if (! file.existsAsFile())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH is not set";

    auto font = loadSoundFontFile (file);
    ASSERT_NE (font, nullptr);
    font->setOutput (44100.0f, -0.5f);
    font->setMaxVoices (64);
    font->getChannel();
    std::vector<float> out (2 * 512);
    int silent = 0;

    for (int p = 0; p < font->getPresetCount(); ++p)
    {
        float peak = 0;
        for (int key : { 36, 60, 84 })
            font->noteOn (p, key, 0.8f);
        for (int i = 0; i < 20; ++i)
        {
            font->renderStereo (out.data(), 512);
            for (float x : out)
            {
                ASSERT_TRUE (std::isfinite (x)) << font->getBank().presets[(size_t) p].presetName;
                peak = std::max (peak, std::abs (x));
            }
        }
        silent += peak < 1e-4f ? 1 : 0;
        // Controller 120 is MIDI's All Sound Off. The four blocks after it let the voices end, so
        // that a silent preset is not counted as sounding because of the one before it.
        font->channelController (120, 0);
        for (int i = 0; i < 4; ++i)
            font->renderStereo (out.data(), 512);
    }
    // Up to a tenth of the presets may stay silent, because a preset can have its sounds on keys
    // other than these three.
    EXPECT_LT (silent, font->getPresetCount() / 10) << "most presets sound on some of keys 36, 60 and 84";
}

TEST (SoundFontReader, ACancelledLoadMakesNoReadAfterItsFlagIsRaised)
{
    const auto font = testsupport::sf2LargeFont (0, 4);

    // Uncancelled, the font takes many reads; the flag is raised once the sample pool is under way.
    std::atomic<int> uncancelledReads { 0 };
    {
        std::atomic<bool> never { false };
        testsupport::Sf2SlowStream stream (font, 0, uncancelledReads, &never);
        ASSERT_NE (loadSoundFont (stream.get()), nullptr);
    }
    // The largest cancel point below is 8, so more than 12 reads make sure that the flag goes up
    // in the middle of a load and not at its end.
    ASSERT_GT (uncancelledReads.load(), 12);

    for (int cancelAfter : { 1, 4, 8 })
    {
        SCOPED_TRACE (cancelAfter);
        std::atomic<int> reads { 0 };
        std::atomic<bool> cancel { false };
        testsupport::Sf2SlowStream stream (font, 0, reads, &cancel);
        // This is a copy of the stream's callbacks. Its user pointer and both functions are
        // replaced, while the original stays intact to do the real reading.
        auto raisingStream = stream.get();
        // The callbacks are plain function pointers, so their lambdas cannot capture. What they
        // need travels through the user pointer in this struct, which must outlive the load.
        struct Raise
        {
            const hxv::SoundFontStream* inner;
            std::atomic<int>* reads;
            std::atomic<bool>* cancel;
            int after;
        } raise { &stream.get(), &reads, &cancel, cancelAfter };
        raisingStream.user = &raise;
        raisingStream.read = [] (void* user, void* destination, unsigned int count) -> int
        {
            auto& r = *static_cast<Raise*> (user);
            // The real read runs first and raises the count, then the flag is set. With after = 4,
            // the fourth read still delivers its data and a fifth must not come.
            const auto result = r.inner->read (r.inner->user, destination, count);
            if (r.reads->load() >= r.after)
                r.cancel->store (true);
            return result;
        };
        // Skip has to be wrapped as well. The user pointer now leads to a Raise, which the inner
        // stream's own function would take for its own data.
        raisingStream.skip = [] (void* user, unsigned int count) -> int
        {
            auto& r = *static_cast<Raise*> (user);
            return r.inner->skip (r.inner->user, count);
        };

        juce::String error;
        EXPECT_EQ (loadSoundFont (raisingStream, &error), nullptr);
        EXPECT_EQ (error, hxv::soundFontLoadCancelled);
        EXPECT_EQ (reads.load(), cancelAfter) << "no read after the flag was raised";
    }
}
