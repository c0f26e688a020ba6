/*
 * Gives SFZ text to SfzParser and checks the regions, paths and messages that come back. Most
 * tests go through parse, which resolves samples against a made-up folder and needs no disk, and
 * through regionsOf, which flattens the groups into one list in file order so that a region can be
 * picked by index. The tests of parseFile write real files, since size, absence and the file's own
 * folder matter there. Together they fix the parser's rules: which values are clamped, what a
 * group hands down, where a value or comment ends, and what survives an error.
 */
#include "instruments/SfzParser.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace hxv;

namespace
{
// The definition is returned even when parsing fails, and the error is dropped unless errorOut is
// given. A test that cares about success has to pass okOut; the others see a failure only as
// missing regions.
SfzDefinition parse (const juce::String& text, juce::String* errorOut = nullptr, bool* okOut = nullptr)
{
    SfzDefinition definition;
    juce::String error;
    const auto ok = SfzParser::parseText (error, text, juce::File ("/sfz/folder"), definition);
    if (errorOut != nullptr)
        *errorOut = error;
    if (okOut != nullptr)
        *okOut = ok;
    return definition;
}

// Copies the regions, so the result stays valid when the definition passed in is a temporary, as
// in regionsOf (parse (...)).
std::vector<SfzRegion> regionsOf (const SfzDefinition& definition)
{
    std::vector<SfzRegion> all;
    for (const auto& group : definition.groups)
        all.insert (all.end(), group.regions.begin(), group.regions.end());
    return all;
}
} // namespace

// A name gives (octave + 1) x 12 plus its semitone: e2 is 3 x 12 + 4 = 40. Without an octave, 0 is
// taken, so c is 12. In bb3 the first b is the note and the second the flat: 59 - 1 = 58. Names
// are clamped to 0..127, so c12, which would be 156, gives 127 and cb-1 gives 0. Plain numbers are
// not clamped here: 200 and -5 come back as they are, and the opcode that uses them sets the
// limit. Text that is neither gives 0.
TEST (SfzParser, NoteNamesAndNumbers)
{
    struct Case { const char* text; int note; };
    const Case cases[] = { { "c4", 60 },  { "a4", 69 }, { "c#4", 61 }, { "cs4", 61 }, { "db4", 61 }, { "bb3", 58 },
                           { "c-1", 0 },  { "g9", 127 }, { "c", 12 },  { "A4", 69 }, { " e2 ", 40 }, { "c12", 127 },
                           { "cb-1", 0 }, { "200", 200 }, { "-5", -5 }, { "", 0 },   { "x7", 0 },  { "60abc", 60 } };

    for (const auto& c : cases)
        EXPECT_EQ (SfzParser::parseNoteNumber (c.text), c.note) << c.text;
}

TEST (SfzParser, ValuesHeadersAndComments)
{
    {
        // The blank inside the file name does not end the value; the next opcode, lokey=, does.
        // Other opcodes end at a blank.
        const auto regions = regionsOf (parse ("<region> sample=Piano C4.wav lokey=c4 hikey=c4"));
        ASSERT_EQ (regions.size(), 1u);
        EXPECT_EQ (regions[0].sample, "Piano C4.wav") << "a sample value keeps its blanks";
        EXPECT_EQ (regions[0].resolvedPath, "/sfz/folder/Piano C4.wav");
        EXPECT_EQ (regions[0].lokey, 60);
        EXPECT_EQ (regions[0].hikey, 60);
    }
    {
        // Headers need no blanks around them: the second <region> ends the value kick.wav
        // directly.
        const auto regions = regionsOf (parse ("sample=lost.wav <region>sample=kick.wav<region>sample=snare.wav"));
        ASSERT_EQ (regions.size(), 2u) << "a sample before the first header is dropped";
        EXPECT_EQ (regions[0].sample, "kick.wav");
        EXPECT_EQ (regions[1].sample, "snare.wav");
    }
    {
        const auto regions = regionsOf (parse ("<region> lokey = 60 hivel=90\n"));
        ASSERT_EQ (regions.size(), 1u);
        EXPECT_EQ (regions[0].lokey, 0) << "the value ends at the first blank after the '='";
    }
    {
        // The hikey=50 inside the line comment must not count, nor the hivel=10 inside the block
        // comment, so hivel stays at its default of 127. The last header shows that blanks inside
        // the angle brackets are accepted.
        const auto regions = regionsOf (parse ("<region> lokey=36 // bass hikey=50\n"
                                               "hikey=40 /* from here\n hivel=10 \n still */ lovel=5\n"
                                               "<Region> LoKey=60 trigger=Release\n< region > sample=x.wav"));
        ASSERT_EQ (regions.size(), 3u);
        EXPECT_EQ (regions[0].lokey, 36);
        EXPECT_EQ (regions[0].hikey, 40) << "a line comment ends at the line's end";
        EXPECT_EQ (regions[0].hivel, 127) << "a block comment runs across lines";
        EXPECT_EQ (regions[0].lovel, 5);
        EXPECT_EQ (regions[1].lokey, 60) << "headers and opcode names ignore case";
        EXPECT_EQ (regions[1].trigger, "release");
        EXPECT_EQ (regions[2].sample, "x.wav");
    }
    {
        // A text without any header is valid and yields no groups. The flag starts as false, so
        // the parser has to report success.
        bool ok = false;
        const auto definition = parse ("// only comments\n/* and a block */\n   \n", nullptr, &ok);
        EXPECT_TRUE (ok);
        EXPECT_TRUE (definition.groups.empty());
    }
}

TEST (SfzParser, EveryValueIsKeptToItsOpcodesRangeAsItIsRead)
{
    struct Case
    {
        const char* opcodes;
        // Turns the fields of interest into text, so that one table can hold whole numbers,
        // fractions and cases that check several fields. The lambdas capture nothing, which is
        // what lets them convert to a plain function pointer.
        juce::String (*read) (const SfzRegion&);
        const char* value;
    };
    // Values beyond the range go to the nearer limit, also when they overflow the type:
    // tune=-1e999 gives -9600 and ampeg_decay=inf gives 100. An exponent too small to hold gives
    // 0, and so does nan for volume. Text after a number is ignored, as in -6dB. With no number at
    // all ampeg_sustain gives 100, not 0. One key opcode sets lokey, hikey and pitch_keycenter,
    // each clamped to 127.
    const Case cases[] = {
        { "pitch_keycenter=-2147483648", [] (const SfzRegion& r) { return juce::String (r.pitch_keycenter); }, "0" },
        { "key=300", [] (const SfzRegion& r) { return juce::String (r.lokey) + " " + juce::String (r.hikey) + " " + juce::String (r.pitch_keycenter); }, "127 127 127" },
        { "lokey=-5 hikey=999", [] (const SfzRegion& r) { return juce::String (r.lokey) + " " + juce::String (r.hikey); }, "0 127" },
        { "lovel=-1 hivel=200", [] (const SfzRegion& r) { return juce::String (r.lovel) + " " + juce::String (r.hivel); }, "0 127" },
        { "loop_start=-2147483648 loop_end=2147483647", [] (const SfzRegion& r) { return juce::String (r.loop_start) + " " + juce::String (r.loop_end); }, "0 2147483647" },
        { "offset=-9 end=-1", [] (const SfzRegion& r) { return juce::String (r.offset) + " " + juce::String (r.end); }, "0 0" },
        { "tune=3e38", [] (const SfzRegion& r) { return juce::String (r.tune); }, "9600" },
        { "tune=-1e999", [] (const SfzRegion& r) { return juce::String (r.tune); }, "-9600" },
        { "tune=12.5", [] (const SfzRegion& r) { return juce::String (r.tune); }, "12.5" },
        { "transpose=-9999", [] (const SfzRegion& r) { return juce::String (r.transpose); }, "-127" },
        { "pitch_keytrack=2147483647", [] (const SfzRegion& r) { return juce::String (r.pitch_keytrack); }, "1200" },
        { "volume=1e-9999999999", [] (const SfzRegion& r) { return juce::String (r.volume); }, "0" },
        { "volume=+99", [] (const SfzRegion& r) { return juce::String (r.volume); }, "12" },
        { "volume=-1e9999999999", [] (const SfzRegion& r) { return juce::String (r.volume); }, "-144" },
        { "volume=-6dB", [] (const SfzRegion& r) { return juce::String (r.volume); }, "-6" },
        { "volume=nan", [] (const SfzRegion& r) { return juce::String (r.volume); }, "0" },
        { "pan=-300", [] (const SfzRegion& r) { return juce::String (r.pan); }, "-100" },
        { "ampeg_attack=1e30 ampeg_release=-4", [] (const SfzRegion& r) { return juce::String (r.ampeg_attack) + " " + juce::String (r.ampeg_release); }, "100 0" },
        { "ampeg_decay=inf ampeg_sustain=250", [] (const SfzRegion& r) { return juce::String (r.ampeg_decay) + " " + juce::String (r.ampeg_sustain); }, "100 100" },
        { "ampeg_sustain=x", [] (const SfzRegion& r) { return juce::String (r.ampeg_sustain); }, "100" },
    };

    for (const auto& c : cases)
    {
        const auto regions = regionsOf (parse (juce::String ("<region> sample=a.wav ") + c.opcodes));
        ASSERT_EQ (regions.size(), 1u) << c.opcodes;
        EXPECT_EQ (c.read (regions[0]), c.value) << c.opcodes;
    }

    // A group's values are kept the same way before it hands them down.
    const auto inherited = regionsOf (parse ("<group> pitch_keycenter=-2147483648 volume=1e999 <region> sample=a.wav"));
    ASSERT_EQ (inherited.size(), 1u);
    EXPECT_EQ (inherited[0].pitch_keycenter, 0);
    EXPECT_FLOAT_EQ (inherited[0].volume, 12.0f);
    // The global volume is kept although no region follows it.
    EXPECT_FLOAT_EQ (parse ("<global> volume=-1e400").globalVolume, -144.0f);
}

TEST (SfzParser, AFileAboveTheLimitIsRefusedUnread)
{
    testsupport::TempFolder temp;
    // The region's text is 22 bytes long and the blanks alone fill the limit, so the file is 22
    // bytes too large. The inner block closes the stream, which puts all bytes on disk before the
    // size is looked at. The valid region at the start would show up in the groups if the content
    // were parsed.
    const auto huge = temp.getChildFile ("huge.sfz");
    {
        juce::FileOutputStream out (huge);
        out.writeText ("<region> sample=a.wav ", false, false, nullptr);
        out.writeRepeatedByte (' ', (size_t) SfzParser::largestSfzFile);
    }
    SfzDefinition definition;
    juce::String error;
    EXPECT_FALSE (SfzParser::parseFile (error, huge, definition));
    EXPECT_EQ (error, "SFZ file is larger than 16 MiB: " + huge.getFullPathName());
    EXPECT_TRUE (definition.groups.empty());
}

TEST (SfzParser, GroupsHandTheirValuesToRegions)
{
    // The regions come out as a, b, c and d. Regions a and b share the first group, whose key=c3
    // means 4 x 12 = 48; the last group has no region.
    const auto definition = parse ("<group> key=c3 tune=50 transpose=3 loop_mode=loop_continuous offset=9 volume=-6\n"
                                   "<region> sample=a.wav\n"
                                   "<master> <region> sample=b.wav\n"
                                   "<group> lokey=10 <foo> hikey=20 <region> sample=c.wav <foo> lovel=99\n"
                                   "<group> <global> volume=-3 <region> sample=d.wav\n"
                                   "<group> hivel=5");
    ASSERT_EQ (definition.groups.size(), 3u) << "a group without regions leaves no trace";
    const auto regions = regionsOf (definition);
    ASSERT_EQ (regions.size(), 4u);

    EXPECT_EQ (regions[0].lokey, 48);
    EXPECT_EQ (regions[0].hikey, 48);
    EXPECT_EQ (regions[0].pitch_keycenter, 48);
    EXPECT_FLOAT_EQ (regions[0].volume, -6.0f);
    EXPECT_FLOAT_EQ (regions[0].tune, 0.0f) << "tune, transpose, loops and offset are region-only";
    EXPECT_EQ (regions[0].transpose, 0);
    EXPECT_EQ (regions[0].loop_mode, "no_loop");
    EXPECT_EQ (regions[0].offset, 0);

    EXPECT_EQ (regions[1].lokey, 48) << "a region after <master> still inherits from the open group";

    EXPECT_EQ (regions[2].lokey, 10);
    // The first <foo> comes before the group's region, so hikey=20 still counts as the group's.
    // The second comes after region c, and lovel=99 reaches neither that region nor the group.
    EXPECT_EQ (regions[2].hikey, 20) << "an unknown header leaves the kind at group";
    EXPECT_EQ (regions[2].lovel, 0) << "opcodes after an unknown header that follows a region are lost";

    EXPECT_EQ (regions[3].lokey, 0) << "a region after <global> inherits nothing";
    EXPECT_FLOAT_EQ (definition.globalVolume, -3.0f);
}

TEST (SfzParser, SamplePathsAndErrors)
{
    {
        // Backslashes are read as slashes, and default_path is taken as a folder even without a
        // slash at its end. The .. in the third sample is resolved from there: one step up from
        // Samples/Piano is Samples.
        const auto regions = regionsOf (parse ("<control> default_path=Samples\\Piano <region> sample=c4.wav "
                                               "<region> sample=/abs/d4.wav <region> sample=..\\up.wav"));
        ASSERT_EQ (regions.size(), 3u);
        EXPECT_EQ (regions[0].resolvedPath, "/sfz/folder/Samples/Piano/c4.wav");
        EXPECT_EQ (regions[1].resolvedPath, "/abs/d4.wav") << "an absolute sample ignores default_path";
        EXPECT_EQ (regions[2].resolvedPath, "/sfz/folder/Samples/up.wav");
    }
    {
        juce::String error;
        bool ok = true;
        // Positions count from 0 and point at the opening bracket: the first region takes 22
        // characters, <group> and its blank take 8 more, so the broken header starts at 30. The
        // flag starts as true, so the failure has to be reported.
        const auto definition = parse ("<region> sample=a.wav <group> <region sample=x.wav", &error, &ok);
        EXPECT_FALSE (ok);
        EXPECT_EQ (error, "Unterminated header at position 30");
        EXPECT_EQ (regionsOf (definition).size(), 1u) << "groups added before the error stay";
    }

    testsupport::TempFolder temp;
    SfzDefinition definition;
    juce::String error;
    EXPECT_FALSE (SfzParser::parseFile (error, temp.getChildFile ("none.sfz"), definition));
    EXPECT_EQ (error, "SFZ file not found: " + temp.getChildFile ("none.sfz").getFullPathName());

    const auto empty = temp.getChildFile ("empty.sfz");
    empty.create();
    EXPECT_FALSE (SfzParser::parseFile (error, empty, definition));
    EXPECT_EQ (error, "SFZ file is empty or unreadable");

    // The carriage return must not become part of the file name, and the sample is resolved
    // against the folder of the SFZ file itself.
    const auto keys = temp.getChildFile ("Keys.sfz");
    keys.replaceWithText ("<region> sample=Piano C4.wav\r\n");
    ASSERT_TRUE (SfzParser::parseFile (error, keys, definition));
    ASSERT_EQ (regionsOf (definition).size(), 1u);
    EXPECT_EQ (regionsOf (definition)[0].resolvedPath, temp.getChildFile ("Piano C4.wav").getFullPathName());
}

// Included files are not read: a file made only of includes says so instead of loading silently empty.
TEST (SfzParser, AFileOfIncludesSaysTheyAreNotFollowed)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error;
        size_t regions;
    };
    // An include is an error only if the text has no region of its own, and the message names just
    // the first one. With a region present the parse succeeds and the error stays empty. An
    // include inside a comment does not count, so the last case is a valid text without regions.
    const Case cases[] = {
        { "#include \"piano/keys.sfz\"\n#include \"piano/pedal.sfz\"\n", false,
          "The SFZ file uses #include (\"piano/keys.sfz\"), which is not followed, and has no regions of its own", 0 },
        { "<control> default_path=samples/\n#include \"keys.sfz\"\n", false,
          "The SFZ file uses #include (\"keys.sfz\"), which is not followed, and has no regions of its own", 0 },
        { "#include \"more.sfz\"\n<region> sample=a.wav\n", true, "", 1 },
        { "// #include \"commented.sfz\"\n<control>\n", true, "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        // Starts as the opposite of what is expected, so a result that was not written cannot
        // pass.
        bool ok = ! c.ok;
        const auto definition = parse (c.text, &error, &ok);
        EXPECT_EQ (ok, c.ok);
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (regionsOf (definition).size(), c.regions);
    }
}

// A large instrument: every region is read with its own values, and the whole file in one pass (the
// speed is measured in the benchmarks).
TEST (SfzParser, ReadsTwoHundredThousandRegionsEachWithItsOwnValues)
{
    constexpr int count = 200000;
    juce::MemoryOutputStream text;
    text << "<control> default_path=Samples/\n<group> ampeg_release=0.5 // shared\n";

    // Sample, key, lovel and volume repeat after 88, 128, 100 and 20 regions, so a value carried
    // over from a neighbour shows. Region 12345, for example, has sample 25, key 57, lovel 45 and
    // volume -5.
    for (int i = 0; i < count; ++i)
        text << "<region> sample=Piano " << (i % 88) << ".wav key=" << (i % 128) << " lovel=" << (i % 100)
             << " hivel=127 /* round robin */ volume=-" << (i % 20) << "\n";

    juce::String error;
    bool ok = false;
    const auto regions = regionsOf (parse (text.toString(), &error, &ok));
    ASSERT_TRUE (ok) << error;
    ASSERT_EQ (regions.size(), (size_t) count);

    // The first two, the two on either side of the point where the sample number wraps to 0, one
    // from the middle and the last. The release comes from the group, so it must reach the last
    // region too.
    for (int i : { 0, 1, 87, 88, 12345, count - 1 })
    {
        SCOPED_TRACE (i);
        const auto& region = regions[(size_t) i];
        EXPECT_EQ (region.resolvedPath, "/sfz/folder/Samples/Piano " + juce::String (i % 88) + ".wav");
        EXPECT_EQ (region.lokey, i % 128);
        EXPECT_EQ (region.lovel, i % 100);
        EXPECT_FLOAT_EQ (region.volume, (float) -(i % 20));
        EXPECT_FLOAT_EQ (region.ampeg_release, 0.5f);
    }
}
